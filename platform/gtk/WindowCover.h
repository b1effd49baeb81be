// Whether other windows hide the desktop box. A window manager's stacking
// and a compositor's redirection both leave the X server's VisibilityNotify
// unreliable (a redirected window is never told it is obscured), so the
// answer is worked out from what the server knows for certain: the order in
// which top-level windows are stacked and where they lie.
#ifndef PELLORY_GTK_WINDOW_COVER_H
#define PELLORY_GTK_WINDOW_COVER_H

#include <gtk/gtk.h>

// Whether no pixel of window's contents can be seen: every part of it either
// off the screen or under a mapped window stacked above its top-level frame
// (override-redirect windows such as menus and notifications included).
// Windows are taken as their rectangles: a shaped or translucent window
// above counts as covering what its rectangle covers. Always false where the
// display server does not tell (Wayland).
bool IsWhollyCovered(GtkWidget* window);

#endif
