# Helpers shared by the folders' CMakeLists.txt files.

# vantoro_folder_library(NAME [LINK libs...]): the static library of one
# top-level folder, made of every source file below it; LINK names the
# libraries it calls, all of them below it.
function(vantoro_folder_library name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${sources})
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
endfunction()

# vantoro_folder_tests(FOLDER [LINK libs...] [NEEDS display|sound ...]
# [FIXTURES names...] [ENVIRONMENT VAR=value]): the one test executable of
# tests/FOLDER, its tests discovered by CTest when the run starts (so
# listing them happens under the run's wineserver); FIXTURES names CTest
# fixtures its tests require, ENVIRONMENT a variable its tests run with.
# The display and the sound server are up for the whole run (scripts/test.sh
# starts them before Wine, whose desktop keeps the display it first found);
# NEEDS makes the tests that use one take turns with it.
function(vantoro_folder_tests folder)
  cmake_parse_arguments(ARG "" "ENVIRONMENT" "LINK;NEEDS;FIXTURES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target ${folder}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LINK} vantoro_test_support GTest::gmock GTest::gtest_main)
  set(fixtures ${ARG_FIXTURES})
  # Parameterised tests are named by their generators (NO_PRETTY_VALUES):
  # a printed parameter would put bytes, pointers among them, in the name.
  # Windows on one display take the keyboard focus from one another, and
  # every sound played goes into the one null sink's recording.
  set(locks "${ARG_NEEDS}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    NO_PRETTY_VALUES
    PROPERTIES TIMEOUT 300 RESOURCE_LOCK "${locks}"
    EXTRA_ARGS --gtest_color=no)
  # Discovery flattens a list given in PROPERTIES, so the fixtures are set
  # by a script that CTest reads after the one that lists the tests.
  if(fixtures)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_fixtures.cmake)
    file(WRITE ${script}
      "if(${target}_TESTS)\n"
      "  set_tests_properties(\${${target}_TESTS} PROPERTIES FIXTURES_REQUIRED \"${fixtures}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
  if(ARG_ENVIRONMENT)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
    file(WRITE ${script}
      "if(${target}_TESTS)\n"
      "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${ARG_ENVIRONMENT}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
endfunction()

# vantoro_system_headers(NAME): an interface library NAME_headers whose
# include folder, in the build tree, holds only a link named NAME to
# /usr/include/NAME (header-only packages such as libstb-dev), since
# /usr/include itself must never reach the mingw compiler (it breaks
# <stdio.h>).
function(vantoro_system_headers name)
  if(TARGET ${name}_headers)
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/${name}-include)
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK /usr/include/${name} ${dir}/${name} SYMBOLIC)
  add_library(${name}_headers INTERFACE)
  target_include_directories(${name}_headers SYSTEM INTERFACE ${dir})
endfunction()
