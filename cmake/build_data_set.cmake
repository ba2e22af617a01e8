# Builds the shared data set of a test run: cmake -DMKDATA=<mkdata> -DOUT=<folder> -P this.
# The stamp <folder>.built says the tree is whole; a test run directly (not through ctest)
# finds it there from the last run.
file(REMOVE "${OUT}.built")
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${MKDATA}" "${OUT}" RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the data builder failed (${result})")
endif()
file(TOUCH "${OUT}.built")
