// What the host's entry file hands to the host platform layer.
#ifndef PELLORY_POSIX_PLATFORM_H
#define PELLORY_POSIX_PLATFORM_H

// Forms the process command line from the argument vector the host started
// the program with. Call once, before StartUp.
void PosixSetArguments(int argc, const char* const* argv);

#endif
