// Where the desktop box decides whether what would end it is the user's
// answer. A dialog can be ended by many paths (Enter, Space or a click on
// OK, its mnemonic, Escape, the window manager's close button and Alt+F4,
// another client's WM_DELETE_WINDOW, an assistive technology's action on
// the button), and guarding the input paths one by one leaves the others
// open. So every answer the dialog gives passes one check, at its response:
// it stands only when it comes from a press the arming rule (Arming.h)
// took. Before that, every GDK event the program receives passes here
// first, so each press is timed and judged once, as it happens:
//
// - Keys count once the dialog has been seen and focused for the arming
//   delay; clicks, the window manager's close and assistive technology once
//   it has been seen, focused or not (a click on OK of a dialog in plain
//   sight answers it, as a native one would). Seen is what a person at
//   the screen can see: some of the text and some of OK (Sight.h). It is
//   asked afresh at each press, and otherwise when the server tells of a
//   change; idle, the dialog wakes only when OK is due to change.
// - Key repeats never count: a key already down when the dialog got the
//   focus, or pressed again with no release between, is held.
// - Clicks and wheel turns anywhere in the dialog are presses, and space
//   the next press as keys do.
// - Input another program sends (XSendEvent, which marks it) is dropped
//   whole; input through XTEST, as on-screen keyboards give it, is real.
// - The OK button is insensitive while a press would not be taken, which
//   greys it and tells assistive technology; it takes the focus back when
//   it is armed, unless the user has moved the focus on.
#ifndef PELLORY_GTK_ANSWER_GATE_H
#define PELLORY_GTK_ANSWER_GATE_H

#include <gtk/gtk.h>

// Guards dialog, which shows the message in text and whose button ok gives
// GTK_RESPONSE_OK. Call once, after ok is added and before the dialog is
// shown and run: the gate's response handler must come before
// gtk_dialog_run's own.
void GuardAnswers(GtkDialog* dialog, GtkWidget* text, GtkWidget* ok);

#endif
