# Run by ctest before the tests: lists the suites of one test program and writes one test per
# suite into CTEST_FILE. A suite runs in one process, so a program starts once per suite rather
# than once per test case; under the sanitizers each start costs a good part of a second.
#
# Takes: PROGRAM, CTEST_FILE, TIMEOUT, WORKING_DIRECTORY, ENVIRONMENT, ENVIRONMENT_MODIFICATION.

execute_process(
  COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  TIMEOUT 120
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} could not list its tests (${result}):\n${listing}\n${errors}")
endif()

# A suite's line starts in the first column and ends its name with a dot ("Name." or, for a
# typed suite, "Name/0.  # TypeParam = ..."); its test cases follow, indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND script
      "add_test([==[${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
      " TIMEOUT ${TIMEOUT} ENVIRONMENT [==[${ENVIRONMENT}]==]"
      " ENVIRONMENT_MODIFICATION [==[${ENVIRONMENT_MODIFICATION}]==])\n")
  endif()
endforeach()
if(script STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} listed no test suite:\n${listing}")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
