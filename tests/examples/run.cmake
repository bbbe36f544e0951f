# Runs vostrel-sim with the helper beside it in a fresh directory, then
# checks its exit status and that no process is left running there.
#   cmake -DSIM=... -DHELPER=... -DSCENARIO=... -DWORK=DIR [-DSCRIPT=...]
#         [-DEMULATOR="wine"] [-DOWN_PREFIX=ON] [-DSTATUS=0] [-DTIMEOUT=100]
#         -P run.cmake
# OWN_PREFIX gives the run a Wine prefix of its own inside DIR, so native
# runs never share a console log; without it the environment's is used.
foreach(required SIM HELPER SCENARIO WORK)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "run.cmake needs -D${required}=...")
  endif()
endforeach()
if(NOT DEFINED STATUS)
  set(STATUS 0)
endif()
if(NOT DEFINED TIMEOUT)
  set(TIMEOUT 100)
endif()
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
if(OWN_PREFIX)
  file(MAKE_DIRECTORY "${WORK}/prefix")
  set(ENV{WINEPREFIX} "${WORK}/prefix")
endif()
set(arguments --helper "${HELPER}" --scenario "${SCENARIO}")
if(SCRIPT)
  list(APPEND arguments --script "${SCRIPT}")
endif()

execute_process(COMMAND ${emulator} "${SIM}" ${arguments}
  WORKING_DIRECTORY "${WORK}" TIMEOUT ${TIMEOUT} RESULT_VARIABLE status)
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "vostrel-sim ended with \"${status}\", not ${STATUS}")
endif()

# A process still working in the directory is a helper the run left behind.
# One that is ending may still show for a moment.
if(IS_DIRECTORY /proc/self)
  file(REAL_PATH "${WORK}" work)
  foreach(attempt RANGE 20)
    execute_process(COMMAND sh -c [[
      for link in /proc/[0-9]*/cwd; do
        [ "$(readlink "$link" 2>/dev/null)" = "$1" ] && echo "$link"
      done
      true]] sh "${work}" OUTPUT_VARIABLE left OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(left STREQUAL "")
      break()
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 0.1)
  endforeach()
  if(NOT left STREQUAL "")
    message(FATAL_ERROR "still running in ${WORK}: ${left}")
  endif()
endif()
