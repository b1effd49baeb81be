# Installing the host build, and its Debian packages through CPack. Two
# components, one package each:
# - program (package pellory): the program, its terminal box, the manual
#   page and the translations; nothing graphical, so a terminal-only system
#   stays small;
# - desktop (package pellory-gtk): the GTK 3 desktop box module, in a
#   private folder under the library folder, which pellory recommends.
# Each package carries the licence and the change log made from
# CHANGELOG.md.
include(GNUInstallDirs)
install(TARGETS pellory RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  COMPONENT program)
set(doc_dirs program ${CMAKE_INSTALL_DATAROOTDIR}/doc/pellory)
if(TARGET pellory_gtk_box)
  install(TARGETS pellory_gtk_box
    LIBRARY DESTINATION ${PELLORY_MODULE_INSTALL_DIR} COMPONENT desktop)
  list(APPEND doc_dirs desktop ${CMAKE_INSTALL_DATAROOTDIR}/doc/pellory-gtk)
endif()

# Where the installed program writes, as the manual page tells it, and as
# its examples name it in the shell.
if(RETURN_FILE_ROOT MATCHES "^~(.*)")
  # The home folder the program writes below, found as it finds it: HOME
  # may name another folder (sudo keeps it; any caller can set it).
  set(shell_root "$(getent passwd \"$(id -un)\" | cut -d: -f6)${CMAKE_MATCH_1}")
  set(man_root "~${CMAKE_MATCH_1}")
  set(PELLORY_RETURN_FILE_HOME_MAN ", in the home folder of the user who runs \
pellory as the password database names it (HOME does not change it)")
  set(PELLORY_ROOT_MAN "the user's home folder")
else()
  set(shell_root "${RETURN_FILE_ROOT}")
  set(man_root "${RETURN_FILE_ROOT}")
  set(PELLORY_RETURN_FILE_HOME_MAN "")
  if(RETURN_FILE_ROOT STREQUAL "")
    set(PELLORY_ROOT_MAN "the file system's root")
  else()
    set(PELLORY_ROOT_MAN "\\fI${RETURN_FILE_ROOT}\\fR")
  endif()
endif()
set(PELLORY_RETURN_FOLDER_SHELL "${shell_root}/IPSM/Halvren Plus")
set(PELLORY_RETURN_FILE_SHELL "${PELLORY_RETURN_FOLDER_SHELL}/Vintrel.ret")
set(PELLORY_RETURN_FILE_MAN "${man_root}/IPSM/Halvren Plus/Vintrel.ret")
foreach(name PELLORY_RETURN_FILE_MAN PELLORY_ROOT_MAN
    PELLORY_RETURN_FOLDER_SHELL PELLORY_RETURN_FILE_SHELL)
  string(REPLACE "-" "\\-" ${name} "${${name}}")
endforeach()

# Who answers for the packages: whoever builds them, named as Debian's own
# tools take it (DEBFULLNAME and DEBEMAIL, or EMAIL), else the user at this
# machine. The project has no mail address to put there; README says how to
# reach it.
set(PELLORY_MAINTAINER "" CACHE STRING
  "Name <address> of who answers for the Debian packages (default: DEBFULLNAME <DEBEMAIL>, else the user at this machine)")
set(maintainer "${PELLORY_MAINTAINER}")
if(maintainer STREQUAL "")
  set(name "$ENV{DEBFULLNAME}")
  set(address "$ENV{DEBEMAIL}")
  if(address STREQUAL "")
    set(address "$ENV{EMAIL}")
  endif()
  if(address MATCHES "^(.*[^ ]) *<(.*)>$")  # "Name <address>"
    if(name STREQUAL "")
      set(name "${CMAKE_MATCH_1}")
    endif()
    set(address "${CMAKE_MATCH_2}")
  endif()
  if(address STREQUAL "")
    execute_process(COMMAND id -un OUTPUT_VARIABLE user
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    cmake_host_system_information(RESULT host QUERY FQDN)
    set(address "${user}@${host}")
  endif()
  if(name STREQUAL "")
    string(REGEX REPLACE "@.*" "" name "${address}")
  endif()
  set(maintainer "${name} <${address}>")
endif()

# Manual page and Debian change log, compressed as Debian installs them. The
# change log is made again when the version or the maintainer changes.
file(CONFIGURE OUTPUT package-version
  CONTENT "${PELLORY_PACKAGE_VERSION}\n${maintainer}\n")
configure_file(doc/pellory.1.in pellory.1 @ONLY)
add_custom_command(OUTPUT changelog
  COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md
    -DOUTPUT=changelog -DPACKAGE=pellory
    "-DMAINTAINER=${maintainer}"
    -DUNRELEASED_VERSION=${PELLORY_PACKAGE_VERSION}
    -DUNRELEASED_EPOCH=${PELLORY_SOURCE_DATE_EPOCH}
    -P ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    ${CMAKE_CURRENT_BINARY_DIR}/package-version
    ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
  VERBATIM)
find_program(GZIP gzip REQUIRED)
foreach(file pellory.1 changelog)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND ${GZIP} -9nc ${file} > ${file}.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${file}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endforeach()
add_custom_target(pellory_documents ALL
  DEPENDS pellory.1.gz changelog.gz)

# The packages' copyright file in Debian's machine-readable form: the
# licence's holders and its text, each line indented and blank lines as " .".
file(STRINGS LICENSE licence_lines)
set(holders "")
set(licence_text "")
foreach(line IN LISTS licence_lines)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(holders "${CMAKE_MATCH_1}")
  elseif(line STREQUAL "")
    if(licence_text)
      string(APPEND licence_text "\n .")
    endif()
  elseif(holders)
    string(APPEND licence_text "\n ${line}")
  endif()
endforeach()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: pellory

Files: *
Copyright: ${holders}
License: Expat

License: Expat${licence_text}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pellory.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
while(doc_dirs)
  list(POP_FRONT doc_dirs component folder)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    DESTINATION ${folder} COMPONENT ${component})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${folder}
    COMPONENT ${component})
endwhile()

set(CPACK_PACKAGE_NAME pellory)
set(CPACK_PACKAGE_VERSION ${PELLORY_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR ${PELLORY_VENDOR})
set(CPACK_PACKAGE_CONTACT "${maintainer}")
# Each package's description opens with its own summary; CPack puts the
# project's in front of it unless the summary is left at CPack's default.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME pellory)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
  "show a script's text in a message box and acknowledge it
Pellory shows the text after its name in a modal box captioned Pellory
and, once the user has dismissed the box, writes an acknowledgement into
a return file in the user's home folder that the calling script reads.
.
This package has the program with its box on the terminal. Install
pellory-gtk for the box on the desktop.")
if(TARGET pellory_gtk_box)
  list(APPEND CPACK_COMPONENTS_ALL desktop)
  # Suggested, not recommended: apt installs what is recommended, and on a
  # machine without a desktop that would bring the whole GTK stack for a
  # dialog nobody can see.
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS pellory-gtk)
  set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME pellory-gtk)
  set(CPACK_DEBIAN_DESKTOP_PACKAGE_SECTION x11)
  set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS
    "pellory (= ${PELLORY_PACKAGE_VERSION})")
  set(CPACK_DEBIAN_DESKTOP_DESCRIPTION
    "desktop message box for pellory
Pellory shows the text after its name in a modal box captioned Pellory
and, once the user has dismissed the box, writes an acknowledgement into
a return file in the user's home folder that the calling script reads.
.
This package has the box on the desktop, a GTK 3 dialog, which pellory
shows when a display is named.")
endif()
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
