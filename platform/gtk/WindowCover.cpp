#include "WindowCover.h"

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

#ifdef GDK_WINDOWING_X11
namespace {

// The child of the root window that holds window: its frame under a
// reparenting window manager, else the window itself; 0 when it has none.
Window TopLevelOf(Display* display, Window window, Window* root) {
  for (;;) {
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, root, &parent, &children, &count)) {
      return 0;
    }
    if (children != nullptr) XFree(children);
    if (parent == *root) return window;
    window = parent;
  }
}

}  // namespace
#endif

bool IsWhollyCovered(GtkWidget* widget) {
#ifdef GDK_WINDOWING_X11
  GdkWindow* window = gtk_widget_get_window(widget);
  if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return false;
  Display* display = GDK_WINDOW_XDISPLAY(window);
  // Windows come and go meanwhile; one destroyed between the listing and
  // the look at it is no error of ours.
  GdkDisplay* gdkDisplay = gdk_window_get_display(window);
  gdk_x11_display_error_trap_push(gdkDisplay);
  Window root = 0;
  Window frame = TopLevelOf(display, GDK_WINDOW_XID(window), &root);
  if (frame == 0) {
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
    return false;
  }

  // What can be seen of the contents: their rectangle on the screen.
  cairo_rectangle_int_t contents = {0, 0, gdk_window_get_width(window),
                                    gdk_window_get_height(window)};
  gdk_window_get_origin(window, &contents.x, &contents.y);
  cairo_rectangle_int_t screenArea = {0, 0, 0, 0};
  XWindowAttributes rootAttributes;
  if (XGetWindowAttributes(display, root, &rootAttributes)) {
    screenArea.width = rootAttributes.width;
    screenArea.height = rootAttributes.height;
  }
  cairo_region_t* seen = cairo_region_create_rectangle(&contents);
  cairo_region_intersect_rectangle(seen, &screenArea);

  // The root's children come bottom to top: those after the frame lie
  // above it.
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count)) {
    bool above = false;
    for (unsigned i = 0; i < count && !cairo_region_is_empty(seen); ++i) {
      if (children[i] == frame) {
        above = true;
        continue;
      }
      XWindowAttributes attributes;
      if (!above || !XGetWindowAttributes(display, children[i], &attributes) ||
          attributes.map_state != IsViewable ||
          attributes.c_class != InputOutput) {
        continue;
      }
      cairo_rectangle_int_t cover = {
          attributes.x, attributes.y,
          attributes.width + 2 * attributes.border_width,
          attributes.height + 2 * attributes.border_width};
      cairo_region_subtract_rectangle(seen, &cover);
    }
    if (children != nullptr) XFree(children);
  }
  gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
  bool covered = cairo_region_is_empty(seen);
  cairo_region_destroy(seen);
  return covered;
#else
  (void)widget;
  return false;
#endif
}
