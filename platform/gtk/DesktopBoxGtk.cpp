// The desktop box through GTK 3: the only toolkit measured to get Unicode,
// right-to-left text, wrapping and accessibility right. Built as a module the
// program loads only when a display is named, so that runs on a terminal do
// not pay for loading GTK.
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <string>

#include "Arming.h"
#include "DesktopBox.h"
#include "DisplayText.h"
#include "HostText.h"

namespace {

// Roughly the width of a native message box's text.
constexpr int kTextWidthChars = 60;
// Text taller than this scrolls, so the OK button always stays on screen.
constexpr int kMaxTextHeight = 400;
// A message dialog's margins beside its text, and its gaps above and below
// the text, as GTK 3 lays one out.
constexpr int kMessageMargin = 30;
constexpr int kMessageGaps = 40;
// What a window manager's frame and title bar may add around the dialog.
constexpr int kFrameAllowance = 48;
// Texts up to this many characters are measured, so that a short one gets a
// box as narrow and as low as itself, as a label would; longer ones take the
// full width, and the full height when their start does.
constexpr size_t kMeasuredLength = 2048;

[[noreturn]] void DisplayLost() {
  fputs(
      "pellory: the connection to the display was lost while the message was "
      "shown; nothing was acknowledged\n",
      stderr);
  _exit(1);
}

[[noreturn]] void ClosedFromOutside() {
  fputs(
      "pellory: the message box was closed by another program; nothing was "
      "acknowledged\n",
      stderr);
  _exit(1);
}

#ifdef GDK_WINDOWING_X11
int OnXConnectionLost(Display*) { DisplayLost(); }
#endif

// On Wayland GDK reports a lost connection as a message of its own and then
// ends the process itself; the user gets this program's line instead. The
// same for a window another program destroyed, which GDK reports before a
// string of criticals.
GLogWriterOutput OnToolkitLog(GLogLevelFlags level, const GLogField* fields,
                              gsize count, gpointer) {
  const char* domain = "";
  const char* message = "";
  for (gsize i = 0; i < count; ++i) {
    if (strcmp(fields[i].key, "GLIB_DOMAIN") == 0) {
      domain = static_cast<const char*>(fields[i].value);
    } else if (strcmp(fields[i].key, "MESSAGE") == 0) {
      message = static_cast<const char*>(fields[i].value);
    }
  }
  if ((level & G_LOG_LEVEL_MESSAGE) != 0 && strcmp(domain, "Gdk") == 0 &&
      (strstr(message, "display") != nullptr ||
       strstr(message, "compositor") != nullptr)) {
    DisplayLost();
  }
  if ((level & G_LOG_LEVEL_WARNING) != 0 && strcmp(domain, "Gdk") == 0 &&
      strstr(message, "unexpectedly destroyed") != nullptr) {
    ClosedFromOutside();
  }
  return g_log_writer_default(level, fields, count, nullptr);
}

// The part of the screen a window may take, on the monitor the dialog will
// be centred on.
GdkRectangle WorkArea() {
  GdkRectangle area = {0, 0, 1024, 768};
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

struct Box {
  DisplayText shown;
  GtkTextBuffer* buffer = nullptr;
};

std::string UserSelection(const Box& box) {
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
  std::string text = UserSelection(*static_cast<Box*>(data));
  gtk_clipboard_set_text(
      gtk_widget_get_clipboard(GTK_WIDGET(view), GDK_SELECTION_CLIPBOARD),
      text.data(), static_cast<gint>(text.size()));
}

// The same for the primary selection, which the buffer would otherwise fill
// with the view's text.
void OnPrimaryRequested(GtkClipboard*, GtkSelectionData* data, guint,
                        gpointer box) {
  std::string text = UserSelection(*static_cast<Box*>(box));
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
  GtkTextBuffer* buffer = static_cast<Box*>(box)->buffer;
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

// The text in a read-only view that lays out paragraph by paragraph, drawn on
// the dialog's own background like a label's, in a scrolled window no taller
// than maxHeight.
GtkWidget* TextArea(std::u16string_view text, int maxWidth, int maxHeight,
                    Box* box) {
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

// Whether the dialog can take an answer now: it arms, by the rule every box
// follows, each time it is on screen, focused and not fully covered, and
// keys and clicks before that go nowhere.
struct Guard {
  Arming arming;
  bool focused = false;
  bool mapped = false;
  bool uncovered = true;
  // The last press was taken as an answer: the close that Escape turns
  // into is then the user's.
  bool answering = false;
  // Keys down now, as the dialog last learned: from the server when it got
  // the focus, then from its key events. GTK turns on detectable
  // auto-repeat, so a press of a key already down is a repeat, however
  // long the keyboard waited before repeating.
  unsigned char down[32] = {};
};

unsigned long NowMs() {
  return static_cast<unsigned long>(g_get_monotonic_time() / 1000);
}

void Update(Guard* guard) {
  if (!guard->focused || !guard->mapped || !guard->uncovered) {
    guard->arming.Hidden();
  } else if (!guard->arming.IsShown()) {
    guard->arming.Shown(NowMs());
  }
}

// The keys that press OK or close the dialog: Enter and Space on OK,
// Escape, and Alt with OK's mnemonic.
bool CanAnswer(const GdkEventKey& event) {
  switch (event.keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
    case GDK_KEY_Escape:
      return true;
    default:
      return (event.state & GDK_MOD1_MASK) != 0;
  }
}

gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  Guard* guard = static_cast<Guard*>(data);
  guint16 keycode = event->hardware_keycode;
  bool tracked = keycode < 256;
  unsigned char& down = guard->down[tracked ? keycode / 8 : 0];
  unsigned char bit =
      tracked ? static_cast<unsigned char>(1u << (keycode % 8)) : 0;
  if (event->type == GDK_KEY_RELEASE) {
    down &= static_cast<unsigned char>(~bit);
    return FALSE;
  }
  if (event->is_modifier) return FALSE;
  bool repeat = (down & bit) != 0;
  down |= bit;
  guard->answering = guard->arming.Press(NowMs(), repeat);
  // Every press holds off an answer, but only the keys that can answer are
  // dropped: moving the focus, selecting and copying the text keep working.
  return guard->answering || !CanAnswer(*event) ? FALSE : TRUE;
}

// A click on OK counts only when pressed once the dialog has armed; a press
// dropped here never makes the release a click.
gboolean OnButtonPress(GtkWidget*, GdkEventButton*, gpointer data) {
  Guard* guard = static_cast<Guard*>(data);
  guard->answering = guard->arming.Press(NowMs());
  return guard->answering ? FALSE : TRUE;
}

// The window manager's close (and Escape, which GTK turns into one).
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  Guard* guard = static_cast<Guard*>(data);
  return guard->answering || guard->arming.IsArmed(NowMs()) ? FALSE : TRUE;
}

gboolean OnFocus(GtkWidget* dialog, GdkEventFocus* event, gpointer data) {
  Guard* guard = static_cast<Guard*>(data);
  guard->focused = event->in != 0;
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gtk_widget_get_display(dialog);
  if (guard->focused && GDK_IS_X11_DISPLAY(display)) {
    char keys[32];
    XQueryKeymap(GDK_DISPLAY_XDISPLAY(display), keys);
    memcpy(guard->down, keys, sizeof keys);
  }
#else
  (void)dialog;
#endif
  Update(guard);
  return FALSE;
}

gboolean OnMapChange(GtkWidget*, GdkEvent* event, gpointer data) {
  Guard* guard = static_cast<Guard*>(data);
  if (event->type == GDK_WINDOW_STATE) {
    guard->mapped =
        (event->window_state.new_window_state &
         (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) == 0;
  } else {
    guard->mapped = event->type == GDK_MAP;
  }
  Update(guard);
  return FALSE;
}

gboolean OnVisibility(GtkWidget*, GdkEventVisibility* event, gpointer data) {
  Guard* guard = static_cast<Guard*>(data);
  guard->uncovered = event->state != GDK_VISIBILITY_FULLY_OBSCURED;
  Update(guard);
  return FALSE;
}

void GuardAnswers(GtkWidget* dialog, GtkWidget* ok, Guard* guard) {
  gtk_widget_add_events(dialog, GDK_VISIBILITY_NOTIFY_MASK |
                                    GDK_STRUCTURE_MASK | GDK_FOCUS_CHANGE_MASK);
  g_signal_connect(dialog, "key-press-event", G_CALLBACK(OnKey), guard);
  g_signal_connect(dialog, "key-release-event", G_CALLBACK(OnKey), guard);
  g_signal_connect(ok, "button-press-event", G_CALLBACK(OnButtonPress), guard);
  g_signal_connect(dialog, "delete-event", G_CALLBACK(OnDelete), guard);
  g_signal_connect(dialog, "focus-in-event", G_CALLBACK(OnFocus), guard);
  g_signal_connect(dialog, "focus-out-event", G_CALLBACK(OnFocus), guard);
  g_signal_connect(dialog, "map-event", G_CALLBACK(OnMapChange), guard);
  g_signal_connect(dialog, "unmap-event", G_CALLBACK(OnMapChange), guard);
  g_signal_connect(dialog, "window-state-event", G_CALLBACK(OnMapChange),
                   guard);
  g_signal_connect(dialog, "visibility-notify-event", G_CALLBACK(OnVisibility),
                   guard);
}

// The width a window manager's title bar needs to show the caption in full
// beside its buttons, as Windows' own message box widens itself to its
// caption.
int CaptionWidth(GtkWidget* dialog, const char* caption) {
  PangoLayout* layout = gtk_widget_create_pango_layout(dialog, caption);
  int width = 0;
  pango_layout_get_pixel_size(layout, &width, nullptr);
  g_object_unref(layout);
  // Room for a bold title face, and for three buttons and the frame; in
  // the window manager's pixels, which GDK_SCALE does not scale.
  constexpr int kTitleBarButtons = 3 * 32 + 48;
  return (width * 6 / 5 + kTitleBarButtons) /
         std::max(1, gtk_widget_get_scale_factor(dialog));
}

}  // namespace

DesktopBoxResult ShowBox(std::u16string_view text,
                         std::u16string_view caption) {
  // The same name, window class and Wayland application id whatever name
  // the program was started by, so window manager rules keep matching.
  g_set_prgname("pellory");
  if (!gtk_init_check(nullptr, nullptr)) return DesktopBoxResult::kUnavailable;
  g_log_set_writer_func(OnToolkitLog, nullptr, nullptr);
#ifdef GDK_WINDOWING_X11
  // Xlib calls this when the X server goes away, and ends the process after.
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    XSetIOErrorHandler(OnXConnectionLost);
  }
#endif

  // The theme's own message dialog, so that margins, the gap above the
  // button and the button row are a native message box's in any theme; its
  // labels make way for the text view.
  GtkWidget* dialog = gtk_message_dialog_new(
      nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, nullptr);
  GtkWidget* messages =
      gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  GList* labels = gtk_container_get_children(GTK_CONTAINER(messages));
  for (GList* label = labels; label != nullptr; label = label->next) {
    gtk_widget_hide(GTK_WIDGET(label->data));
    gtk_widget_set_no_show_all(GTK_WIDGET(label->data), TRUE);
  }
  g_list_free(labels);
  std::string title = Utf8FromCodePoints(CodePointsFromUtf16(caption));
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  // A box that blocks a script must be seen: above other windows.
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);

  // The label in the user's language, from GTK's own translations.
  GtkWidget* ok = gtk_dialog_add_button(
      GTK_DIALOG(dialog), g_dgettext("gtk30", "_OK"), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  int buttonHeight = 0;
  gtk_widget_get_preferred_height(ok, nullptr, &buttonHeight);

  GdkRectangle area = WorkArea();
  // Outlives the dialog's handlers, which the clipboard may call late.
  static Box box;
  gtk_box_pack_start(
      GTK_BOX(messages),
      TextArea(text, area.width - 2 * kMessageMargin - kFrameAllowance,
               std::min(kMaxTextHeight, area.height - buttonHeight -
                                            kMessageGaps - kFrameAllowance),
               &box),
      TRUE, TRUE, 0);
  gtk_widget_set_size_request(dialog, CaptionWidth(dialog, title.c_str()), -1);
  static Guard guard;
  GuardAnswers(dialog, ok, &guard);
  gtk_widget_show_all(dialog);
  // Enter and Space belong to the OK button.
  gtk_widget_grab_focus(ok);

  // The user's answers: OK (Enter, Space, a click) and the window manager's
  // close (Escape too). Any other end, the window destroyed by another
  // program above all, is nobody's answer.
  gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  if (response != GTK_RESPONSE_OK && response != GTK_RESPONSE_DELETE_EVENT) {
    ClosedFromOutside();
  }
  // Hidden at once, and flushed so it is gone from the screen before the
  // program goes on.
  gtk_widget_hide(dialog);
  gdk_display_flush(gdk_display_get_default());
  return DesktopBoxResult::kDismissed;
}

extern "C" DesktopBoxResult PELLORY_DESKTOP_BOX_ENTRY(
    std::u16string_view text, std::u16string_view caption) {
  try {
    return ShowBox(text, caption);
  } catch (const std::bad_alloc&) {
    // As the terminal box does; GLib's own allocations abort instead.
    return DesktopBoxResult::kOutOfMemory;
  }
}
