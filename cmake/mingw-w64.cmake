# Cross-builds the Windows program with Debian's MinGW-w64 (win32 threads
# flavour, so no winpthread DLL is pulled in), for the processor that the
# toolchain file including this one names.
set(CMAKE_SYSTEM_NAME Windows)
set(PELLORY_MINGW ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_CXX_COMPILER ${PELLORY_MINGW}-g++)
set(CMAKE_RC_COMPILER ${PELLORY_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${PELLORY_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
