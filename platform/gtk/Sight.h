// The facts of whether the person at the screen can see the desktop box:
// what the box asks of its own window (mapped, focused) is not enough,
// since a window manager hides windows on other workspaces while they stay
// mapped, the server blanks the screen without a window, and a compositor
// keeps the server from telling a window it is obscured. So they are asked
// of the X server, in its pixels whatever GTK's scale: the saver and the
// display's power, the window manager's state for the dialog, and the
// windows stacked above it.
#ifndef PELLORY_GTK_SIGHT_H
#define PELLORY_GTK_SIGHT_H

#include <gtk/gtk.h>

// The dialog and the two parts a person must be able to see of it.
struct SightParts {
  GtkWidget* dialog = nullptr;
  GtkWidget* text = nullptr;
  GtkWidget* ok = nullptr;
};

// Whether a person can see the dialog now: the desktop's seen decision
// (Seen.h) over the facts asked afresh of GTK and the X server (of GTK
// alone where the server is not X11), what the screen shows where its text
// and OK lie read back from the server beside what the dialog drew there
// when it last painted. The windows stacked above it are remembered
// between looks while watched, and brought up to date by the server's
// events. pictureBehind: only what the screen shows keeps the dialog
// unseen, which no event tells of (a compositor's fade in, a window's
// opacity, a picture on its way over a slow link).
bool IsSeen(const SightParts& parts, bool* pictureBehind);

// Notes when GTK has first painted dialog and the display server has taken
// the painting, which IsSeen waits for, and calls painted then; keeps what
// each painting drew, and calls painted after each. Call before the dialog
// is shown.
void WatchFirstPainting(GtkWidget* dialog, void (*painted)());

// Calls changed from the main loop whenever the server tells of something
// that may change IsSeen: windows mapped, moved,
// restacked or reshaped, the window manager's state, the workspace, the
// screen saver. The display's power has no event: it is looked at when it
// may have gone down, and each second while it is down.
void WatchSight(const SightParts& parts, void (*changed)());

#endif
