# Helpers shared by the folders' CMakeLists.txt files.

set(VANTORO_LIBRARIES "" CACHE INTERNAL "")

# vantoro_folder_library(NAME [LINK libs...]): the static library of one
# top-level folder, made of every source file below it.
function(vantoro_folder_library name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${sources})
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
  set(VANTORO_LIBRARIES ${VANTORO_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

# vantoro_folder_tests(FOLDER [LINK libs...] [NEEDS display|sound ...]
# [FIXTURES names...]): the one test executable of tests/FOLDER, its tests
# discovered by CTest when the run starts (so listing them happens under the
# run's wineserver); FIXTURES names CTest fixtures its tests require.
function(vantoro_folder_tests folder)
  cmake_parse_arguments(ARG "" "" "LINK;NEEDS;FIXTURES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target ${folder}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LINK} vantoro_test_support GTest::gmock GTest::gtest_main)
  set(fixtures ${ARG_FIXTURES})
  foreach(service IN LISTS ARG_NEEDS)
    vantoro_test_service(${service})
    list(APPEND fixtures service_${service})
  endforeach()
  # Windows on one display take the keyboard focus from one another, so
  # the tests that use it run one at a time.
  set(locks "")
  if("display" IN_LIST ARG_NEEDS)
    set(locks display)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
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
endfunction()

# vantoro_test_service(display|sound): a service that tests ask for, started
# once for the run by a setup test and stopped, by the process id it
# recorded, by a cleanup test. Only services some test needs are started.
function(vantoro_test_service service)
  if(TEST service.${service}.start)
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/services)
  add_test(NAME service.${service}.start
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/service.sh start ${service} ${dir})
  add_test(NAME service.${service}.stop
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/service.sh stop ${service} ${dir})
  set_tests_properties(service.${service}.start PROPERTIES FIXTURES_SETUP service_${service})
  set_tests_properties(service.${service}.stop PROPERTIES FIXTURES_CLEANUP service_${service})
endfunction()
