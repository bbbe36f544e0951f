# The release package: the executables, the README, the player's guide and
# the example scripts, in one ZIP (cmake --build BUILD --target package).
# A release for Windows comes from the cross build (the windows preset).
set(package_files README.md docs/language.md)
install(TARGETS vostrel-helper RUNTIME DESTINATION .)
foreach(tool vostrel-sim vostrel-check)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION .)
  endif()
endforeach()
foreach(file ${package_files})
  if(EXISTS ${PROJECT_SOURCE_DIR}/${file})
    get_filename_component(where ${file} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/${file} DESTINATION ./${where})
  endif()
endforeach()
if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/examples)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples)
endif()

# The demo from the unpacked folder on Windows, by double-click: batch files
# want CR LF line ends whatever the checkout has.
if(WIN32 AND TARGET vostrel-sim)
  configure_file(${PROJECT_SOURCE_DIR}/tools/demo.cmd ${PROJECT_BINARY_DIR}/demo.cmd
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/demo.cmd DESTINATION .)
endif()

if(WIN32)
  set(system win64)
else()
  string(TOLOWER ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR} system)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vostrel-helper)
set(CPACK_PACKAGE_FILE_NAME vostrel-helper-${PROJECT_VERSION}-${system})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Runs a player's script beside a game with a developer console")
include(CPack)
