# The desktop box: GTK 3 when it is there, otherwise none (terminal only).
set(PELLORY_DESKTOP_BOX_SOURCE platform/DesktopBoxNone.cpp)
add_library(pellory_desktop_box STATIC ${PELLORY_DESKTOP_BOX_SOURCE})
target_include_directories(pellory_desktop_box PUBLIC platform)
