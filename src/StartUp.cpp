/*
 * Turns the process's command line and start-up information into the arguments of
 * ShowAndAcknowledge, then ends the process with the exit code that returns.
 */
#include "StartUp.h"

#include "ShowAndAcknowledge.h"

namespace {

bool IsSeparator(WideChar c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

const WideChar* ArgumentTextFromCommandLine(const WideChar* commandLine) {
  const WideChar* p = commandLine;
  bool insideQuotes = false;
  // For "a b" hi the quoted blank is passed over and the result is hi; an unclosed quote runs to
  // the terminator, giving an empty text.
  for (; *p != 0; ++p) {
    if (*p == '"') {
      insideQuotes = !insideQuotes;
    } else if (!insideQuotes && IsSeparator(*p)) {
      break;
    }
  }
  while (IsSeparator(*p)) ++p;
  return p;
}

int ShowCommandFromStartupInfo(const StartupInfo& info) {
  return (info.flags & 1) != 0 ? info.showWindow : SHOW_DEFAULT;
}

void StartUp() {
  StartupInfo info;
  PlatformGetStartupInfo(&info);
  int showCommand = ShowCommandFromStartupInfo(info);
  ModuleHandle instance = PlatformModuleHandle();
  const WideChar* argumentText =
      ArgumentTextFromCommandLine(PlatformCommandLine());
  PlatformExitProcess(
      ShowAndAcknowledge(instance, NULL, argumentText, showCommand));
}
