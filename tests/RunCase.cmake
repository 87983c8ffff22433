# Runs one case of a test program; passes only when the filter ran exactly that case and it
# passed (a filter that matches no case, or only a disabled one, runs nothing and would pass).
# cmake -DPROGRAM=<test program> -DCASE=<Suite.Case> -P RunCase.cmake
execute_process(COMMAND ${PROGRAM} --gtest_filter=${CASE}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output
  ECHO_OUTPUT_VARIABLE ECHO_ERROR_VARIABLE)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${CASE}: the test program ended with ${status}")
endif()
if(NOT output MATCHES "\n\\[==========\\] 1 test from 1 test suite ran\\.")
  set(count "none")
  if(output MATCHES "\\[==========\\] ([0-9]+) tests? from [0-9]+ test suites? ran\\.")
    set(count ${CMAKE_MATCH_1})
  endif()
  # Unwrapped, so the line reads whole in the log.
  message(NOTICE "--gtest_filter=${CASE} must run exactly one case; it ran ${count} "
                 "(a disabled case, or a name the program does not have)")
  message(FATAL_ERROR "${CASE}: not run")
endif()
