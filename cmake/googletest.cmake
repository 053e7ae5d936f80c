# GoogleTest for the tests: the installed package on the build machine; for
# a cross build, built from the source tree that Debian's googletest package
# installs, with the cross compiler.
include(GoogleTest)

# Registers a test executable: one CTest test per case on the build machine;
# one test for the whole executable in a cross build, so that nothing runs
# the program at build time and the emulator starts once.
function(kelpo_add_gtest target)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 300 LABELS engine)
  else()
    gtest_discover_tests(${target})
  endif()
endfunction()

if(TARGET GTest::gtest_main)
  return()
endif()
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  return()
endif()
set(KELPO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS ${KELPO_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${KELPO_GOOGLETEST_SOURCE} (package googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${KELPO_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its sources do not build cleanly under our warning flags; they are not ours.
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)
if(NOT TARGET GTest::gtest_main)  # older sources name only gtest_main
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()
