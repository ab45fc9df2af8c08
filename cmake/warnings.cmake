# Warnings for the project's own code: on, and errors only where the project
# builds itself (its presets and CI set VOK_WERROR); a plain build of a user,
# with another compiler or optimisation, shows them without stopping.
option(VOK_WERROR "Make warnings errors in the project's own code" OFF)
function(vok_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${VOK_WERROR}>:-Werror>)
endfunction()

# A GoogleTest executable registered with CTest.
function(vok_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  vok_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
