#include "TextArea.h"

#include <algorithm>
#include <string>

#include "HostText.h"

namespace {

// Roughly the width of a native message box's text.
constexpr int kTextWidthChars = 60;
// Texts up to this many characters are measured, so that a short one gets a
// box as narrow and as low as itself, as a label would; longer ones take the
// full width, and the full height when their start does.
constexpr size_t kMeasuredLength = 2048;

std::string UserSelection(const ShownText& box) {
  GtkTextIter from;
  GtkTextIter to;
  if (!gtk_text_buffer_get_selection_bounds(box.buffer, &from, &to)) return "";
  return Utf8FromCodePoints(UserText(box.shown, gtk_text_iter_get_offset(&from),
                                     gtk_text_iter_get_offset(&to)));
}

// Copying gives the user's own text, without the characters added for the
// view.
void OnCopy(GtkTextView* view, gpointer data) {
  g_signal_stop_emission_by_name(view, "copy-clipboard");
  std::string text = UserSelection(*static_cast<ShownText*>(data));
  gtk_clipboard_set_text(
      gtk_widget_get_clipboard(GTK_WIDGET(view), GDK_SELECTION_CLIPBOARD),
      text.data(), static_cast<gint>(text.size()));
}

// The same for the primary selection, which the buffer would otherwise fill
// with the view's text.
void OnPrimaryRequested(GtkClipboard*, GtkSelectionData* data, guint,
                        gpointer box) {
  std::string text = UserSelection(*static_cast<ShownText*>(box));
  gtk_selection_data_set_text(data, text.data(),
                              static_cast<gint>(text.size()));
}

void OnSelectionMoved(GtkTextBuffer* buffer, const GtkTextIter*,
                      const GtkTextMark* mark, gpointer box) {
  if (mark != gtk_text_buffer_get_insert(buffer) &&
      mark != gtk_text_buffer_get_selection_bound(buffer)) {
    return;
  }
  if (!gtk_text_buffer_get_has_selection(buffer)) return;
  static const GtkTargetEntry kText[] = {
      {const_cast<gchar*>("UTF8_STRING"), 0, 0},
      {const_cast<gchar*>("text/plain;charset=utf-8"), 0, 0}};
  gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_PRIMARY), kText,
                              G_N_ELEMENTS(kText), OnPrimaryRequested, nullptr,
                              box);
}

void OnViewRealized(GtkWidget* view, gpointer box) {
  GtkTextBuffer* buffer = static_cast<ShownText*>(box)->buffer;
  gtk_text_buffer_remove_selection_clipboard(
      buffer, gtk_widget_get_clipboard(view, GDK_SELECTION_PRIMARY));
  g_signal_connect(buffer, "mark-set", G_CALLBACK(OnSelectionMoved), box);
}

gboolean ScrollToCursor(gpointer view) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(view),
                                     gtk_text_buffer_get_insert(buffer));
  return G_SOURCE_REMOVE;
}

// Ctrl+End in a text the view is still laying out scrolls by estimated
// heights and can stop short of the end; it is made good once the layout is
// done, since the view lays out at a higher priority than this idle call.
void OnCursorMoved(GtkTextView* view, GtkMovementStep step, gint, gboolean,
                   gpointer) {
  if (step == GTK_MOVEMENT_BUFFER_ENDS) {
    g_idle_add_full(G_PRIORITY_LOW, ScrollToCursor, view, nullptr);
  }
}

}  // namespace

GtkWidget* TextArea(std::u16string_view text, int maxWidth, int maxHeight,
                    ShownText* box) {
  GtkWidget* view = gtk_text_view_new();
  PangoFontMetrics* metrics = pango_context_get_metrics(
      gtk_widget_get_pango_context(view), nullptr, nullptr);
  // As GtkLabel counts its width in characters, so that text wraps where a
  // label of the same width would wrap it.
  int charWidth = std::max(
      {1, pango_font_metrics_get_approximate_char_width(metrics) / PANGO_SCALE,
       pango_font_metrics_get_approximate_digit_width(metrics) / PANGO_SCALE});
  int lineHeight = std::max(1, (pango_font_metrics_get_ascent(metrics) +
                                pango_font_metrics_get_descent(metrics)) /
                                   PANGO_SCALE);
  pango_font_metrics_unref(metrics);

  int width = std::min(kTextWidthChars * charWidth, maxWidth);
  // A run this long may not fit on a line even in wide letters.
  size_t longRun = static_cast<size_t>(std::max(1, width / charWidth * 2 / 3));
  box->shown = MakeDisplayText(CodePointsFromUtf16(text), longRun);
  std::string utf8 = Utf8FromCodePoints(box->shown.text);

  // The view learns its height only as it lays out, after the dialog is on
  // screen; the start of the text is measured here instead, so that the
  // dialog is mapped at its final size, centred.
  int height = maxHeight;
  bool fits = false;
  {
    size_t measured = std::min(box->shown.text.size(), kMeasuredLength);
    std::string start = Utf8FromCodePoints(
        std::u32string_view(box->shown.text).substr(0, measured));
    PangoLayout* layout = gtk_widget_create_pango_layout(view, start.c_str());
    int natural = 0;
    pango_layout_get_pixel_size(layout, &natural, nullptr);
    if (measured == box->shown.text.size()) {
      // One pixel more for the cursor the view keeps room for.
      width = std::min(width, natural + 1);
    }
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    int startHeight = 0;
    pango_layout_get_pixel_size(layout, nullptr, &startHeight);
    g_object_unref(layout);
    if (measured == box->shown.text.size() || startHeight > maxHeight) {
      height = std::min(startHeight, maxHeight);
    }
    fits = measured == box->shown.text.size() && startHeight <= maxHeight;
  }
  height = std::max(height, lineHeight);

  // The text goes in as plain text, never as markup: whatever the script
  // passes is shown exactly as typed.
  box->buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  gtk_text_buffer_set_text(box->buffer, utf8.data(),
                           static_cast<gint>(utf8.size()));
  gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
  gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(view), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
  gtk_widget_set_size_request(view, width, -1);
  g_signal_connect(view, "copy-clipboard", G_CALLBACK(OnCopy), box);
  g_signal_connect(view, "realize", G_CALLBACK(OnViewRealized), box);
  g_signal_connect_after(view, "move-cursor", G_CALLBACK(OnCursorMoved),
                         nullptr);

  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(
      css,
      "textview, textview text { background-color: transparent; color: "
      "inherit; }",
      -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(view),
                                 GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);

  // A scrolled window costs a noticeable part of the start-up, so text that
  // fits goes without.
  if (fits) {
    gtk_widget_set_size_request(view, width, height);
    return view;
  }
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller),
                                 GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_propagate_natural_height(
      GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller),
                                             height);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller),
                                             std::max(height, maxHeight));
  // A scroll bar of its own, beside the text rather than over it.
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroller),
                                            FALSE);
  gtk_container_add(GTK_CONTAINER(scroller), view);
  return scroller;
}
