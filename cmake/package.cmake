# What `cmake --install` puts where, and the packages CPack makes of it: a
# .tar.gz and a .deb from the native build, a .zip from the Windows build.
set(CPACK_PACKAGE_NAME dovak-kit)
set(CPACK_PACKAGE_VENDOR "The dovak kit project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "dovak222 reads a row of 0/1 items from dovak3.in, cuts it into blocks and writes the numbers of the items it takes in batches to dovak.out; dovak_helper writes a random row to dovak.in; mirel0 reads N, L and R from mirel.in and writes the largest k mod N over L..R to mirel0.out.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
if(WIN32)
  set(kit_system windows-x86_64)
else()
  set(kit_system linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${kit_system})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The dovak kit project")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})

include(CPack)
