# Run by ctest before the tests (the test programs' TEST_INCLUDE_FILES): lists
# the test suites of one program and adds one ctest test per suite, which runs
# the suite's tests in one process of the program. The tests of a suite share
# their set-up code and rarely their state; starting a process for each of them
# cost more than most of them take.
#
# rendivo_discover_suites(<program> <launcher> <working folder> <label>
#                         <serial TRUE|FALSE> <ctest file>)
function(rendivo_discover_suites program launcher workdir label serial ctest_file)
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
      string(APPEND script
        "add_test([==[${suite}]==] [==[${launcher}]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==] "
        "LABELS [==[${label}]==] RUN_SERIAL ${serial} SKIP_RETURN_CODE 77 "
        "ENVIRONMENT RENDIVO_ALL_SKIPPED_EXIT_CODE=77)\n")
    endif()
  endforeach()
  file(WRITE "${ctest_file}" "${script}")
endfunction()
