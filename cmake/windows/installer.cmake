# The Windows installer, made by the package target beside the ZIP: after
# CPack has made the ZIP it runs make_installer.cmake, which installs the
# ZIP's own files (see installer.nsi). Needs makensis (Debian's nsis).
find_program(VOSTREL_MAKENSIS makensis)
set(VOSTREL_INSTALLER ${PROJECT_BINARY_DIR}/vostrel-helper-${PROJECT_VERSION}-setup.exe)
set(VOSTREL_ZIP ${PROJECT_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}.zip)
configure_file(${CMAKE_CURRENT_LIST_DIR}/make_installer.cmake.in
               ${PROJECT_BINARY_DIR}/make_installer.cmake.in @ONLY)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/make_installer.cmake
     INPUT ${PROJECT_BINARY_DIR}/make_installer.cmake.in)
list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/make_installer.cmake)
