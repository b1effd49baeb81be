// The desktop box through GTK 3: the only toolkit measured to get Unicode,
// right-to-left text, wrapping and accessibility right. Built as a module the
// program loads only when a display is named, so that runs on a terminal do
// not pay for loading GTK.
#include <gtk/gtk.h>

#include <string>

#include "DesktopBox.h"
#include "HostText.h"

namespace {

// Roughly the width of a native message box's text.
constexpr int kTextWidthChars = 60;
// Text taller than this scrolls, so the OK button always stays on screen.
constexpr int kMaxTextHeight = 400;

std::string Utf8(std::u16string_view text) {
  return Utf8FromCodePoints(CodePointsFromUtf16(text));
}

// The label itself when it fits kMaxTextHeight, else the label in a
// scrolled window of that height. A scrolled window costs a noticeable part
// of the start-up, so short texts go without.
GtkWidget* FitOnScreen(GtkWidget* label) {
  int width = 0;
  int height = 0;
  gtk_widget_show(label);  // hidden widgets measure as empty
  gtk_widget_get_preferred_width(label, nullptr, &width);
  gtk_widget_get_preferred_height_for_width(label, width, nullptr, &height);
  if (height <= kMaxTextHeight) return label;

  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller),
                                 GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  // Without these the scroller takes the label's minimum size, one word wide.
  gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(scroller),
                                                  TRUE);
  gtk_scrolled_window_set_propagate_natural_height(
      GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller),
                                             kMaxTextHeight);
  // A scroll bar of its own, beside the text rather than over it.
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroller),
                                            FALSE);
  gtk_container_add(GTK_CONTAINER(scroller), label);
  return scroller;
}

}  // namespace

extern "C" DesktopBoxResult PELLORY_DESKTOP_BOX_ENTRY(
    std::u16string_view text, std::u16string_view caption) {
  if (!gtk_init_check(nullptr, nullptr)) return DesktopBoxResult::kUnavailable;

  GtkWidget* dialog = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(dialog), Utf8(caption).c_str());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(dialog), GDK_WINDOW_TYPE_HINT_DIALOG);

  // The text goes in as plain text, never as markup: whatever the script
  // passes is shown exactly as typed.
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_text(GTK_LABEL(label), Utf8(text).c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  // Breaks inside a token too long for a line instead of running off screen.
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  // ... without adding a hyphen the text does not hold, which would mislead
  // in paths and codes.
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
  gtk_label_set_attributes(GTK_LABEL(label), attributes);
  pango_attr_list_unref(attributes);
  gtk_label_set_max_width_chars(GTK_LABEL(label), kTextWidthChars);
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_label_set_yalign(GTK_LABEL(label), 0.0f);

  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(content), 12);
  gtk_box_pack_start(GTK_BOX(content), FitOnScreen(label), TRUE, TRUE, 0);

  GtkWidget* ok =
      gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_widget_show_all(dialog);
  // A selectable label would take the focus and select its text; Enter and
  // Space belong to the OK button.
  gtk_widget_grab_focus(ok);

  // Any response counts as dismissal: OK, Enter, Space, Escape or the
  // window manager's close.
  gtk_dialog_run(GTK_DIALOG(dialog));
  // Hidden at once, and flushed so it is gone from the screen before the
  // program goes on.
  gtk_widget_hide(dialog);
  gdk_display_flush(gdk_display_get_default());
  return DesktopBoxResult::kDismissed;
}
