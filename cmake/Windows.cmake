# The Windows program: the logic with the Win32 platform layer. Everything
# in it compiles as the device's compilers need: C++03, no exceptions, no
# RTTI, nothing of the C++ library, only the C runtime; and for size.
add_compile_options(-Os -fno-exceptions -fno-rtti
  -fno-asynchronous-unwind-tables)
# A section per function lets the linker drop the ones nothing calls; on
# x86-64 each such section is aligned to 16 bytes, which costs more than
# that saves. Zero-initialised data stays in .bss either way (no data
# sections, which would put it in .data).
# On 32-bit x86, Windows keeps the stack aligned to 4 bytes only, and
# nothing here needs more: no code to align it to 16 on the way in.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_options(-ffunction-sections -mpreferred-stack-boundary=2)
endif()
# msvcrt's own stdio, not MinGW's larger replacement.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=0)
add_pellory_logic()

# The version Windows shows in the file's properties, and the manifest with
# the line breaks and indentation that only the reader needs taken out.
file(READ platform/win32/pellory.manifest manifest)
string(REGEX REPLACE ">\n *<" "><" manifest "${manifest}")
string(REGEX REPLACE "\n *" " " manifest "${manifest}")
string(STRIP "${manifest}" manifest)
file(CONFIGURE OUTPUT pellory.manifest CONTENT "${manifest}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  platform/win32/pellory.manifest)
configure_file(platform/win32/Version.rc.in Version.rc @ONLY)
# The message box as desktop Windows needs it: guarded by hooks that a
# Windows CE device lacks (its build takes MessageBoxDevice.cpp instead).
add_executable(pellory WIN32
  platform/win32/MainWin32.cpp
  platform/win32/PlatformWin32.cpp
  platform/win32/MessageBoxDesktop.cpp
  platform/Arming.cpp
  platform/AnswerGate.cpp
  platform/WindowsSeen.cpp
  platform/win32/BoxEnding.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/Version.rc)
pellory_target(pellory 98 PORTABLE)
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/Version.rc APPEND PROPERTY
  OBJECT_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/pellory.manifest)
target_link_libraries(pellory PRIVATE pellory_logic)
# The program's own start-up is the entry point (see MainWin32.cpp), so the C
# runtime's start-up code is left out. On 32-bit x86 C names carry a leading
# underscore.
# The subsystem version is the first Windows of each kind: XP for 32-bit x86,
# XP x64 for 64-bit.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(entry _WinMainCRTStartup)
  set(subsystem 5.01)
else()
  set(entry WinMainCRTStartup)
  set(subsystem 5.02)
endif()
# No link time in the file, so that every build of a commit is the same.
target_link_options(pellory PRIVATE -nostartfiles -Wl,-e,${entry}
  -static -s -Wl,--gc-sections -Wl,--no-insert-timestamp
  -Wl,--subsystem,windows:${subsystem})

# A test-only program that starts another with an exact command line.
add_executable(launcher tests/wine/Launcher.cpp)
pellory_target(launcher 98)
target_link_options(launcher PRIVATE -municode -static -s)
# Another program closing the box by posting to it, as taskkill without /f
# and installers do.
add_executable(closer tests/wine/Closer.cpp)
pellory_target(closer 98)
target_link_options(closer PRIVATE -municode -static -s)

# The release: a zip with the program, the README and the licence.
install(TARGETS pellory RUNTIME DESTINATION .)
install(FILES README.md LICENSE CHANGELOG.md DESTINATION .)
set(CPACK_PACKAGE_NAME pellory)
set(CPACK_PACKAGE_VERSION ${PELLORY_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR ${PELLORY_VENDOR})
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CPACK_SYSTEM_NAME windows-x86)
else()
  set(CPACK_SYSTEM_NAME windows-x64)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
