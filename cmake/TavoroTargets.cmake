# Helpers shared by every folder: one static library per layer, one test binary
# per folder, sources found by their file names so a new file needs no CMake edit.

# Engine code never throws and never uses RTTI-driven exceptions.
function(tavoro_engine_flags target)
  target_compile_options(${target} PRIVATE -fno-exceptions)
endfunction()

# g++ 12 optimising at -O3 or -Os reports overlapping copies (-Wrestrict) and
# values used uninitialised (-Wmaybe-uninitialized) inside std::string and
# std::optional all over the tests' tables of cases and test programs: false
# positives of that compiler's flow analysis, in dozens of places. Test programs
# of those build types leave the two out; the libraries and the shipped programs
# keep them, switched off only where g++ 12 errs (core/compiler_warnings.hpp),
# and every other build and compiler keeps both.
function(tavoro_test_warnings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE
                           "$<$<CONFIG:Release,MinSizeRel>:-Wno-restrict;-Wno-maybe-uninitialized>")
  endif()
endfunction()

# tavoro_test_binary(NAME <binary> DIR <folder> LIBS <libs...> [DEFINITIONS <defs...>])
# Every *_test.cpp directly in DIR becomes part of one GoogleTest binary.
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
  tavoro_test_warnings(${T_NAME})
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
