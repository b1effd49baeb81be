// The seam between the program's logic and the platform it runs on. Each
// platform has one implementation file, chosen by the build; tests link a
// recording fake in its place.
#ifndef PELLORY_PLATFORM_H
#define PELLORY_PLATFORM_H

#include <stddef.h>
#include <stdio.h>

// Wide text is UTF-16 code units on every platform. Where wchar_t is 16 bits
// wide (Windows, Windows CE, and builds with -fshort-wchar, which compile as
// the device does) it is one; elsewhere wchar_t is 32 bits wide, so the host
// uses char16_t.
#if defined(_WIN32) || (defined(__SIZEOF_WCHAR_T__) && __SIZEOF_WCHAR_T__ == 2)
typedef wchar_t WideChar;
#define WIDE(literal) L##literal
#else
typedef char16_t WideChar;
#define WIDE(literal) u##literal
#endif

// Marks a function that never returns.
#if defined(__GNUC__) || defined(__clang__) || defined(__CPPCHECK__)
#define PLATFORM_NORETURN __attribute__((noreturn))
#elif defined(_MSC_VER)
#define PLATFORM_NORETURN __declspec(noreturn)
#else
#define PLATFORM_NORETURN
#endif

// An opaque module handle (HINSTANCE on Windows).
typedef void* ModuleHandle;

// The parts of the platform's start-up information the start-up reads.
struct StartupInfo {
  unsigned long flags;  // bit 0 set: showWindow is valid
  unsigned short showWindow;
};

// Fills in the start-up information the process was created with.
void PlatformGetStartupInfo(StartupInfo* info);

// The handle of the program's own module.
ModuleHandle PlatformModuleHandle();

// The process command line, starting with the program's own name. Never null;
// it stays valid for the life of the process.
const WideChar* PlatformCommandLine();

// Shows a modal message box with a single OK button, no owner and no icon,
// and returns once the user has dismissed it. Returns false, having shown
// nothing to acknowledge, when no box could be put on screen (or the screen
// went away before the user dismissed it).
bool PlatformMessageBox(const WideChar* text, const WideChar* caption);

// fopen for a path written the device's way: rooted at a backslash, with
// backslashes between folders. Platforms with another layout map it first.
FILE* PlatformOpenFile(const char* devicePath, const char* mode);

// Memory for strings. PlatformAllocate returns null when none can be had.
void* PlatformAllocate(size_t bytes);
void PlatformFree(void* memory);

// Ends the process at once with the given exit code. Does not return.
PLATFORM_NORETURN void PlatformExitProcess(int exitCode);

#endif
