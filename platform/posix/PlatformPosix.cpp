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
  if (result == DesktopBoxResult::kDisplayLost) {
    // TRANSLATORS: One line on standard error, wrapped by the terminal.
    Say(Translate("pellory: the connection to the display was lost while the "
                  "message was shown; nothing was acknowledged"),
        {});
    return;
  }
  // TRANSLATORS: One line on standard error, wrapped by the terminal.
  Say(Translate("pellory: the message box was closed by another program; "
                "nothing was acknowledged"),
      {});
}

// Why neither box could be answered, as one whole sentence for each case
// (translators cannot join pieces into a sentence of their language); %s
// stands for why the desktop box could not be loaded. Where no terminal was
// found, the sentence names where the box looked, so that a person whose
// shell says it is on a terminal can see which of them the run was not given.
const char* WhyNothingWasAcknowledged(TerminalBoxResult result,
                                      bool notLoaded) {
  if (result == TerminalBoxResult::kBackground) {
    if (notLoaded) {
      return Translate(
          // TRANSLATORS: One line on standard error, wrapped by the terminal.
          // %s says why, in the system's words. "Job": a shell's job.
          "pellory: the desktop box could not be loaded (%s); the terminal "
          "belongs to another job, and this program runs orphaned in the "
          "background; nothing was acknowledged");
    }
    return Translate(
        // TRANSLATORS: One line on standard error, wrapped by the terminal.
        // "Job": a shell's job.
        "pellory: the terminal belongs to another job, and this program runs "
        "orphaned in the background; nothing was acknowledged");
  }
  if (result == TerminalBoxResult::kTerminalGone) {
    if (notLoaded) {
      return Translate(
          // TRANSLATORS: One line on standard error, wrapped by the terminal.
          // %s says why, in the system's words.
          "pellory: the desktop box could not be loaded (%s), and the "
          "terminal went away while the message was shown; nothing was "
          "acknowledged");
    }
    return Translate(
        // TRANSLATORS: One line on standard error, wrapped by the terminal.
        "pellory: the terminal went away while the message was shown; "
        "nothing was acknowledged");
  }
  if (notLoaded) {
    return Translate(
        // TRANSLATORS: One line on standard error, wrapped by the terminal.
        // %s says why, in the system's words. Keep /dev/tty as it is.
        "pellory: the desktop box could not be loaded (%s), and neither "
        "/dev/tty nor standard input and output are a terminal; nothing was "
        "acknowledged");
  }
  if (DisplayIsNamed()) {
    return Translate(
        // TRANSLATORS: One line on standard error, wrapped by the terminal.
        // Keep /dev/tty as it is.
        "pellory: the display could not be used, and neither /dev/tty nor "
        "standard input and output are a terminal; nothing was acknowledged");
  }
  return Translate(
      // TRANSLATORS: One line on standard error, wrapped by the terminal. Keep
      // DISPLAY, WAYLAND_DISPLAY and /dev/tty as they are: they name where the
      // program looked.
      "pellory: DISPLAY and WAYLAND_DISPLAY name no display, and neither "
      "/dev/tty nor standard input and output are a terminal; nothing was "
      "acknowledged");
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
  TerminalBoxResult result = ShowTerminalBox(text, caption);
  if (result == TerminalBoxResult::kDismissed) {
    // Said once the terminal box is gone, so that it stays readable.
    if (notLoaded) {
      // TRANSLATORS: One line on standard error, wrapped by the terminal,
      // after the box on the terminal was answered. %s says why, in the
      // system's words.
      Say(Translate("pellory: the desktop box could not be loaded (%s); the "
                    "message was shown on the terminal"),
          {problem});
    }
    return true;
  }
  if (result == TerminalBoxResult::kOutOfMemory) {
    PlatformExitProcess(KIT_ABORT_EXIT_CODE);
  }
  Say(WhyNothingWasAcknowledged(result, notLoaded), {problem});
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
