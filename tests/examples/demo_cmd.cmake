# Runs the Windows package's demo.cmd from an installed copy, as a player
# runs it from the unpacked ZIP, with nobody at the keyboard.
#   cmake -DBUILD=DIR -DWORK=DIR [-DEMULATOR="wine"] -P demo_cmd.cmake
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${WORK}"
  OUTPUT_QUIET RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cannot install into ${WORK}")
endif()

# No keys: the pause at the end meets the end of its input.
file(WRITE "${WORK}/no-keys" "")
execute_process(COMMAND ${emulator} cmd /c "${WORK}/demo.cmd" toggle
  WORKING_DIRECTORY "${WORK}" INPUT_FILE "${WORK}/no-keys" TIMEOUT 100
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status STREQUAL 0)
  message(FATAL_ERROR "demo.cmd ended with \"${status}\"")
endif()
foreach(line "[helper] Vostrel Helper Running" "the helper quit (exit status 2)"
             "The demo ran as it should." "Press any key")
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "demo.cmd did not say \"${line}\"")
  endif()
endforeach()
