# cmake -DCHECKER=... -DSTATUS=N [-DEXPECTED=FILE] -DSCRIPTS=a;b -P run_check.cmake
execute_process(COMMAND ${EMULATOR} ${CHECKER} ${SCRIPTS}
                RESULT_VARIABLE status
                OUTPUT_VARIABLE output
                TIMEOUT 30)
# A Windows build prints CR LF line ends.
string(REPLACE "\r" "" output "${output}")
message("${output}")
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}")
endif()
if(EXPECTED)
  file(READ ${EXPECTED} expected)
  if(NOT output STREQUAL expected)
    message(FATAL_ERROR "output differs from ${EXPECTED}")
  endif()
endif()
