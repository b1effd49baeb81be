// The message box on a Linux desktop: the interface the desktop module
// offers the host layer, which loads it only when a display is named.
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
  kClosedFromOutside,  // another program closed or destroyed the box
  kDisplayLost,        // the connection to the display was lost while it was up
};

// Where the module ends a run it cannot return from (the display's
// connection lost, the window destroyed under the toolkit): with
// kDisplayLost or kClosedFromOutside. It says so and ends the process.
typedef void (*DesktopBoxEnd)(DesktopBoxResult result);

// Room for the dynamic loader's reason when the module cannot be loaded.
constexpr size_t kLoadProblemSize = 512;

// Shows text in a modal dialog titled caption and waits until the user
// dismisses it. Tried only when a display is named. On kNotLoaded, problem
// holds the loader's reason, naming the module's path. end is called where
// the run cannot return.
DesktopBoxResult ShowDesktopBox(std::u16string_view text,
                                std::u16string_view caption, DesktopBoxEnd end,
                                char (&problem)[kLoadProblemSize]);

// The module that shows the desktop box exports this, under this name.
#define PELLORY_DESKTOP_BOX_ENTRY PelloryShowDesktopBox
typedef DesktopBoxResult (*DesktopBoxEntry)(std::u16string_view text,
                                            std::u16string_view caption,
                                            DesktopBoxEnd end);

#endif
