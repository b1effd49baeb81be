# The Windows program: the logic with the Win32 platform layer. Everything
# in it compiles as the device's compilers need: C++03, no exceptions, no
# RTTI, nothing of the C++ library, only the C runtime.
set(CMAKE_CXX_STANDARD 98)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
add_compile_options(-Wall -Wextra -Os -fno-exceptions -fno-rtti
  -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections)
# msvcrt's own stdio, not MinGW's larger replacement.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=0)
add_pellory_logic()

# The version Windows shows in the file's properties.
configure_file(platform/win32/Version.rc.in Version.rc @ONLY)
add_executable(pellory WIN32
  platform/win32/MainWin32.cpp
  platform/win32/PlatformWin32.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/Version.rc)
target_link_libraries(pellory PRIVATE pellory_logic)
# The program's own start-up is the entry point (see MainWin32.cpp), so the C
# runtime's start-up code is left out. On 32-bit x86 C names carry a leading
# underscore.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(entry _WinMainCRTStartup)
else()
  set(entry WinMainCRTStartup)
endif()
target_link_options(pellory PRIVATE -nostartfiles -Wl,-e,${entry}
  -static -s -Wl,--gc-sections)

# A test-only program that starts another with an exact command line.
add_executable(launcher tests/wine/Launcher.cpp)
target_link_options(launcher PRIVATE -municode -static -s)

# The release: a zip with the program, the README and the licence.
install(TARGETS pellory RUNTIME DESTINATION .)
install(FILES README.md LICENSE CHANGELOG.md DESTINATION .)
set(CPACK_PACKAGE_NAME pellory)
set(CPACK_PACKAGE_VENDOR "The Pellory authors")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CPACK_SYSTEM_NAME windows-x86)
else()
  set(CPACK_SYSTEM_NAME windows-x64)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
