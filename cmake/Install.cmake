# Installing the host build, and its Debian package through CPack: the
# program in bin/, its desktop box module in a private folder under the
# library folder, the manual page, the licence and the change log.
include(GNUInstallDirs)
install(TARGETS pellory RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET pellory_gtk_box)
  install(TARGETS pellory_gtk_box
    LIBRARY DESTINATION ${PELLORY_MODULE_INSTALL_DIR})
endif()

# Manual page and Debian change log, compressed as Debian installs them.
configure_file(doc/pellory.1.in pellory.1 @ONLY)
configure_file(doc/changelog.Debian.in changelog @ONLY)
find_program(GZIP gzip REQUIRED)
foreach(file pellory.1 changelog)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND ${GZIP} -9nc ${file} > ${file}.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${file}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endforeach()
add_custom_target(pellory_documents ALL
  DEPENDS pellory.1.gz changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pellory.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/pellory)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${doc_dir})
install(FILES LICENSE DESTINATION ${doc_dir} RENAME copyright)

set(CPACK_PACKAGE_NAME pellory)
set(CPACK_PACKAGE_VENDOR ${PELLORY_VENDOR})
set(CPACK_PACKAGE_CONTACT "${PELLORY_VENDOR} <authors@pellory.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "show a script's text in a message box and acknowledge it")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Pellory shows the text after its name in a modal box captioned Pellory,
on the desktop through GTK 3 or on the terminal, and once the user has
dismissed the box writes an acknowledgement into a fixed return file
that the calling script reads.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
