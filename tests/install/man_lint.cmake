# cmake -DGROFF=path -DPAGE=docs/man/NAME.1 -P man_lint.cmake
# Renders the page as man(1) would and fails on any warning groff gives.
execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${PAGE}
                RESULT_VARIABLE status
                ERROR_VARIABLE warnings
                TIMEOUT 30)
if(NOT status STREQUAL "0" OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "${PAGE}: groff status ${status}\n${warnings}")
endif()
