# Run by CTest (each test program's <program>_include.cmake sets the vorlak_suites_ variables
# and includes this): lists the program's GoogleTest suites and adds one CTest test per suite,
# named after the suite and running its tests in one process (--gtest_filter=<suite>.*).
# One process per suite rather than per test: a test process's start (its shared libraries,
# and under the sanitizers their set-up and the leak check at its end) costs more than most
# tests. The list is made again whenever the program or its settings are newer.
if(NOT EXISTS "${vorlak_suites_program}")
  add_test("${vorlak_suites_name}_NOT_BUILT" "${vorlak_suites_name}_NOT_BUILT")
  return()
endif()
if(NOT EXISTS "${vorlak_suites_list}" OR
   NOT "${vorlak_suites_list}" IS_NEWER_THAN "${vorlak_suites_program}" OR
   NOT "${vorlak_suites_list}" IS_NEWER_THAN "${vorlak_suites_settings}" OR
   NOT "${vorlak_suites_list}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
  execute_process(COMMAND "${vorlak_suites_program}" --gtest_list_tests
    WORKING_DIRECTORY "${vorlak_suites_directory}" TIMEOUT 60
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${vorlak_suites_program} --gtest_list_tests failed (${result}):\n${listing}${errors}")
  endif()
  # A suite's line ends with its dot (a typed suite's is followed by a comment); a test's
  # line is indented; anything else (the test main's greeting) is neither.
  string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
  string(REPLACE ";" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(script "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      string(APPEND script
        "add_test([==[${suite}]==] [==[${vorlak_suites_program}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${vorlak_suites_directory}]==]"
        " LABELS [==[${vorlak_suites_labels}]==] ENVIRONMENT [==[${vorlak_suites_environment}]==]")
      if(vorlak_suites_fixtures)
        string(APPEND script " FIXTURES_REQUIRED [==[${vorlak_suites_fixtures}]==]")
      endif()
      string(APPEND script ")\n")
    endif()
  endforeach()
  if(script STREQUAL "")
    message(FATAL_ERROR "${vorlak_suites_program} lists no test suite:\n${listing}")
  endif()
  file(WRITE "${vorlak_suites_list}" "${script}")
endif()
include("${vorlak_suites_list}")
