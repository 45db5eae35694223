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

# Registers every test of a GoogleTest binary with ctest. The list is read
# from the sources, so cross-built binaries need not run at build time.
function(qvconsulta_add_gtests target)
  gtest_add_tests(TARGET ${target} ${ARGN})
endfunction()
