// The platform layer of the Linux host build.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <new>
#include <string>

#include "CString.h"
#include "DesktopBox.h"
#include "HostText.h"
#include "Platform.h"
#include "PosixPlatform.h"
#include "TerminalBox.h"

#ifndef PELLORY_RETURN_FILE_ROOT
#define PELLORY_RETURN_FILE_ROOT ""
#endif

namespace {

std::u16string g_commandLine = u"\"pellory\"";

bool DisplayIsNamed() {
  const char* x11 = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') ||
         (wayland != nullptr && *wayland != '\0');
}

}  // namespace

void PosixSetArguments(int argc, const char* const* argv) {
  try {
    g_commandLine = CommandLineFromArguments(argc, argv);
  } catch (const std::bad_alloc&) {
    PlatformExitProcess(KIT_ABORT_EXIT_CODE);
  }
}

void PlatformGetStartupInfo(StartupInfo* info) {
  info->flags = 0;
  info->showWindow = 0;
}

// The host has no module handles; the entry routine does not use one.
ModuleHandle PlatformModuleHandle() { return nullptr; }

const WideChar* PlatformCommandLine() { return g_commandLine.c_str(); }

bool PlatformMessageBox(const WideChar* text, const WideChar* caption) {
  char problem[kLoadProblemSize] = "";
  bool notLoaded = false;
  if (DisplayIsNamed()) {
    switch (ShowDesktopBox(text, caption, problem)) {
      case DesktopBoxResult::kDismissed:
        return true;
      case DesktopBoxResult::kNotLoaded:
        notLoaded = true;
        break;
      case DesktopBoxResult::kUnavailable:
        break;
      case DesktopBoxResult::kOutOfMemory:
        PlatformExitProcess(KIT_ABORT_EXIT_CODE);
    }
  }
  const char* why = nullptr;
  switch (ShowTerminalBox(text, caption)) {
    case TerminalBoxResult::kDismissed:
      // Said once the terminal box is gone, so that it stays readable.
      if (notLoaded) {
        fprintf(stderr,
                "pellory: the desktop box could not be loaded (%s); the "
                "message was shown on the terminal\n",
                problem);
      }
      return true;
    case TerminalBoxResult::kNoTerminal:
      why = notLoaded ? "there is no terminal"
            : DisplayIsNamed()
                ? "the display could not be used and there is no terminal"
                : "no display is named and there is no terminal";
      break;
    case TerminalBoxResult::kBackground:
      why =
          "the terminal belongs to another job, and this one runs "
          "orphaned in the background";
      break;
    case TerminalBoxResult::kTerminalGone:
      why = "the terminal went away before the message was acknowledged";
      break;
    case TerminalBoxResult::kOutOfMemory:
      PlatformExitProcess(KIT_ABORT_EXIT_CODE);
  }
  if (notLoaded) {
    fprintf(stderr,
            "pellory: the desktop box could not be loaded (%s), and %s; "
            "nothing was acknowledged\n",
            problem, why);
  } else {
    fprintf(stderr, "pellory: %s; nothing was acknowledged\n", why);
  }
  return false;
}

FILE* PlatformOpenFile(const char* devicePath, const char* mode) {
  return fopen(
      HostPathFromDevicePath(PELLORY_RETURN_FILE_ROOT, devicePath).c_str(),
      mode);
}

void* PlatformAllocate(size_t bytes) { return malloc(bytes); }

void PlatformFree(void* memory) { free(memory); }

void PlatformExitProcess(int exitCode) {
  // At once, as on Windows: the file is closed by now, and the toolkit's
  // exit handlers would only delay the script that waits for this process.
  fflush(nullptr);
  _exit(exitCode);
}
