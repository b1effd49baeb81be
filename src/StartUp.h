// From process start to the entry routine and back to process exit.
#ifndef PELLORY_START_UP_H
#define PELLORY_START_UP_H

#include "Platform.h"

// The show command used when the start-up information names none.
const int SHOW_DEFAULT = 10;

// Returns the argument text inside commandLine: what follows the program's
// own name (the first token, in which double quotes toggle whether blanks,
// tabs and carriage returns end it) and the blanks, tabs and carriage returns
// after it. Nothing is unquoted or split; the result may be the terminator.
const WideChar* ArgumentTextFromCommandLine(const WideChar* commandLine);

// The show command the process was started with: showWindow when bit 0 of
// flags says it is valid, SHOW_DEFAULT otherwise.
int ShowCommandFromStartupInfo(const StartupInfo& info);

// Runs the program: hands the argument text of the process command line to
// ShowAndAcknowledge and ends the process with its result. Does not return.
PLATFORM_NORETURN void StartUp();

#endif
