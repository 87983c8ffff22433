# Fails when the cases a test program lists differ from the CTest entries made for them.
# cmake -DPROGRAM=<test program> -DCASES=<Suite.Case,...> -P CheckCases.cmake
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status})")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(listed)
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
    set(suite ${CMAKE_MATCH_1})
  elseif(line MATCHES "^  ([A-Za-z0-9_/]+)$")
    list(APPEND listed "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
string(REPLACE "," ";" registered "${CASES}")
list(SORT listed)
list(SORT registered)
if(NOT listed STREQUAL registered)
  set(missing ${listed})
  list(REMOVE_ITEM missing ${registered})
  set(extra ${registered})
  list(REMOVE_ITEM extra ${listed})
  # Unwrapped, so the lines read whole in the log.
  message(NOTICE "cases the program has but CTest does not run: ${missing}\n"
                 "entries naming no case of the program: ${extra}\n"
                 "Each case gets its entry from a head written as TEST(Suite, Case) or TEST_F(Suite, Case) "
                 "at the start of a line of a source listed in tq_add_test(... CASES) (a build reads the "
                 "sources again when one changes): write the missing cases' heads so, or list their source.")
  message(FATAL_ERROR "${PROGRAM}: cases without entries")
endif()
message(STATUS "${PROGRAM}: every case has its entry")
