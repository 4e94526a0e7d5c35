# Helpers shared by every folder: one static library per layer, one test binary
# per folder, sources found by their file names so a new file needs no CMake edit.
#
# Every target made here compiles its sources in unity batches (several .cpp files
# per translation unit) over a precompiled header shared by all targets of the same
# kind, so the heavy third-party headers (nlohmann JSON, GoogleTest) are parsed
# once per flavour rather than once per file:
#   ENGINE  engine code: no exceptions; the JSON header and the standard library
#   HOST    code with exceptions (desktop shell, tools, benchmarks): the same headers
#   TEST    GoogleTest binaries (with exceptions): the same plus GoogleTest
#
# Unity builds put the files of a batch into one translation unit, so names in
# anonymous namespaces (and `using` declarations at file scope) must not clash
# across the files of one target: give file-local helpers names specific to their
# file. scripts/unity-check.sh compiles each target as one translation unit and so
# finds every such clash whatever the batches.

option(TAVORO_UNITY "Compile each target's sources in unity batches" ON)
set(TAVORO_UNITY_BATCH_SIZE 12 CACHE STRING "Source files per unity translation unit")
option(TAVORO_PCH "Precompile the third-party headers shared by every target" ON)

# Engine code never throws and never uses RTTI-driven exceptions.
function(tavoro_engine_flags target)
  target_compile_options(${target} PRIVATE -fno-exceptions)
endfunction()

# The precompiled headers, one per kind. Each is compiled once in an otherwise
# empty object library, made here at the top with only the tree-wide flags, and
# reused by every target of that kind; the reusing targets must compile with the
# same code-generation flags and predefined macros, which -Winvalid-pch (an error
# with -Werror) checks. A kind no target uses is never built.
set(TAVORO_PCH_STANDARD
    <algorithm> <array> <cstddef> <cstdint> <expected> <functional> <map> <memory>
    <optional> <span> <string> <string_view> <utility> <variant> <vector>)

# wasm32-wasi has no exceptions, so its tests are built without them; and at
# -O1, which compiles them in about half the time of the build's -O3.
function(_tavoro_wasm_test_flags target)
  tavoro_engine_flags(${target})
  target_compile_options(${target} PRIVATE -O1)
endfunction()

function(_tavoro_pch_target kind)
  set(name tavoro_pch_${kind})
  set(anchor "${PROJECT_BINARY_DIR}/pch/${kind}.cpp")
  if(NOT EXISTS "${anchor}")
    file(WRITE "${anchor}" "// The precompiled header's anchor: no code of its own.\n")
  endif()
  add_library(${name} OBJECT EXCLUDE_FROM_ALL "${anchor}")
  set(headers <nlohmann/json.hpp> ${TAVORO_PCH_STANDARD})
  if(kind STREQUAL "engine")
    tavoro_engine_flags(${name})
  elseif(kind STREQUAL "test")
    list(APPEND headers <gtest/gtest.h>)
    target_link_libraries(${name} PRIVATE GTest::gtest)
    if(TAVORO_WASM)
      _tavoro_wasm_test_flags(${name})
    endif()
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

if(TAVORO_PCH)
  _tavoro_pch_target(engine)
  _tavoro_pch_target(host)
  if(TAVORO_BUILD_TESTS OR TAVORO_WASM_TESTS)
    _tavoro_pch_target(test)
  endif()
endif()

# tavoro_compile_setup(<target> ENGINE|HOST|TEST)
# Unity batches and the shared precompiled header of that kind for a target made
# with add_library or add_executable; ENGINE also builds it without exceptions.
# Sources generated at build time stay out of the batches (they change on their
# own schedule and would recompile their neighbours), as do sources with
# compile options of their own, which CMake leaves out by itself.
function(tavoro_compile_setup target kind)
  string(TOLOWER "${kind}" kind)
  if(NOT kind MATCHES "^(engine|host|test)$")
    message(FATAL_ERROR "tavoro_compile_setup(${target} ${kind}): kind is ENGINE, HOST or TEST")
  endif()
  if(kind STREQUAL "engine")
    tavoro_engine_flags(${target})
  elseif(kind STREQUAL "test" AND TAVORO_WASM)
    _tavoro_wasm_test_flags(${target})
  endif()
  if(TAVORO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                                               UNITY_BUILD_BATCH_SIZE ${TAVORO_UNITY_BATCH_SIZE})
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      get_source_file_property(generated "${source}" GENERATED)
      if(generated)
        set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  if(TAVORO_PCH)
    target_precompile_headers(${target} REUSE_FROM tavoro_pch_${kind})
  endif()
endfunction()

# tavoro_library(<target> [ENGINE] <sources...>)
# A static library set up by tavoro_compile_setup: ENGINE for engine code, else
# HOST. Link it and add include folders as usual.
function(tavoro_library target)
  cmake_parse_arguments(L "ENGINE" "" "" ${ARGN})
  add_library(${target} STATIC ${L_UNPARSED_ARGUMENTS})
  if(L_ENGINE)
    tavoro_compile_setup(${target} ENGINE)
  else()
    tavoro_compile_setup(${target} HOST)
  endif()
endfunction()

# tavoro_executable(<target> [ENGINE] <sources...>)
# A program set up like tavoro_library.
function(tavoro_executable target)
  cmake_parse_arguments(E "ENGINE" "" "" ${ARGN})
  add_executable(${target} ${E_UNPARSED_ARGUMENTS})
  if(E_ENGINE)
    tavoro_compile_setup(${target} ENGINE)
  else()
    tavoro_compile_setup(${target} HOST)
  endif()
endfunction()

# tavoro_test_binary(NAME <binary> DIR <folder> LIBS <libs...> [EXTRA_SOURCES <files...>]
#                    [DEFINITIONS <defs...>])
# Every *_test.cpp directly in DIR becomes part of one GoogleTest binary. The tests
# link the libraries they cover; they never compile those libraries' sources again.
function(tavoro_test_binary)
  cmake_parse_arguments(T "" "NAME;DIR" "LIBS;EXTRA_SOURCES;DEFINITIONS" ${ARGN})
  if(NOT TAVORO_BUILD_TESTS)
    return()
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS "${T_DIR}/*_test.cpp")
  if(NOT test_sources)
    return()
  endif()
  add_executable(${T_NAME} ${test_sources} ${T_EXTRA_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(T_DEFINITIONS)
    target_compile_definitions(${T_NAME} PRIVATE ${T_DEFINITIONS})
  endif()
  tavoro_compile_setup(${T_NAME} TEST)
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "TZDIR=/usr/share/zoneinfo")
endfunction()

# tavoro_tests_per_folder(ROOT <folder> PREFIX <name> LIBS <libs...> [DEFINITIONS <defs...>])
# One GoogleTest binary for each folder below ROOT (ROOT included) that holds
# *_test.cpp files, named <PREFIX>_<folder path with underscores>_tests.
function(tavoro_tests_per_folder)
  cmake_parse_arguments(T "" "ROOT;PREFIX" "LIBS;DEFINITIONS" ${ARGN})
  if(NOT TAVORO_BUILD_TESTS)
    return()
  endif()
  file(GLOB_RECURSE all_tests CONFIGURE_DEPENDS "${T_ROOT}/*_test.cpp")
  set(folders "")
  foreach(test_file IN LISTS all_tests)
    get_filename_component(folder "${test_file}" DIRECTORY)
    list(APPEND folders "${folder}")
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(folder IN LISTS folders)
    file(RELATIVE_PATH rel "${T_ROOT}" "${folder}")
    string(REPLACE "/" "_" suffix "${rel}")
    if(suffix STREQUAL "")
      set(name "${T_PREFIX}_tests")
    else()
      set(name "${T_PREFIX}_${suffix}_tests")
    endif()
    tavoro_test_binary(NAME ${name} DIR "${folder}" LIBS ${T_LIBS} DEFINITIONS ${T_DEFINITIONS})
  endforeach()
endfunction()

# tavoro_include_root(<target> <PUBLIC|PRIVATE|INTERFACE> <source folder> <folder>...)
# Gives the target an include folder in the build tree that holds only the named
# folders of <source folder> (symbolic links), so "<folder>/x.hpp" resolves and
# nothing else below <source folder> does: a library whose root holds only core/
# cannot include "db/..." even by mistake. A folder may be nested ("db/base"); each
# target gets its own include folder.
function(tavoro_include_root target scope source_folder)
  set(root "${CMAKE_BINARY_DIR}/include_roots/${target}")
  file(REMOVE_RECURSE "${root}")
  foreach(folder IN LISTS ARGN)
    get_filename_component(parent "${root}/${folder}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${source_folder}/${folder}" "${root}/${folder}" SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} "${root}")
endfunction()
