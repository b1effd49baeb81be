// The desktop box through GTK 3: the only toolkit measured to get Unicode,
// right-to-left text, wrapping and accessibility right. Built as a module the
// program loads only when a display is named, so that runs on a terminal do
// not pay for loading GTK.
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <string>

#include "DesktopBox.h"
#include "DialogGuard.h"
#include "HostText.h"
#include "TextArea.h"

namespace {

// Text taller than this scrolls, so the OK button always stays on screen.
constexpr int kMaxTextHeight = 400;
// A message dialog's margins beside its text, and its gaps above and below
// the text, as GTK 3 lays one out.
constexpr int kMessageMargin = 30;
constexpr int kMessageGaps = 40;
// What a window manager's frame and title bar may add around the dialog.
constexpr int kFrameAllowance = 48;

// The program's own end for a run the toolkit cannot return from.
DesktopBoxEnd g_end = nullptr;

[[noreturn]] void End(DesktopBoxResult result) {
  g_end(result);
  abort();  // the program's end does not return
}

[[noreturn]] void DisplayLost() { End(DesktopBoxResult::kDisplayLost); }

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
    End(DesktopBoxResult::kClosedFromOutside);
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

DesktopBoxResult ShowBox(std::u16string_view text, std::u16string_view caption,
                         DesktopBoxEnd end) {
  g_end = end;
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
  // A box that blocks a script must be seen, above other windows, and
  // found again in the task list and the window switcher when it is lost
  // behind them, which a message dialog is left out of by default.
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(dialog), FALSE);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(dialog), FALSE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);

  // The label in the user's language, from GTK's own translations.
  GtkWidget* ok = gtk_dialog_add_button(
      GTK_DIALOG(dialog), g_dgettext("gtk30", "_OK"), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  int buttonHeight = 0;
  gtk_widget_get_preferred_height(ok, nullptr, &buttonHeight);

  GdkRectangle area = WorkArea();
  // Outlives the dialog's handlers, which the clipboard may call late.
  static ShownText box;
  GtkWidget* shown =
      TextArea(text, area.width - 2 * kMessageMargin - kFrameAllowance,
               std::min(kMaxTextHeight, area.height - buttonHeight -
                                            kMessageGaps - kFrameAllowance),
               &box);
  gtk_box_pack_start(GTK_BOX(messages), shown, TRUE, TRUE, 0);
  gtk_widget_set_size_request(dialog, CaptionWidth(dialog, title.c_str()), -1);
  GuardAnswers(GTK_DIALOG(dialog), shown, ok);
  gtk_widget_show_all(dialog);
  // Enter and Space belong to the OK button.
  gtk_widget_grab_focus(ok);

  // The user's answers, as the gate lets them through: OK and the close.
  // Any other end, the window destroyed by another program above all, is
  // nobody's answer.
  gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  if ((response != GTK_RESPONSE_OK && response != GTK_RESPONSE_DELETE_EVENT) ||
      ClosedByAnotherProgram()) {
    return DesktopBoxResult::kClosedFromOutside;
  }
  // Hidden at once, and flushed so it is gone from the screen before the
  // program goes on.
  gtk_widget_hide(dialog);
  gdk_display_flush(gdk_display_get_default());
  return DesktopBoxResult::kDismissed;
}

extern "C" DesktopBoxResult PELLORY_DESKTOP_BOX_ENTRY(
    std::u16string_view text, std::u16string_view caption, DesktopBoxEnd end) {
  try {
    return ShowBox(text, caption, end);
  } catch (const std::bad_alloc&) {
    // As the terminal box does; GLib's own allocations abort instead.
    return DesktopBoxResult::kOutOfMemory;
  }
}
