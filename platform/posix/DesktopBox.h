// The message box on a Linux desktop.
#ifndef PELLORY_DESKTOP_BOX_H
#define PELLORY_DESKTOP_BOX_H

#include <stddef.h>

#include <string_view>

enum class DesktopBoxResult {
  kDismissed,    // shown, and the user dismissed it
  kUnavailable,  // no display could be opened, or the build has no desktop
                 // box; nothing was put on screen
  kNotLoaded,    // the module that shows it could not be loaded
  kOutOfMemory,  // memory ran out in the module's own code
};

// Room for the dynamic loader's reason when the module cannot be loaded.
constexpr size_t kLoadProblemSize = 512;

// Shows text in a modal dialog titled caption and waits until the user
// dismisses it. Tried only when a display is named. On kNotLoaded, problem
// holds the loader's reason, naming the module's path.
DesktopBoxResult ShowDesktopBox(std::u16string_view text,
                                std::u16string_view caption,
                                char (&problem)[kLoadProblemSize]);

// The module that shows the desktop box exports this, under this name. When
// the display connection is lost while the box is open, or another program
// closes it, it says so on standard error and ends the process with exit
// code 1.
#define PELLORY_DESKTOP_BOX_ENTRY PelloryShowDesktopBox
typedef DesktopBoxResult (*DesktopBoxEntry)(std::u16string_view text,
                                            std::u16string_view caption);

#endif
