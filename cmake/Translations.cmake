# The host build's own words in other languages: the catalogues in po/,
# compiled with msgfmt into locale/LANG/LC_MESSAGES/ beside the programs, as
# the build tree's programs look for them, and installed under the locale
# folder, found from the program's own folder.
include(GNUInstallDirs)
set(PELLORY_LANGUAGES de es fr)
find_program(MSGFMT msgfmt)
if(NOT MSGFMT)
  message(FATAL_ERROR "msgfmt not found: install gettext (Debian: apt-get install gettext)")
endif()

set(catalogues)
foreach(language IN LISTS PELLORY_LANGUAGES)
  set(folder ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES)
  set(catalogue ${folder}/pellory.mo)
  add_custom_command(OUTPUT ${catalogue}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${MSGFMT} --check -o ${catalogue}
      ${PROJECT_SOURCE_DIR}/po/${language}.po
    DEPENDS ${PROJECT_SOURCE_DIR}/po/${language}.po
    VERBATIM)
  list(APPEND catalogues ${catalogue})
  install(FILES ${catalogue} COMPONENT program
    DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
endforeach()
add_custom_target(pellory_catalogues ALL DEPENDS ${catalogues})

file(RELATIVE_PATH locale_from_program ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_LOCALEDIR})
add_library(pellory_messages STATIC platform/text/Messages.cpp)
pellory_target(pellory_messages 17)
target_include_directories(pellory_messages PUBLIC platform/text)
target_compile_definitions(pellory_messages PRIVATE
  PELLORY_LOCALE_FROM_PROGRAM="${locale_from_program}")
target_link_libraries(pellory_messages PUBLIC pellory_host_text)
add_dependencies(pellory_messages pellory_catalogues)
