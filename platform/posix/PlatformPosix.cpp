// The platform layer of the Linux host build.
#include <errno.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <initializer_list>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CString.h"
#include "DesktopBox.h"
#include "HostText.h"
#include "Messages.h"
#include "Platform.h"
#include "PosixPlatform.h"
#include "TerminalBox.h"
#include "TerminalCharset.h"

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

// The home folder of the user running the program, from the password
// database: HOME may name another user's folder (sudo keeps it) or whatever
// a caller set, and an answer written there would read as someone else's.
std::string HomeFolder() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry = {};
  struct passwd* found = nullptr;
  while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) ==
         ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  return found != nullptr && found->pw_dir != nullptr ? found->pw_dir : "";
}

// Writes a line on standard error in the user's character set: format with
// each %s replaced by the next of values, in turn. Nothing else in format
// is read, so a translation can never make it read what is not there.
void Say(std::string_view format, std::initializer_list<const char*> values) {
  try {
    std::string line;
    const char* const* value = values.begin();
    for (size_t i = 0; i < format.size(); ++i) {
      if (format.substr(i, 2) == "%s" && value != values.end()) {
        line += *value++;
        ++i;
      } else {
        line += format[i];
      }
    }
    line += '\n';
    std::string bytes = TerminalCharset::FromEnvironment().Encode(
        CodePointsFromUtf16(Utf16FromUtf8(line)));
    fputs(bytes.c_str(), stderr);
  } catch (const std::bad_alloc&) {
    PlatformExitProcess(KIT_ABORT_EXIT_CODE);
  }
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

namespace {

// Why the desktop box ended with nothing acknowledged, in one line.
void SayWhyTheDesktopBoxEnded(DesktopBoxResult result) {
  Say(result == DesktopBoxResult::kDisplayLost
          ? Translate("pellory: the connection to the display was lost while "
                      "the message was shown; nothing was acknowledged")
          : Translate("pellory: the message box was closed by another "
                      "program; nothing was acknowledged"),
      {});
}

// Where the desktop box cannot return.
void EndDesktopBox(DesktopBoxResult result) {
  SayWhyTheDesktopBoxEnded(result);
  PlatformExitProcess(EXIT_NO_BOX);
}

}  // namespace

bool PlatformMessageBox(const WideChar* text, const WideChar* caption) {
  char problem[kLoadProblemSize] = "";
  bool notLoaded = false;
  if (DisplayIsNamed()) {
    DesktopBoxResult result =
        ShowDesktopBox(text, caption, EndDesktopBox, problem);
    switch (result) {
      case DesktopBoxResult::kDismissed:
        return true;
      case DesktopBoxResult::kClosedFromOutside:
      case DesktopBoxResult::kDisplayLost:
        SayWhyTheDesktopBoxEnded(result);
        return false;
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
        Say(Translate("pellory: the desktop box could not be loaded (%s); the "
                      "message was shown on the terminal"),
            {problem});
      }
      return true;
    case TerminalBoxResult::kNoTerminal:
      why = notLoaded ? Translate("there is no terminal")
            : DisplayIsNamed()
                ? Translate(
                      "the display could not be used and there is no terminal")
                : Translate("no display is named and there is no terminal");
      break;
    case TerminalBoxResult::kBackground:
      why = Translate(
          "the terminal belongs to another job, and this one runs orphaned in "
          "the background");
      break;
    case TerminalBoxResult::kTerminalGone:
      why = Translate(
          "the terminal went away before the message was acknowledged");
      break;
    case TerminalBoxResult::kOutOfMemory:
      PlatformExitProcess(KIT_ABORT_EXIT_CODE);
  }
  if (notLoaded) {
    Say(Translate("pellory: the desktop box could not be loaded (%s), and %s; "
                  "nothing was acknowledged"),
        {problem, why});
  } else {
    Say(Translate("pellory: %s; nothing was acknowledged"), {why});
  }
  return false;
}

FILE* PlatformOpenFile(const char* devicePath, const char* mode) {
  std::string_view configured = PELLORY_RETURN_FILE_ROOT;
  std::optional<std::string> root = RootFolder(
      configured, configured.rfind('~', 0) == 0 ? HomeFolder() : std::string());
  if (!root) return nullptr;
  return fopen(HostPathFromDevicePath(*root, devicePath).c_str(), mode);
}

void* PlatformAllocate(size_t bytes) { return malloc(bytes); }

void PlatformFree(void* memory) { free(memory); }

void PlatformExitProcess(int exitCode) {
  // At once, as on Windows: the file is closed by now, and the toolkit's
  // exit handlers would only delay the script that waits for this process.
  fflush(nullptr);
  _exit(exitCode);
}
