# The 32-bit Windows program: 32-bit pointers like the device, and the x86
# entry symbol and stdcall names the 64-bit build never meets.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
