// Whether the person at the screen can see the desktop box: what the box
// asks of its own window (mapped, focused) is not enough, since a window
// manager hides windows on other workspaces while they stay mapped, the
// server blanks the screen without a window, and a compositor keeps the
// server from telling a window it is obscured. So the answer is worked out
// from what the X server knows for certain, in server pixels whatever
// GTK's scale: the saver and the display's power, the window manager's
// state for the dialog, and the windows stacked above it.
#ifndef PELLORY_GTK_SIGHT_H
#define PELLORY_GTK_SIGHT_H

#include <gtk/gtk.h>

// The dialog and the two parts a person must be able to see of it.
struct SightParts {
  GtkWidget* dialog = nullptr;
  GtkWidget* text = nullptr;
  GtkWidget* ok = nullptr;
};

// Whether a person can see the dialog now, asked of the server afresh. All
// of these must hold:
// - GTK has it mapped, not minimised;
// - the screen saver is off and the display powered up (DPMS), where the
//   server has them;
// - the window manager neither hides it (_NET_WM_STATE_HIDDEN: another
//   workspace, show-desktop) nor shades it, and it is on the current
//   workspace; its window and every window holding it are mapped;
// - some of the text and some of OK are in view: on the screen, inside the
//   windows that hold the dialog (a shaded frame cuts it to its title bar),
//   and under no mapped window stacked above its top-level frame
//   (override-redirect ones included). Windows above count as their
//   rectangles, translucent or not, except one that takes no input at all
//   (an empty input shape: an overlay that clicks pass through).
// Where the display server tells none of this (Wayland), only the first.
bool IsSeen(const SightParts& parts);

// Calls changed from the main loop whenever the server tells of something
// that may change IsSeen: windows mapped, moved,
// restacked or reshaped, the window manager's state, the workspace, the
// screen saver. The display's power has no event: it is looked at when it
// may have gone down, and each second while it is down.
void WatchSight(const SightParts& parts, void (*changed)());

#endif
