# What Debian wants beside the programs: man pages and the changelog
# compressed, and the licence in its machine-readable copyright format.
# The .deb and the .tar.gz share one layout, so every Linux install has
# them.
find_program(VOSTREL_GZIP gzip REQUIRED)

# Compresses source at build time into the build's compressed/ folder;
# out receives the .gz file. Without a name or time stamp inside (-n), the
# same page gives the same bytes.
function(vostrel_gzipped source out)
  get_filename_component(name ${source} NAME)
  set(plain ${PROJECT_BINARY_DIR}/compressed/${name})
  add_custom_command(OUTPUT ${plain}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND ${VOSTREL_GZIP} -9nf ${plain}
    DEPENDS ${source}
    VERBATIM)
  set(${out} ${plain}.gz PARENT_SCOPE)
endfunction()

# The licence as Debian's copyright file spells it: the notice's holder in
# the Copyright field, the terms indented below License, a blank line as ".".
function(vostrel_copyright_file out)
  set(licence_file ${PROJECT_SOURCE_DIR}/LICENSE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${licence_file})
  file(READ ${licence_file} licence)
  if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]*)\n\n(.*)$")
    message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\" before its terms")
  endif()
  set(holder ${CMAKE_MATCH_1})
  string(STRIP "${CMAKE_MATCH_2}" terms)
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " terms "${terms}")
  file(CONFIGURE OUTPUT ${out} @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: vostrel-helper

Files: *
Copyright: ${holder}
License: Expat
 ${terms}
")
endfunction()

# out receives the files for the doc folder: copyright, changelog.gz.
function(vostrel_debian_documents out)
  set(folder ${PROJECT_BINARY_DIR}/debian)
  vostrel_copyright_file(${folder}/copyright)
  # Dated when the build is set up, or at SOURCE_DATE_EPOCH when that is set.
  string(TIMESTAMP VOSTREL_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/changelog.in ${folder}/changelog @ONLY)
  vostrel_gzipped(${folder}/changelog changelog)
  set(${out} ${folder}/copyright ${changelog} PARENT_SCOPE)
endfunction()
