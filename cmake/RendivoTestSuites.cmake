# Run by ctest before the tests (the test programs' TEST_INCLUDE_FILES): lists
# the test suites of one program and adds one ctest test per suite, which runs
# the suite's tests in one process of the program. The tests of a suite share
# their set-up code and rarely their state; starting a process for each of them
# cost more than most of them take.
#
# Each suite's COST is its time in tests/SuiteCosts.txt, so that ctest
# starts the longest suites first even without a record of an earlier run
# (a fresh clone has none): a long suite started last would run on alone
# while the other cores have nothing left to do. A suite not in the table
# costs nothing and runs after those that are.
#
# Each suite also has a TIMEOUT of a few times its cost, never under the
# floor, so that a hung suite is named within minutes in any build's plain
# ctest, not after ctest's default of 1,500 s. The costs were measured in the
# slowest build (sanitizers, busy cores), so a faster build has more room.
set(_rendivo_suite_costs "${CMAKE_CURRENT_LIST_DIR}/../tests/SuiteCosts.txt")
set(_rendivo_suite_timeout_factor 3)
set(_rendivo_suite_timeout_floor 120)

# rendivo_discover_suites(<program> <launcher> <working folder> <label>
#                         <serial TRUE|FALSE> <ctest file>)
function(rendivo_discover_suites program launcher workdir label serial ctest_file)
  file(STRINGS "${_rendivo_suite_costs}" cost_lines REGEX "^[^#]")
  foreach(cost_line IN LISTS cost_lines)
    if(cost_line MATCHES "^([^ ]+) +([0-9.]+)$")
      set("cost_of_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  execute_process(
    COMMAND "${launcher}" "${program}" --gtest_list_tests
    WORKING_DIRECTORY "${workdir}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    # A test that fails, naming the program, instead of tests silently missing.
    file(WRITE "${ctest_file}"
         "add_test([==[${label}_tests_NOT_LISTED]==] [==[${program}]==] --rendivo-listing-failed)\n")
    message(WARNING "Could not list the tests of ${program} (${result}): ${errors}")
    return()
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(script "")
  foreach(line IN LISTS lines)
    # A suite line starts in the first column and ends its name with a dot;
    # typed suites add "  # TypeParam = …" after it.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      set(cost 0)
      if(DEFINED "cost_of_${suite}")
        set(cost "${cost_of_${suite}}")
      endif()
      # Whole seconds: math() takes no fractions.
      string(REGEX REPLACE "\\..*$" "" whole_cost "0${cost}")
      math(EXPR timeout "${_rendivo_suite_timeout_factor} * (${whole_cost} + 1)")
      if(timeout LESS _rendivo_suite_timeout_floor)
        set(timeout ${_rendivo_suite_timeout_floor})
      endif()
      string(APPEND script
        "add_test([==[${suite}]==] [==[${launcher}]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==] "
        "LABELS [==[${label}]==] RUN_SERIAL ${serial} SKIP_RETURN_CODE 77 "
        "COST ${cost} TIMEOUT ${timeout} ENVIRONMENT RENDIVO_ALL_SKIPPED_EXIT_CODE=77)\n")
    endif()
  endforeach()
  file(WRITE "${ctest_file}" "${script}")
endfunction()
