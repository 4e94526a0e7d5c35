# Helpers shared by every folder: one static library per layer, one test binary
# per folder, sources found by their file names so a new file needs no CMake edit.

# Engine code never throws and never uses RTTI-driven exceptions.
function(tavoro_engine_flags target)
  target_compile_options(${target} PRIVATE -fno-exceptions)
endfunction()

# tavoro_test_binary(NAME <binary> DIR <folder> LIBS <libs...>)
# Every *_test.cpp directly in DIR becomes part of one GoogleTest binary.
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
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "TZDIR=/usr/share/zoneinfo")
endfunction()
