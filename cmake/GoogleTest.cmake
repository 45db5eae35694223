# GoogleTest: Debian's libgtest-dev on native builds; built from Debian's
# googletest sources when cross-compiling.
if(CMAKE_CROSSCOMPILING)
  if(NOT TARGET gtest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
  add_library(qvconsulta_gtest_main INTERFACE)
  target_link_libraries(qvconsulta_gtest_main INTERFACE gtest_main gtest)
else()
  find_package(GTest REQUIRED)
  add_library(qvconsulta_gtest_main INTERFACE)
  target_link_libraries(qvconsulta_gtest_main INTERFACE GTest::gtest_main GTest::gtest)
endif()
include(GoogleTest)

# Registers every test of a GoogleTest binary with ctest, with LABELS if
# given. The list is read from the sources, so cross-built binaries need not
# run at build time. A test that does not apply on a platform (GTEST_SKIP)
# shows as skipped, not passed.
function(qvconsulta_add_gtests target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "LABELS")
  gtest_add_tests(TARGET ${target} ${ARG_UNPARSED_ARGUMENTS} TEST_LIST _testes)
  set_tests_properties(${_testes} PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  if(ARG_LABELS)
    set_tests_properties(${_testes} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
