# Helpers shared by every folder: one library per layer, one test binary
# per folder, sources found by their file names so a new file needs no CMake edit.
#
# Every target made here compiles its sources in unity batches (several .cpp files
# per translation unit) over a precompiled header shared by all targets of the same
# kind, so the heavy third-party headers (nlohmann JSON, GoogleTest) are parsed
# once per flavour rather than once per file:
#   ENGINE  engine code: no exceptions; the JSON header and the standard library
#   HOST    code with exceptions (desktop shell, tools): the same headers
#   TEST    GoogleTest binaries (with exceptions): the same plus GoogleTest, built
#           with the optimisation of code that checks the engine
#   BENCH   benchmarks and their tools: the HOST headers, optimised as TEST
#
# Unity builds put the files of a batch into one translation unit, so names in
# anonymous namespaces (and `using` declarations at file scope) must not clash
# across the files of one target: give file-local helpers names specific to their
# file. scripts/unity-check.sh compiles each target as one translation unit and so
# finds every such clash whatever the batches.

option(TAVORO_UNITY "Compile each target's sources in unity batches" ON)
# No batch holds more than this many bytes of sources (0: one batch per target,
# as scripts/unity-check.sh asks), and a target's batches are as even as their
# count allows. Size is the measure of a source's compile time that the
# configure step can read. Much of a batch's time is not
# its own bytes but what every batch of a target compiles again: the inline and
# template code of the headers its files share (strings, containers, results,
# the JSON value, GoogleTest's assertions), instrumented for the sanitizers in
# the CI flavour, where a batch of tests paid about four seconds of it and a
# batch of the engine nearly two. Four engine batches of 40,000 bytes
# compiled as one took two fifths less, four test batches of 60,000 a third
# less. At 120,000 and 160,000 bytes fifteen batches took over 20 seconds on two
# busy cores (the largest 29 s); at these budgets, with the batches even, two do
# (22 s), and the seventeen more batches cost what the JSON header's copy
# (cmake/JsonHeader.cmake) saved, so the build's processor time stayed as it was
# (docs/measurements.md, "Build time and disk"); its three hundred steps keep two cores
# busy to its end.
set(TAVORO_UNITY_BATCH_BYTES 110000 CACHE STRING "Source bytes per unity batch of engine and host code")
set(TAVORO_UNITY_TEST_BATCH_BYTES 100000 CACHE STRING "Source bytes per unity batch of test code")
# The compile flags of code that only checks or measures the engine (the tests
# and the benchmarks), after the flavour's own: empty for none. The sanitized CI
# build gives -O0, which compiles that code in less than half the time of -O1,
# and -g0: a sanitizer's report still names the test's function, and its own
# file and line come from the check itself, while the engine's frames keep their
# lines. The engine and the host it calls keep the flavour's flags, so the tests
# run the code that ships as it is built.
set(TAVORO_CHECKS_FLAGS "" CACHE STRING "Compile flags for tests and benchmarks (a list)")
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

# Code that checks or measures the engine: the tests and the benchmarks. On
# wasm32-wasi, which has no exceptions, the tests are built without them.
function(_tavoro_checks_flags target)
  if(TAVORO_WASM)
    tavoro_engine_flags(${target})
  endif()
  if(TAVORO_CHECKS_FLAGS)
    target_compile_options(${target} PRIVATE ${TAVORO_CHECKS_FLAGS})
  endif()
endfunction()

# A sanitized tree builds the benchmarks only so that they keep compiling and
# linking; it never runs them (measuring is the bench flavour, without
# sanitizers), so their own code is left uninstrumented, which takes about two
# fifths off its compile time. The engine they link keeps its sanitizers.
function(_tavoro_bench_flags target)
  _tavoro_checks_flags(${target})
  if(TAVORO_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
  endif()
endfunction()

# clang's own flags for a precompiled header (-Xclang -include ...) hide its path
# from ccache, which then hashes it absolute, so no other checkout ever hits; the
# driver's -include finds the header's .pch beside it by itself, and ccache makes
# that path relative. The header records no times of its inputs, so one made
# again from the same files stays valid for ccache's copies of what used it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include <PCH_HEADER>)
  list(PREPEND CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH -Xclang -fno-pch-timestamp)
endif()

function(_tavoro_pch_target kind)
  set(name tavoro_pch_${kind})
  set(anchor "${PROJECT_BINARY_DIR}/pch/${kind}.cpp")
  if(NOT EXISTS "${anchor}")
    file(WRITE "${anchor}" "// The precompiled header's anchor: no code of its own.\n")
  endif()
  add_library(${name} OBJECT EXCLUDE_FROM_ALL "${anchor}")
  # The JSON library with its templates declared as compiled in the core
  # (core/json_instances.hpp), named as an include, not a path, so the header
  # reads the same in every checkout.
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/engine")
  set(headers <nlohmann/json.hpp> [["core/json_instances.hpp"]] ${TAVORO_PCH_STANDARD})
  if(kind STREQUAL "engine")
    tavoro_engine_flags(${name})
  elseif(kind STREQUAL "test")
    list(APPEND headers <gtest/gtest.h>)
    target_link_libraries(${name} PRIVATE GTest::gtest)
    _tavoro_checks_flags(${name})
  elseif(kind STREQUAL "bench")
    _tavoro_bench_flags(${name})
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
  if(ccache_launcher)
    # ccache hashes this checksum of the header in its place (cmake/pch-checksum.sh).
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER
      "${PROJECT_SOURCE_DIR}/cmake/pch-checksum.sh;${PROJECT_SOURCE_DIR};${ccache_launcher}")
  endif()
endfunction()

if(TAVORO_PCH)
  _tavoro_pch_target(engine)
  _tavoro_pch_target(host)
  if(TAVORO_BUILD_TESTS OR TAVORO_WASM_TESTS)
    _tavoro_pch_target(test)
  endif()
  if(TAVORO_BUILD_BENCH)
    _tavoro_pch_target(bench)
  endif()
endif()

# Writes <file> only when its text changes, so a configure run that batches the
# same sources again leaves their objects up to date.
function(_tavoro_write_if_changed file content)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${content}")
endfunction()

# _tavoro_batch_count(<out> <cap> <sizes...>)
# How many batches the sizes make when each batch takes sources in order until
# the next would pass <cap> bytes (a source larger than that is a batch alone).
function(_tavoro_batch_count out cap)
  set(count 1)
  set(bytes 0)
  foreach(size IN LISTS ARGN)
    math(EXPR after "${bytes} + ${size}")
    if(bytes GREATER 0 AND after GREATER cap)
      math(EXPR count "${count} + 1")
      set(after ${size})
    endif()
    set(bytes ${after})
  endforeach()
  set(${out} ${count} PARENT_SCOPE)
endfunction()

# _tavoro_unity_batches(<target> <budget in bytes>)
# Joins the target's C++ sources, in their listed order, into the fewest batches
# of at most <budget> bytes (a source larger than that is a batch of its own; 0
# puts every source in one), each a file of #include lines, and compiles the
# batches instead of the sources. Of the layouts with that many batches it takes
# the one whose largest batch is smallest: a batch's compile time follows its
# bytes, and batches filled one after the other left a target of 1.2 budgets a
# full batch and a fifth of one. Runs at the end of the directory that made the
# target, so source properties set after the target are seen: generated sources
# (they change on their own schedule and would recompile their neighbours),
# sources with compile options of their own, and sources marked
# SKIP_UNITY_BUILD_INCLUSION are compiled alone.
# The includes are relative to the batch file, where CMake's own unity files
# name each source by its absolute path: a batch then reads the same in every
# checkout of the tree, and the compiler cache serves a fresh clone in another
# folder (CCACHE_BASEDIR makes the command lines relative too).
function(_tavoro_unity_batches target budget)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(unity_dir "${CMAKE_CURRENT_BINARY_DIR}/unity/${target}")
  set(batched "")
  set(sizes "")
  set(total 0)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(generated "${source}" GENERATED)
    get_source_file_property(options "${source}" COMPILE_OPTIONS)
    get_source_file_property(skip "${source}" SKIP_UNITY_BUILD_INCLUSION)
    if(generated OR options OR skip)
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    file(SIZE "${path}" size)
    list(APPEND batched "${source}")
    list(APPEND sizes "${size}")
    math(EXPR total "${total} + ${size}")
  endforeach()
  if(NOT batched)
    return()
  endif()
  # A target whose code compiles much slower per byte than the rest of its kind
  # takes that share of the flavour's budget (TAVORO_UNITY_BATCH_PERCENT), so its
  # batches keep to the others' compile time in every flavour, unless every
  # target is asked for one batch.
  get_target_property(percent ${target} TAVORO_UNITY_BATCH_PERCENT)
  if(percent AND budget GREATER 0)
    math(EXPR budget "${budget} * ${percent} / 100")
  endif()
  # The smallest cap that keeps the fewest batches, found by halving between an
  # even share of the bytes and the budget.
  set(cap ${total})
  if(budget GREATER 0 AND total GREATER budget)
    _tavoro_batch_count(count ${budget} ${sizes})
    math(EXPR low "(${total} + ${count} - 1) / ${count}")
    set(cap ${budget})
    while(low LESS cap)
      math(EXPR middle "(${low} + ${cap}) / 2")
      _tavoro_batch_count(middle_count ${middle} ${sizes})
      if(middle_count GREATER count)
        math(EXPR low "${middle} + 1")
      else()
        set(cap ${middle})
      endif()
    endwhile()
  endif()
  # Batch <index> gathers its include lines in text_<index>.
  set(index 0)
  set(text_0 "")
  set(bytes 0)
  foreach(source size IN ZIP_LISTS batched sizes)
    math(EXPR after "${bytes} + ${size}")
    if(bytes GREATER 0 AND after GREATER cap)
      math(EXPR index "${index} + 1")
      set(text_${index} "")
      set(after ${size})
    endif()
    set(bytes ${after})
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
    file(RELATIVE_PATH relative "${unity_dir}" "${path}")
    string(APPEND text_${index} "#include \"${relative}\"\n")
  endforeach()
  set(batches "")
  foreach(batch RANGE ${index})
    _tavoro_write_if_changed("${unity_dir}/batch_${batch}.cpp" "${text_${batch}}")
    list(APPEND batches "${unity_dir}/batch_${batch}.cpp")
  endforeach()
  set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batches})
endfunction()

# tavoro_compile_setup(<target> ENGINE|HOST|TEST|BENCH)
# Unity batches and the shared precompiled header of that kind for a target made
# with add_library or add_executable; ENGINE also builds it without exceptions,
# TEST and BENCH with the optimisation of code that checks the engine.
function(tavoro_compile_setup target kind)
  string(TOLOWER "${kind}" kind)
  if(NOT kind MATCHES "^(engine|host|test|bench)$")
    message(FATAL_ERROR "tavoro_compile_setup(${target} ${kind}): kind is ENGINE, HOST, TEST or BENCH")
  endif()
  if(kind STREQUAL "engine")
    tavoro_engine_flags(${target})
  elseif(kind STREQUAL "test")
    _tavoro_checks_flags(${target})
  elseif(kind STREQUAL "bench")
    _tavoro_bench_flags(${target})
  endif()
  if(TAVORO_UNITY)
    if(kind STREQUAL "test")
      set(budget ${TAVORO_UNITY_TEST_BATCH_BYTES})
    else()
      set(budget ${TAVORO_UNITY_BATCH_BYTES})
    endif()
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _tavoro_unity_batches [[${target}]] ${budget})")
  endif()
  if(TAVORO_PCH)
    target_precompile_headers(${target} REUSE_FROM tavoro_pch_${kind})
  endif()
endfunction()

# tavoro_test_path(<target> <name> <path>)
# Gives <target> a function `const char* tavoro::test_paths::<name>()` that
# answers <path> (generator expressions allowed, as $<TARGET_FILE:...> for a
# program a test runs); the code that calls it declares it. It is compiled from a unit of its
# own generated for the target, never batched: a path of this checkout as a
# definition on the command line would make every object of the target differ
# from another checkout's, and the compiler cache would serve a fresh clone none
# of them.
function(tavoro_test_path target name path)
  set(source "${CMAKE_CURRENT_BINARY_DIR}/test_paths/${target}_${name}.cpp")
  file(GENERATE OUTPUT "${source}" CONTENT "// Generated by tavoro_test_path (cmake/TavoroTargets.cmake).
namespace tavoro::test_paths {
const char* ${name}();
const char* ${name}() { return \"${path}\"; }
}  // namespace tavoro::test_paths
")
  # Written when the build is generated, after the batches are laid out.
  set_source_files_properties("${source}" PROPERTIES GENERATED ON)
  target_sources(${target} PRIVATE "${source}")
endfunction()

# A tree that only checks that the benchmarks compile (TAVORO_BENCH_SYNTAX_ONLY,
# the sanitized CI build, which never runs them) makes each benchmark target an
# object library whose units are compiled with -fsyntax-only
# (cmake/syntax-only.sh): their errors and front-end warnings still stop the
# build, while code generation and the links of some thirty programs against the
# whole sanitized engine (about two fifths of what the benchmarks cost there) are
# left to the bench flavour, which builds and runs them. Linking the benchmark
# library into such a target brings only its usage requirements.
function(_tavoro_bench_syntax_only target sources)
  add_library(${target} OBJECT ${sources})
  tavoro_compile_setup(${target} BENCH)
  # The compiler cache serves such a check as it serves a compile (its messages
  # and its -MF list), so a warm build checks nothing again.
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
                                             "${PROJECT_SOURCE_DIR}/cmake/syntax-only.sh;${ccache_launcher}")
endfunction()

# tavoro_library(<target> [ENGINE|BENCH] <sources...>)
# A library (static, or shared with TAVORO_SHARED_LIBS) set up by tavoro_compile_setup: ENGINE for engine code, BENCH
# for what only benchmarks use, else HOST. Link it and add include folders as usual.
function(tavoro_library target)
  cmake_parse_arguments(L "ENGINE;BENCH" "" "" ${ARGN})
  if(L_BENCH AND TAVORO_BENCH_SYNTAX_ONLY)
    _tavoro_bench_syntax_only(${target} "${L_UNPARSED_ARGUMENTS}")
    return()
  endif()
  add_library(${target} ${TAVORO_LIBRARY_TYPE} ${L_UNPARSED_ARGUMENTS})
  if(L_ENGINE)
    tavoro_compile_setup(${target} ENGINE)
  elseif(L_BENCH)
    tavoro_compile_setup(${target} BENCH)
  else()
    tavoro_compile_setup(${target} HOST)
  endif()
endfunction()

# tavoro_executable(<target> [ENGINE|BENCH] <sources...>)
# A program set up like tavoro_library; BENCH for a benchmark and its tools.
function(tavoro_executable target)
  cmake_parse_arguments(E "ENGINE;BENCH" "" "" ${ARGN})
  if(E_BENCH AND TAVORO_BENCH_SYNTAX_ONLY)
    _tavoro_bench_syntax_only(${target} "${E_UNPARSED_ARGUMENTS}")
    return()
  endif()
  add_executable(${target} ${E_UNPARSED_ARGUMENTS})
  if(E_ENGINE)
    tavoro_compile_setup(${target} ENGINE)
  elseif(E_BENCH)
    tavoro_compile_setup(${target} BENCH)
  else()
    tavoro_compile_setup(${target} HOST)
  endif()
endfunction()

# A test binary runs as a few shards, each one process running its share of the
# binary's tests (GoogleTest's GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX), rather
# than one process per test: starting a sanitized test binary and setting up its
# fixtures' books cost more than most of its tests, and running each binary's
# tests in one process took a third of the CPU time of one process each. The
# shard count follows the bytes of the binary's test sources, the measure of how
# long its tests run that configuring can read, so that ctest -j keeps every core
# busy with shards of a few seconds. `ctest -R <binary>` runs one binary's shards;
# a test of its own runs as `<binary> --gtest_filter=<Suite>.<Test>`.
set(TAVORO_TEST_SHARD_BYTES 50000 CACHE STRING "Test source bytes per ctest shard of a test binary")

# tavoro_test_shards(<binary> <test sources...>)
function(tavoro_test_shards target)
  set(bytes 0)
  foreach(source IN LISTS ARGN)
    file(SIZE "${source}" size)
    math(EXPR bytes "${bytes} + ${size}")
  endforeach()
  math(EXPR shards "(${bytes} + ${TAVORO_TEST_SHARD_BYTES} - 1) / ${TAVORO_TEST_SHARD_BYTES}")
  tavoro_test_shard_count(${target} ${shards})
endfunction()

# tavoro_test_shard_count(<binary> <shards>)
# The shards of a binary whose run time its source bytes do not tell: one that
# forks processes or sweeps a table of calls in few lines.
function(tavoro_test_shard_count target shards)
  if(shards LESS 1)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(name "${target}:${number}/${shards}")
    add_test(NAME "${name}" COMMAND ${target} --gtest_brief=1
             WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    set_tests_properties("${name}" PROPERTIES ENVIRONMENT
        "TZDIR=/usr/share/zoneinfo;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

# tavoro_test_binary(NAME <binary> DIR <folder> LIBS <libs...> [EXTRA_SOURCES <files...>])
# Every *_test.cpp directly in DIR becomes part of one GoogleTest binary. The tests
# link the libraries they cover; they never compile those libraries' sources again.
function(tavoro_test_binary)
  cmake_parse_arguments(T "" "NAME;DIR" "LIBS;EXTRA_SOURCES" ${ARGN})
  if(NOT TAVORO_BUILD_TESTS)
    return()
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS "${T_DIR}/*_test.cpp")
  if(NOT test_sources)
    return()
  endif()
  add_executable(${T_NAME} ${test_sources} ${T_EXTRA_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  tavoro_compile_setup(${T_NAME} TEST)
  tavoro_test_shards(${T_NAME} ${test_sources} ${T_EXTRA_SOURCES})
endfunction()

# tavoro_tests_per_folder(ROOT <folder> PREFIX <name> LIBS <libs...>)
# One GoogleTest binary for each folder below ROOT (ROOT included) that holds
# *_test.cpp files, named <PREFIX>_<folder path with underscores>_tests.
function(tavoro_tests_per_folder)
  cmake_parse_arguments(T "" "ROOT;PREFIX" "LIBS" ${ARGN})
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
    tavoro_test_binary(NAME ${name} DIR "${folder}" LIBS ${T_LIBS})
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
