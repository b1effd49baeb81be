// The desktop dialog's side of the answer gate (AnswerGate.h): it tells the
// gate what GTK and the X server report, and carries out what the gate
// answers. A dialog can be ended by many paths (Enter, Space or a click on
// OK, its mnemonic, Escape, the window manager's close button and Alt+F4,
// another client's WM_DELETE_WINDOW, an assistive technology's action on
// the button), and guarding the input paths one by one leaves the others
// open. So every answer the dialog gives passes one check, at its response;
// before that, every GDK event the program receives passes here first, so
// each press is timed and judged once, as it happens:
//
// - Seen is the dialog's seen decision (Seen.h) over the facts Sight.h
//   gathers, what the screen shows among them, asked afresh at each press
//   and close, when OK is due to arm, after each painting while unseen,
//   and when the server tells of a change; for a few seconds more while
//   only the screen's picture lags behind. Idle, the dialog wakes for
//   nothing.
// - Keys are presses when the dialog has the focus; clicks and wheel turns
//   anywhere in it are presses of their own; key repeats, told by GTK's
//   detectable auto-repeat and the keys down when the focus came, never
//   answer.
// - Input another program sends (XSendEvent, which marks it) is another
//   program's; input through XTEST, as on-screen keyboards give it, is the
//   person's.
// - A close event is the person's when a key or button of any device went
//   down or up just before it (the window manager acts on such a press:
//   its close button, Alt+F4), as the server's raw device events tell;
//   otherwise another program asked for it (wmctrl -c, a session tool), and
//   the run ends with exit 1. Where the server has no raw events (Wayland),
//   it cannot be told, and the dialog stays up.
// - The OK button is insensitive while the gate would take no press, which
//   greys it and tells assistive technology; it takes the focus back when
//   it is available, unless the user has moved the focus on.
#ifndef PELLORY_GTK_DIALOG_GUARD_H
#define PELLORY_GTK_DIALOG_GUARD_H

#include <gtk/gtk.h>

// Guards dialog, which shows the message in text and whose button ok gives
// GTK_RESPONSE_OK. Call once, after ok is added and before the dialog is
// shown and run: the guard's response handler must come before
// gtk_dialog_run's own.
void GuardAnswers(GtkDialog* dialog, GtkWidget* text, GtkWidget* ok);

// Whether the dialog's run ended because another program closed it.
bool ClosedByAnotherProgram();

#endif
