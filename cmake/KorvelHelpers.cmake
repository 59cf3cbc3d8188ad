# Two declarative helpers that keep every folder's CMakeLists a list of sources and dependencies.
#
#   korvel_library(zones SRCS dbm.cpp fed.cpp DEPS korvel::base)
#     defines the static library korvel_zones with the alias korvel::zones; sources are relative to
#     the calling folder, headers are included as "zones/dbm.h" from src/.
#
#   korvel_test(zones_test SRCS dbm_test.cpp DEPS korvel::zones)
#     defines one GoogleTest binary and registers each of its tests with CTest. Every binary gets
#     the one test entry, src/base/test_main.cpp, which turns on the check of compiled code.

function(korvel_library name)
  cmake_parse_arguments(ARG "" "" "SRCS;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(korvel_${name} STATIC ${ARG_SRCS})
  add_library(korvel::${name} ALIAS korvel_${name})
  target_include_directories(korvel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/src)
  target_link_libraries(korvel_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

function(korvel_test name)
  if(NOT KORVEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SRCS;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SRCS} ${PROJECT_SOURCE_DIR}/src/base/test_main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} korvel::base GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit)
endfunction()
