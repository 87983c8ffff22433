# tq_add_test_cases(<program> <out> <sources...>)
# Adds one CTest entry per TEST or TEST_F head of the sources, <program>.<Suite>.<Case>, which
# runs the program with --gtest_filter and passes only when that filter ran exactly one case and
# it passed (tests/RunCase.cmake), and <program>.cases, which fails when the program's own list of
# cases differs from the entries (a case written so that this reading misses it would otherwise
# never run). Sets <out> in the caller to the names of all the entries.
#
# A head may span lines and be indented. The sources are read again whenever one changes, so a
# case added to a source gets its entry at the next build.
function(tq_add_test_cases name out)
  set(space "[ \t\r\n]*")
  set(id "[A-Za-z0-9_]+")
  set(cases)
  foreach(source ${ARGN})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    file(READ ${path} text)
    string(REGEX MATCHALL "\n[ \t]*TEST(_F)?\\(${space}${id}${space},${space}${id}${space}\\)" heads "\n${text}")
    foreach(head ${heads})
      string(REGEX REPLACE "^\n[ \t]*TEST(_F)?\\(${space}(${id})${space},${space}(${id})${space}\\)$" "\\2.\\3"
             case "${head}")
      list(APPEND cases ${case})
    endforeach()
  endforeach()
  set(tests)
  foreach(case ${cases})
    add_test(NAME ${name}.${case}
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DCASE=${case}
              -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RunCase.cmake)
    list(APPEND tests ${name}.${case})
  endforeach()
  string(REPLACE ";" "," listed "${cases}")
  add_test(NAME ${name}.cases
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DCASES=${listed}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckCases.cmake)
  list(APPEND tests ${name}.cases)
  set(${out} ${tests} PARENT_SCOPE)
endfunction()
