# Windows resources for each program: our icon (drawn by icon.py at build
# time), the application manifest, and a version resource from the
# project's version, made by windres from resources.rc.in.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(VOSTREL_ICON ${PROJECT_BINARY_DIR}/vostrel.ico)
add_custom_command(OUTPUT ${VOSTREL_ICON}
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/icon.py ${VOSTREL_ICON}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/icon.py
  COMMENT "Drawing the programs' icon")
add_custom_target(vostrel-icon DEPENDS ${VOSTREL_ICON})

# The copyright line is the licence's own.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE VOSTREL_RC_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
set(VOSTREL_RC_COMPANY "the Vostrel Helper maintainers")
set(VOSTREL_RC_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/programs.manifest)
set(VOSTREL_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/resources.rc.in)

function(vostrel_windows_resources target description)
  set(VOSTREL_RC_NAME ${target})
  set(VOSTREL_RC_DESCRIPTION "${description}")
  set(VOSTREL_RC_ICON ${VOSTREL_ICON})
  set(rc ${PROJECT_BINARY_DIR}/resources/${target}.rc)
  configure_file(${VOSTREL_RC_TEMPLATE} ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres reads the icon and the manifest while it compiles the .rc.
  set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS "${VOSTREL_ICON};${VOSTREL_RC_MANIFEST}")
  add_dependencies(${target} vostrel-icon)
  # The tests check what Windows shows for it.
  set_target_properties(${target} PROPERTIES VOSTREL_DESCRIPTION "${description}")
endfunction()
