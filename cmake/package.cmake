# What `cmake --install` puts where, and the packages CPack makes of it: a
# .tar.gz and a .deb from the native build, a .zip from the Windows build.
set(CPACK_PACKAGE_NAME dovak-kit)
set(CPACK_PACKAGE_VENDOR "The dovak kit authors")
set(CPACK_PACKAGE_CONTACT "The dovak kit authors <dovak-kit@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "block-queue solver, row generator, remainder scan and solver comparer")
# A Debian description: lines of at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "Small console programs that read and write files of fixed names in
the current directory. dovak222 reads a row of 0/1 items from
dovak3.in, cuts it into blocks and writes the numbers of the items it
takes in batches to dovak.out; dovak_helper writes a random row to
dovak.in; mirel0 reads N, L and R from mirel.in and writes the largest
k mod N over L..R to mirel0.out. dovak_compare checks another solver
against dovak222 on generated rows, and keeps the first that differs.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
if(WIN32)
  set(kit_system windows-x86_64)
else()
  set(kit_system linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${kit_system})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(kit_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})
set(kit_pages dovak222 dovak_helper mirel0 dovak_compare)
install(FILES README.md DESTINATION ${kit_doc})
if(WIN32)
  # Windows has no man: the pages as plain text, and the licence as it is.
  find_program(KIT_GROFF groff REQUIRED)
  foreach(page IN LISTS kit_pages)
    add_custom_command(OUTPUT ${page}.txt
                       COMMAND ${KIT_GROFF} -man -Tascii -P-cbou ${PROJECT_SOURCE_DIR}/docs/man/${page}.1 > ${page}.txt
                       DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}.1 VERBATIM)
    list(APPEND kit_texts ${CMAKE_CURRENT_BINARY_DIR}/${page}.txt)
  endforeach()
  add_custom_target(manual_text ALL DEPENDS ${kit_texts})
  install(FILES ${kit_texts} LICENSE DESTINATION ${kit_doc})
else()
  # As Debian has them: the pages and the changelog compressed with gzip -9n
  # (no name or time in the header, so a build gives the same bytes), and the
  # licence as the copyright file.
  find_program(KIT_GZIP gzip REQUIRED)
  foreach(file IN ITEMS man/dovak222.1 man/dovak_helper.1 man/mirel0.1 man/dovak_compare.1 changelog)
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${name}.gz
                       COMMAND ${KIT_GZIP} -9nc ${PROJECT_SOURCE_DIR}/docs/${file} > ${name}.gz
                       DEPENDS ${PROJECT_SOURCE_DIR}/docs/${file} VERBATIM)
    list(APPEND kit_gzipped ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  endforeach()
  add_custom_target(gzipped_docs ALL DEPENDS ${kit_gzipped})
  list(POP_BACK kit_gzipped kit_changelog)
  install(FILES ${kit_gzipped} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${kit_changelog} DESTINATION ${kit_doc})
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE kit_license)
  string(REGEX REPLACE "\n\n" "\n.\n" kit_license "${kit_license}")
  string(REGEX REPLACE "\n([^\n])" "\n \\1" kit_license "${kit_license}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/copyright
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: dovak-kit

Files: *
Copyright: 2026 the dovak kit authors
License: MIT
 ${kit_license}")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${kit_doc})
  # lintian takes a static position-independent program, which needs no
  # library, for a shared library that names none it needs.
  if(KIT_HAVE_STATIC_PIE)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides
         "# dovak222 is a program linked statically, position-independent: it needs no library.\n"
         "${CPACK_PACKAGE_NAME}: shared-library-lacks-prerequisites [usr/bin/dovak222]\n")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
            RENAME ${CPACK_PACKAGE_NAME})
  endif()
endif()

include(CPack)
