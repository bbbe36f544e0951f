# Runs the Windows package's demo.cmd from an installed copy, as a player
# runs it from the unpacked ZIP, with nobody at the keyboard. It must leave
# no file behind, in C:\ or in its folder under %TEMP%.
#   cmake -DBUILD=DIR -DWORK=DIR [-DEMULATOR="wine"] [-DCLOSED_C=ON] -P demo_cmd.cmake
# CLOSED_C makes the prefix's C:\ unwritable first (chattr +i on drive_c),
# as it is to a player's account; where that cannot be done it says so, and
# the test is skipped.
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${WORK}"
  OUTPUT_QUIET RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cannot install into ${WORK}")
endif()

set(drive "$ENV{WINEPREFIX}/drive_c")
if(NOT IS_DIRECTORY "${drive}")
  message(FATAL_ERROR "no Wine prefix at WINEPREFIX=$ENV{WINEPREFIX}")
endif()
function(demo_folders result)
  file(GLOB found LIST_DIRECTORIES true "${drive}/users/*/Temp/vostrel-demo-*"
       "${drive}/users/*/AppData/Local/Temp/vostrel-demo-*")
  set(${result} "${found}" PARENT_SCOPE)
endfunction()
# An earlier run's folder, if one was left, is no fault of this run.
demo_folders(left)
if(left)
  file(REMOVE_RECURSE ${left})
endif()
file(GLOB drive_before LIST_DIRECTORIES true "${drive}/*")

if(CLOSED_C)
  execute_process(COMMAND chattr +i "${drive}" RESULT_VARIABLE closed ERROR_VARIABLE why)
  if(NOT closed EQUAL 0)
    message("chattr +i cannot close the prefix's C:\\ here (${why}): test skipped")
    return()
  endif()
endif()

# No keys: the pause at the end meets the end of its input.
file(WRITE "${WORK}/no-keys" "")
execute_process(COMMAND ${emulator} cmd /c "${WORK}/demo.cmd" toggle
  WORKING_DIRECTORY "${WORK}" INPUT_FILE "${WORK}/no-keys" TIMEOUT 100
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(CLOSED_C)
  execute_process(COMMAND chattr -i "${drive}")
endif()
message("${out}${err}")
if(NOT status STREQUAL 0)
  message(FATAL_ERROR "demo.cmd ended with \"${status}\"")
endif()
foreach(line "[helper] Vostrel Helper Running" "the helper quit at its q, as asked"
             "The demo ran as it should." "the helper's pass answered it"
             "demo pressed q, which ends the helper." "Press any key")
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "demo.cmd did not say \"${line}\"")
  endif()
endforeach()
foreach(word "fail" "error" "Error")
  string(FIND "${out}" "${word}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "demo.cmd said \"${word}\" though nothing failed")
  endif()
endforeach()

file(GLOB drive_after LIST_DIRECTORIES true "${drive}/*")
if(NOT drive_after STREQUAL drive_before)
  message(FATAL_ERROR "demo.cmd left C:\\ changed: before ${drive_before}, after ${drive_after}")
endif()
demo_folders(left)
if(left)
  message(FATAL_ERROR "demo.cmd left its folder behind: ${left}")
endif()
