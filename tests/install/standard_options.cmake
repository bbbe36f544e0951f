# cmake -DPROGRAM=path -DNAME=vostrel-helper -DVERSION=x.y.z [-DEMULATOR=...]
#       -P standard_options.cmake
# --version prints "NAME VERSION"; --help and -h print the same usage; all
# three on standard output alone, with exit status 0.
function(run option)
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${option}
                  RESULT_VARIABLE status
                  OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors
                  INPUT_FILE /dev/null
                  TIMEOUT 30)
  # A Windows build prints CR LF line ends.
  string(REPLACE "\r" "" output "${output}")
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${NAME} ${option}: exit status ${status}\n${output}${errors}")
  endif()
  if(NOT errors STREQUAL "")
    message(FATAL_ERROR "${NAME} ${option}: printed on standard error:\n${errors}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

run(--version)
if(NOT output STREQUAL "${NAME} ${VERSION}\n")
  message(FATAL_ERROR "${NAME} --version printed \"${output}\"")
endif()

run(--help)
set(help "${output}")
if(NOT help MATCHES "^usage: ${NAME} ")
  message(FATAL_ERROR "${NAME} --help does not start with its usage:\n${help}")
endif()
run(-h)
if(NOT output STREQUAL help)
  message(FATAL_ERROR "${NAME} -h differs from --help:\n${output}")
endif()
message("${help}")
