# cmake -DPROGRAM=path -DNAME=vostrel-helper -DVERSION=x.y.z [-DEMULATOR=...]
#       [-DWINDOWS=ON] -P standard_options.cmake
# --version prints "NAME VERSION"; --help and -h print the same usage; all
# three on standard output alone, with exit status 0. No help line is wider
# than 79 characters, so none wraps in an 80-column console. On Windows /?
# is --help too, and the help speaks Windows: %VOSTREL_LOG%, .\--help, the
# guides in docs\ and no man pages.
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

string(REPEAT "[^\n]" 80 too_wide)
string(REGEX MATCH "${too_wide}[^\n]*" line "${help}")
if(line)
  message(FATAL_ERROR "${NAME} --help has a line wider than 79 characters:\n${line}")
endif()

if(WINDOWS)
  run(/?)
  if(NOT output STREQUAL help)
    message(FATAL_ERROR "${NAME} /? differs from --help:\n${output}")
  endif()
  foreach(unix "$VOSTREL_LOG" "$WINEPREFIX" "./--help" "(1)" "Linux")
    string(FIND "${help}" "${unix}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${NAME} --help on Windows says \"${unix}\"")
    endif()
  endforeach()
endif()
