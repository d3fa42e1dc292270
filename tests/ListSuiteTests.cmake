# Run by ctest before the tests: lists the suites of one test program and writes its tests into
# CTEST_FILE, each running a few whole suites (BATCH_SUITES at most) in one process. A program
# under the sanitizers costs most of a second of processor time to start and end (registering
# its globals, the leak check at its end), which one process a suite paid several hundred times
# over; a few suites a process keep enough tests to share the cores.
#
# The suites named in SPLIT_SUITES get one test per case instead: their cases each run the built
# app for many seconds, and as one test they would run one after another on a machine of many
# cores.
#
# Takes: PROGRAM, CTEST_FILE, TIMEOUT, WORKING_DIRECTORY, ENVIRONMENT, ENVIRONMENT_MODIFICATION,
# SPLIT_SUITES, BATCH_SUITES.

cmake_policy(SET CMP0057 NEW)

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
macro(add_listed_test name filter)
  string(APPEND script
    "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
    " TIMEOUT ${TIMEOUT} ENVIRONMENT [==[${ENVIRONMENT}]==]"
    " ENVIRONMENT_MODIFICATION [==[${ENVIRONMENT_MODIFICATION}]==])\n")
endmacro()
# A batch is named after its first suite and the number of the others.
set(batch "")
macro(add_batch)
  list(LENGTH batch batch_length)
  if(batch_length GREATER 0)
    list(GET batch 0 first)
    list(JOIN batch ".*:" filter)
    if(batch_length EQUAL 1)
      add_listed_test("${first}" "${filter}.*")
    else()
      math(EXPR others "${batch_length} - 1")
      add_listed_test("${first} and ${others} more" "${filter}.*")
    endif()
    set(batch "")
  endif()
endmacro()
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite IN_LIST SPLIT_SUITES)
      list(APPEND batch "${suite}")
      list(LENGTH batch batch_length)
      if(batch_length EQUAL BATCH_SUITES)
        add_batch()
      endif()
    endif()
  elseif(suite IN_LIST SPLIT_SUITES AND line MATCHES "^  ([A-Za-z_][A-Za-z0-9_/]*)")
    add_listed_test("${suite}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
add_batch()
if(script STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} listed no test suite:\n${listing}")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
