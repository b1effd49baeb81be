// The platform layer of the Windows program: the calls a Windows CE device
// offers too.
#define UNICODE
#define WIN32_LEAN_AND_MEAN
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include "Platform.h"

void PlatformGetStartupInfo(StartupInfo* info) {
  STARTUPINFOW startup;
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  info->flags = startup.dwFlags;
  // This is copied even when it holds nothing useful: it counts only if bit 0 of flags is set,
  // which ShowCommandFromStartupInfo checks.
  info->showWindow = startup.wShowWindow;
}

ModuleHandle PlatformModuleHandle() { return GetModuleHandleW(NULL); }

// The string belongs to the process: ArgumentTextFromCommandLine may return a pointer into it, and
// nobody frees it.
const WideChar* PlatformCommandLine() { return GetCommandLineW(); }

FILE* PlatformOpenFile(const char* devicePath, const char* mode) {
  return fopen(devicePath, mode);
}

void* PlatformAllocate(size_t bytes) { return malloc(bytes); }

void PlatformFree(void* memory) { free(memory); }

void PlatformExitProcess(int exitCode) {
  ExitProcess(static_cast<UINT>(exitCode));
}
