# What is installed, and the release packages (cmake --build BUILD --target
# package). A Windows release comes from the cross build (the windows
# preset): one ZIP with everything in one folder, as a player unpacks it.
# On Linux, cmake --install follows GNUInstallDirs, and CPack makes a .deb
# and a .tar.gz of that same layout.
set(package_tools vostrel-helper)
foreach(tool vostrel-sim vostrel-check vostrel-doctor)
  if(TARGET ${tool})
    list(APPEND package_tools ${tool})
  endif()
endforeach()
set(package_files LICENSE docs/language.md docs/game-setup.md)
# The ZIP's own README, written for a Windows player; the Linux packages
# carry the developers' one.
if(NOT WIN32)
  list(PREPEND package_files README.md)
endif()

if(WIN32)
  set(tool_dir .)
  set(doc_dir .)
  set(editor_dir editors)
else()
  include(GNUInstallDirs)
  set(tool_dir ${CMAKE_INSTALL_BINDIR})
  set(doc_dir ${CMAKE_INSTALL_DOCDIR})
  set(editor_dir ${CMAKE_INSTALL_DATADIR}/vostrel-helper/editors)
endif()

install(TARGETS ${package_tools} RUNTIME DESTINATION ${tool_dir})
foreach(file ${package_files})
  # The ZIP keeps the source tree's folders; the doc folder holds them all.
  set(where ${doc_dir})
  if(WIN32)
    get_filename_component(where ${file} DIRECTORY)
    set(where ./${where})
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/${file} DESTINATION ${where})
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${doc_dir}/examples)

# The .deb's maintainer, also named in its changelog.
set(VOSTREL_DEB_MAINTAINER "Vostrel Helper maintainers <maintainers@vostrel-helper.example>"
    CACHE STRING "The Maintainer field of the .deb")

if(NOT WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
  file(GLOB man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.1)
  set(compressed_pages)
  foreach(page ${man_pages})
    vostrel_gzipped(${page} compressed)
    list(APPEND compressed_pages ${compressed})
  endforeach()
  install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  vostrel_debian_documents(debian_documents)
  install(FILES ${debian_documents} DESTINATION ${doc_dir})
  add_custom_target(vostrel-compressed ALL DEPENDS ${compressed_pages} ${debian_documents})
endif()

# Notepad reads CR LF line ends best.
if(WIN32)
  configure_file(${PROJECT_SOURCE_DIR}/docs/windows-readme.txt ${PROJECT_BINARY_DIR}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
endif()

# The demo from the unpacked folder on Windows, by double-click: batch files
# want CR LF line ends whatever the checkout has.
if(WIN32 AND TARGET vostrel-sim)
  configure_file(${PROJECT_SOURCE_DIR}/tools/demo.cmd ${PROJECT_BINARY_DIR}/demo.cmd
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/demo.cmd DESTINATION .)
endif()

# Editor support: the Notepad++ language file, the Neovim and Helix files
# for the language server, and the VS Code extension once it is packed. Making a package packs it first when Node can (see
# pack_vsix.cmake.in); a plain install takes it when tools/test.sh
# (tools/editors.sh vsix) has packed it.
# Only the folder is kept between runs, so a new version finds its own file.
set(VOSTREL_VSIX_DIR ${PROJECT_SOURCE_DIR}/build/editors
    CACHE PATH "Where tools/editors.sh vsix packs the VS Code extension")
set(VOSTREL_VSIX ${VOSTREL_VSIX_DIR}/vostrel-script-${PROJECT_VERSION}.vsix)
install(FILES ${PROJECT_SOURCE_DIR}/editors/notepad++/vostrel-script.xml DESTINATION ${editor_dir})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/editors/neovim ${PROJECT_SOURCE_DIR}/editors/helix DESTINATION ${editor_dir})
install(FILES ${VOSTREL_VSIX} DESTINATION ${editor_dir} OPTIONAL)
find_program(VOSTREL_BASH bash)
configure_file(${CMAKE_CURRENT_LIST_DIR}/pack_vsix.cmake.in ${PROJECT_BINARY_DIR}/pack_vsix.cmake @ONLY)

# The playground, one page to open from disk, beside the guides once
# tools/playground.sh (which tools/test.sh runs) has built it. Making a
# package builds it first when it is missing and emscripten is there (see
# pack_playground.cmake.in).
set(VOSTREL_PLAYGROUND_PAGE ${PROJECT_SOURCE_DIR}/build/playground/playground.html
    CACHE FILEPATH "Where tools/playground.sh builds the playground")
install(FILES ${VOSTREL_PLAYGROUND_PAGE} DESTINATION ${doc_dir} OPTIONAL)
configure_file(${CMAKE_CURRENT_LIST_DIR}/pack_playground.cmake.in ${PROJECT_BINARY_DIR}/pack_playground.cmake @ONLY)
set(CPACK_INSTALL_SCRIPTS ${PROJECT_BINARY_DIR}/pack_vsix.cmake ${PROJECT_BINARY_DIR}/pack_playground.cmake)

if(WIN32)
  set(system win64)
else()
  string(TOLOWER ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR} system)
endif()
set(CPACK_PACKAGE_NAME vostrel-helper)
set(CPACK_PACKAGE_FILE_NAME vostrel-helper-${PROJECT_VERSION}-${system})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Runs a player's script beside a game with a developer console")
# The .deb's dependencies come from dpkg-shlibdeps (dpkg-dev), and CPack
# looks at each program with file(1) first; a system without either gets
# the .tar.gz alone.
find_program(VOSTREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(VOSTREL_FILE file)
set(VOSTREL_MAKES_DEB OFF)
if(NOT WIN32 AND VOSTREL_DPKG_SHLIBDEPS AND VOSTREL_FILE)
  set(VOSTREL_MAKES_DEB ON)
endif()
if(WIN32)
  set(CPACK_GENERATOR ZIP)
elseif(VOSTREL_MAKES_DEB)
  set(CPACK_GENERATOR DEB TGZ)
else()
  message(STATUS "No dpkg-shlibdeps (dpkg-dev) or no file: the package target makes no .deb")
  set(CPACK_GENERATOR TGZ)
endif()

# The .deb, named as Debian spells it: vostrel-helper_VERSION_ARCH.deb.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VOSTREL_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION
    "Vostrel Helper runs in a terminal beside a first-person game that has a
developer console. When the game's console log shows the trigger variable
flip, it runs the player's script once and writes console commands into
writescript.cfg for the game to execute. It works beside games run by Wine
or Proton. With a checker for scripts and a simulator of the game's console.")
# The Windows installer, beside the ZIP.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows/installer.cmake)
endif()
include(CPack)
