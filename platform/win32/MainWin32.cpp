#include "StartUp.h"

// The process starts here rather than in the C runtime's start-up code: the
// program reads its own command line, and the runtime's argument parsing and
// start-up tables would only add size. msvcrt.dll sets itself up when it is
// loaded, so its file streams work all the same.
extern "C" void WinMainCRTStartup() { StartUp(); }
