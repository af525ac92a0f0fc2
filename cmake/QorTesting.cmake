# Unit tests.
#
#   qor_test(<name> SOURCES <files...> [LINK <targets...>] [CONCURRENCY] [TIMEOUT <s>])
#
# builds a GoogleTest program under build/tests/ whose cases CTest runs as
# separate processes, all with TZ=CST-8. Each program also passes run whole
# (scripts/run-whole-tests); its main is platform/testing/test_main.cpp.
# CONCURRENCY marks the tests that the ThreadSanitizer build runs (target
# concurrency_tests builds just those).

find_package(GTest REQUIRED)
include(GoogleTest)

set(QOR_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
add_custom_target(concurrency_tests)

# GoogleTest's main, with the cases marked by QOR_OWN_PROCESS run each in a
# process of their own when a program runs whole (platform/testing/own_process.h).
add_library(qor_test_main STATIC ${CMAKE_SOURCE_DIR}/platform/testing/test_main.cpp)
target_link_libraries(qor_test_main PUBLIC GTest::gmock GTest::gtest)

function(qor_test name)
  cmake_parse_arguments(ARG "CONCURRENCY" "TIMEOUT" "SOURCES;LINK" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(QOR_COVERAGE)
    # Unoptimised code that counts every branch runs several times slower; a
    # time-out guards against hangs, not speed.
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 5")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} qor_test_main)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${QOR_TEST_DIR}
    BUILD_RPATH "${QOR_RUNTIME_DIR}")
  target_compile_definitions(${name} PRIVATE
    QOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QOR_RUNTIME_DIR="${QOR_RUNTIME_DIR}"
    QOR_TEST_DIR="${QOR_TEST_DIR}")
  set(labels unit)
  if(ARG_CONCURRENCY)
    set(labels concurrency)
    add_dependencies(concurrency_tests ${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TZ=CST-8" LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT})
endfunction()
