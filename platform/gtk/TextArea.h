// The message's text in the desktop box: shown as typed, wrapped as a
// label would wrap it, scrolled when it is taller than the room it gets, and
// copied back as the user's own text.
#ifndef PELLORY_GTK_TEXT_AREA_H
#define PELLORY_GTK_TEXT_AREA_H

#include <gtk/gtk.h>

#include <string_view>

#include "DisplayText.h"

// The text as the view holds it, which copying maps back to the user's.
struct ShownText {
  DisplayText shown;
  GtkTextBuffer* buffer = nullptr;
};

// The text in a read-only view that lays out paragraph by paragraph, drawn
// on the dialog's own background like a label's, in a scrolled window no
// taller than maxHeight and no wider than maxWidth. box must outlive the
// view's handlers, which the clipboard may call after the dialog is gone.
GtkWidget* TextArea(std::u16string_view text, int maxWidth, int maxHeight,
                    ShownText* box);

#endif
