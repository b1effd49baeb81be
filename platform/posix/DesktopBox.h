// The message box on a Linux desktop.
#ifndef PELLORY_DESKTOP_BOX_H
#define PELLORY_DESKTOP_BOX_H

#include <string_view>

enum class DesktopBoxResult {
  kDismissed,    // shown, and the user dismissed it
  kUnavailable,  // no desktop box could be shown; nothing was put on screen
};

// Shows text in a modal dialog titled caption and waits until the user
// dismisses it. Tried only when a display is named.
DesktopBoxResult ShowDesktopBox(std::u16string_view text,
                                std::u16string_view caption);

// The module that shows the desktop box exports its ShowDesktopBox under this
// name.
#define PELLORY_DESKTOP_BOX_ENTRY PelloryShowDesktopBox
typedef DesktopBoxResult (*DesktopBoxEntry)(std::u16string_view text,
                                            std::u16string_view caption);

#endif
