# The desktop box: a GTK 3 module beside the program when GTK is found (and
# not turned off), otherwise none, and the host build shows the terminal box
# only.
set(PELLORY_DESKTOP_MODULE pellory-gtk-box.so)

# The desktop box's text as its view holds it: plain C++, tested without GTK.
add_library(pellory_display_text STATIC platform/gtk/DisplayText.cpp)
pellory_target(pellory_display_text 17)
target_include_directories(pellory_display_text PUBLIC platform/gtk)
target_link_libraries(pellory_display_text PUBLIC pellory_host_text)
if(PELLORY_GTK)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(GTK3 IMPORTED_TARGET gtk+-3.0 x11 xext xi xscrnsaver)
  endif()
  if(NOT GTK3_FOUND)
    message(STATUS "GTK 3 not found: the host build shows the terminal box only")
  endif()
endif()

if(PELLORY_GTK AND GTK3_FOUND)
  add_library(pellory_gtk_box MODULE platform/gtk/DesktopBoxGtk.cpp
    platform/gtk/DialogGuard.cpp platform/gtk/TextArea.cpp
    platform/gtk/Sight.cpp)
  pellory_target(pellory_gtk_box 17)
  set_target_properties(pellory_gtk_box PROPERTIES
    PREFIX "" OUTPUT_NAME pellory-gtk-box)
  target_link_libraries(pellory_gtk_box PRIVATE pellory_display_text
    pellory_rules PkgConfig::GTK3)
  add_library(pellory_desktop_box STATIC platform/posix/DesktopBoxModule.cpp)
  pellory_target(pellory_desktop_box 17)
  # Installed, the module lies in a private folder under the library
  # folder, found from the program's own folder, so that a moved install
  # still finds it; in the build tree it lies beside the program.
  include(GNUInstallDirs)
  set(PELLORY_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/pellory)
  file(RELATIVE_PATH module_from_program ${CMAKE_INSTALL_FULL_BINDIR}
    ${CMAKE_INSTALL_FULL_LIBDIR}/pellory)
  target_compile_definitions(pellory_desktop_box PRIVATE
    PELLORY_DESKTOP_MODULE="${PELLORY_DESKTOP_MODULE}"
    PELLORY_MODULE_FROM_PROGRAM="${module_from_program}")
  target_link_libraries(pellory_desktop_box PUBLIC pellory_messages
    ${CMAKE_DL_LIBS})
  add_dependencies(pellory_desktop_box pellory_gtk_box)
else()
  add_library(pellory_desktop_box STATIC platform/posix/DesktopBoxNone.cpp)
  pellory_target(pellory_desktop_box 17)
endif()
# The module's interface (DesktopBox.h) is the module's own.
target_include_directories(pellory_desktop_box PUBLIC platform platform/posix
  platform/gtk)
