# Runs the Windows package's demo.cmd from an installed copy, as a player
# runs it from the unpacked ZIP, with nobody at the keyboard. It must leave
# no file behind, in C:\ or in its folder under %TEMP%.
#   cmake -DBUILD=DIR -DWORK=DIR [-DEMULATOR="wine"] [-DCLOSED_C=ON]
#         [-DUSER_NAME=NAME] -P demo_cmd.cmake
# CLOSED_C makes the prefix's C:\ unwritable first (chattr +i on drive_c),
# as it is to a player's account; where that cannot be done it says so, and
# the test is skipped. USER_NAME runs it in a Wine prefix of its own, made
# for a user of that name, so that %TEMP% holds it too.
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
# A run ended from outside may have left its own prefix's C:\ closed.
execute_process(COMMAND chattr -i "${WORK}/prefix/drive_c" OUTPUT_QUIET ERROR_QUIET)
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${WORK}/unpacked"
  OUTPUT_QUIET RESULT_VARIABLE installed)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cannot install into ${WORK}/unpacked")
endif()

if(USER_NAME)
  set(ENV{WINEPREFIX} "${WORK}/prefix")
  set(ENV{USER} "${USER_NAME}")
  set(ENV{LOGNAME} "${USER_NAME}")
  # A server of the prefix's own, its output elsewhere, so that Wine's
  # services hold no pipe of the test's; ended at the end.
  execute_process(COMMAND wineserver -p OUTPUT_QUIET ERROR_QUIET TIMEOUT 60)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env WINEDLLOVERRIDES=mscoree,mshtml= wineboot --init
    INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET TIMEOUT 240 RESULT_VARIABLE booted)
  if(NOT booted EQUAL 0 OR NOT IS_DIRECTORY "$ENV{WINEPREFIX}/drive_c/users/${USER_NAME}")
    execute_process(COMMAND wineserver -k)
    message(FATAL_ERROR "wineboot made no prefix for ${USER_NAME} (${booted})")
  endif()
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
    if(USER_NAME)
      execute_process(COMMAND wineserver -k)
    endif()
    return()
  endif()
endif()

# No keys: the pause at the end meets the end of its input.
file(WRITE "${WORK}/no-keys" "")
execute_process(COMMAND ${emulator} cmd /c "${WORK}/unpacked/demo.cmd" toggle
  WORKING_DIRECTORY "${WORK}/unpacked" INPUT_FILE "${WORK}/no-keys" TIMEOUT 100
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(CLOSED_C)
  execute_process(COMMAND chattr -i "${drive}")
endif()
if(USER_NAME)
  execute_process(COMMAND wineserver -k)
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
