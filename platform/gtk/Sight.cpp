#include "Sight.h"

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include <unordered_map>
#endif

namespace {

bool MappedByGtk(GtkWidget* dialog) {
  GdkWindow* window = gtk_widget_get_window(dialog);
  return window != nullptr && gtk_widget_get_mapped(dialog) &&
         (gdk_window_get_state(window) &
          (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) == 0;
}

#ifdef GDK_WINDOWING_X11

Atom AtomNamed(Display* display, const char* name) {
  return gdk_x11_get_xatom_by_name_for_display(
      gdk_x11_lookup_xdisplay(display), name);
}

// The display's DPMS power level; false where the server has no DPMS or
// it is turned off, and the display never powers down by itself.
bool PowerLevel(Display* display, CARD16* level) {
  int event = 0, error = 0;
  BOOL enabled = False;
  return DPMSQueryExtension(display, &event, &error) && DPMSCapable(display) &&
         DPMSInfo(display, level, &enabled) && enabled;
}

bool PoweredDown(Display* display) {
  CARD16 level = DPMSModeOn;
  return PowerLevel(display, &level) && level != DPMSModeOn;
}

bool SaverOn(Display* display, Window root) {
  int event = 0, error = 0;
  XScreenSaverInfo info = {};
  return XScreenSaverQueryExtension(display, &event, &error) &&
         XScreenSaverQueryInfo(display, root, &info) &&
         info.state == ScreenSaverOn;
}

// The 32-bit items of a window's property; count 0 when it has none.
class Property {
 public:
  Property(Display* display, Window window, const char* name, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long after = 0;
    if (XGetWindowProperty(display, window, AtomNamed(display, name), 0, 64,
                           False, type, &actualType, &format, &count_, &after,
                           &data_) != Success ||
        actualType != type || format != 32) {
      count_ = 0;
    }
  }
  ~Property() {
    if (data_ != nullptr) XFree(data_);
  }
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;
  unsigned long count() const { return count_; }
  // Xlib hands 32-bit items over as longs; only their low 32 bits count.
  unsigned long operator[](unsigned long i) const {
    return reinterpret_cast<const unsigned long*>(data_)[i] & 0xFFFFFFFFul;
  }

 private:
  unsigned char* data_ = nullptr;
  unsigned long count_ = 0;
};

// The window manager keeps it out of sight while it stays mapped: hidden
// (another workspace, show-desktop, minimised), shaded, or placed on a
// workspace other than the current one.
bool HiddenByWindowManager(Display* display, Window root, Window client) {
  Property states(display, client, "_NET_WM_STATE", XA_ATOM);
  Atom hidden = AtomNamed(display, "_NET_WM_STATE_HIDDEN");
  Atom shaded = AtomNamed(display, "_NET_WM_STATE_SHADED");
  for (unsigned long i = 0; i < states.count(); ++i) {
    if (states[i] == hidden || states[i] == shaded) return true;
  }
  const unsigned long kAllDesktops = 0xFFFFFFFFul;
  Property desktop(display, client, "_NET_WM_DESKTOP", XA_CARDINAL);
  Property current(display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
  return desktop.count() == 1 && current.count() == 1 &&
         desktop[0] != kAllDesktops && desktop[0] != current[0];
}

// A window that takes no input at all, whatever it shows: clicks pass
// through it, as through an annotation or recording overlay.
bool TakesNoInput(Display* display, Window window) {
  int event = 0, error = 0;
  if (!XShapeQueryExtension(display, &event, &error)) return false;
  int count = -1, ordering = 0;
  XRectangle* input =
      XShapeGetRectangles(display, window, ShapeInput, &count, &ordering);
  if (input != nullptr) XFree(input);
  return count == 0;
}

// Where window lies on the screen, in the server's pixels.
bool PlaceOf(Display* display, Window window, Window root,
             XWindowAttributes* attributes, cairo_rectangle_int_t* place) {
  Window child = 0;
  if (!XGetWindowAttributes(display, window, attributes) ||
      !XTranslateCoordinates(display, window, root, 0, 0, &place->x,
                             &place->y, &child)) {
    return false;
  }
  place->width = attributes->width;
  place->height = attributes->height;
  return true;
}

// The window holding window that is a child of the root: its frame under a
// reparenting window manager, else the window itself; 0 when it has none.
// What can be seen of window is cut to each window on the way.
Window TopLevelOf(Display* display, Window window, Window root,
                  cairo_region_t* view) {
  for (;;) {
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
      return 0;
    }
    if (children != nullptr) XFree(children);
    if (parent == root) return window;
    XWindowAttributes attributes;
    cairo_rectangle_int_t holder;
    if (!PlaceOf(display, parent, root, &attributes, &holder)) return 0;
    cairo_region_intersect_rectangle(view, &holder);
    window = parent;
  }
}

// What a look needs of a window stacked above the dialog. It is kept from
// one look to the next and brought up to date by the server's events, so
// that a look asks the server only about windows that changed since: a
// program's hundreds of unmapped menus and tooltips cost nothing.
struct Upper {
  bool fresh = false;   // false: to be asked of the server at the next look
  bool covers = false;  // mapped, drawn (not input-only), taking input
  cairo_rectangle_int_t place = {0, 0, 0, 0};
};

struct Watch {
  void (*changed)() = nullptr;
  Display* display = nullptr;
  Window root = 0;
  int saverEvents = -1;  // the screen-saver extension's first event
  int shapeEvents = -1;
  guint powerLook = 0;
  // The root's children as last learned, while watching.
  std::unordered_map<Window, Upper> above;
};

Watch watch;

// What window hides, from what is remembered of it while watching, else
// from the server. A window that may hide the dialog is asked to tell when
// its shape changes, since that can change what it hides.
Upper Learn(Display* display, Window window) {
  Upper unwatched;
  Upper& known = watch.display == display ? watch.above[window] : unwatched;
  if (known.fresh) return known;
  known.fresh = true;
  known.covers = false;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes)) {
    known.place = {attributes.x, attributes.y,
                   attributes.width + 2 * attributes.border_width,
                   attributes.height + 2 * attributes.border_width};
    if (attributes.map_state == IsViewable &&
        attributes.c_class == InputOutput) {
      XShapeSelectInput(display, window, ShapeNotifyMask);
      known.covers = !TakesNoInput(display, window);
    }
  }
  return known;
}

// Takes from view every window stacked above frame that could hide it.
void TakeWindowsAbove(Display* display, Window root, Window frame,
                      cairo_region_t* view) {
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return;
  // The root's children come bottom to top: those after the frame lie
  // above it.
  bool above = false;
  for (unsigned i = 0; i < count && !cairo_region_is_empty(view); ++i) {
    if (children[i] == frame) {
      above = true;
    } else if (above) {
      Upper window = Learn(display, children[i]);
      if (window.covers) cairo_region_subtract_rectangle(view, &window.place);
    }
  }
  if (children != nullptr) XFree(children);
}

// Whether some of part can be seen, view being what can be seen of the
// dialog's window, which lies at client; GTK lays out in its own pixels,
// scale of the server's each.
bool PartInView(const cairo_region_t* view, const SightParts& parts,
                GtkWidget* part, const cairo_rectangle_int_t& client) {
  int x = 0, y = 0;
  if (!gtk_widget_translate_coordinates(part, parts.dialog, 0, 0, &x, &y)) {
    return false;
  }
  int scale = gtk_widget_get_scale_factor(parts.dialog);
  cairo_rectangle_int_t place = {client.x + x * scale, client.y + y * scale,
                                 gtk_widget_get_allocated_width(part) * scale,
                                 gtk_widget_get_allocated_height(part) * scale};
  return cairo_region_contains_rectangle(view, &place) !=
         CAIRO_REGION_OVERLAP_OUT;
}

bool SomeOfEachInView(Display* display, Window root, Window client,
                      const SightParts& parts) {
  XWindowAttributes attributes;
  cairo_rectangle_int_t place;
  if (!PlaceOf(display, client, root, &attributes, &place) ||
      attributes.map_state != IsViewable) {
    return false;
  }
  XWindowAttributes rootAttributes;
  if (!XGetWindowAttributes(display, root, &rootAttributes)) return false;
  cairo_rectangle_int_t screen = {0, 0, rootAttributes.width,
                                  rootAttributes.height};
  cairo_region_t* view = cairo_region_create_rectangle(&place);
  cairo_region_intersect_rectangle(view, &screen);
  Window frame = TopLevelOf(display, client, root, view);
  bool seen = false;
  if (frame != 0) {
    TakeWindowsAbove(display, root, frame, view);
    seen = PartInView(view, parts, parts.text, place) &&
           PartInView(view, parts, parts.ok, place);
  }
  cairo_region_destroy(view);
  return seen;
}

// What the server says, in one place.
bool SeenOnTheServer(GdkWindow* window, const SightParts& parts) {
  Display* display = GDK_WINDOW_XDISPLAY(window);
  Window client = GDK_WINDOW_XID(window);
  Window root = GDK_WINDOW_XID(gdk_screen_get_root_window(
      gdk_window_get_screen(window)));
  // Windows come and go meanwhile; one destroyed between the listing and
  // the look at it is no error of ours.
  GdkDisplay* gdkDisplay = gdk_window_get_display(window);
  gdk_x11_display_error_trap_push(gdkDisplay);
  bool seen = !SaverOn(display, root) && !PoweredDown(display) &&
              !HiddenByWindowManager(display, root, client) &&
              SomeOfEachInView(display, root, client, parts);
  gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
  return seen;
}


void LookAtPowerLater();

gboolean PowerMayHaveChanged(gpointer) {
  watch.powerLook = 0;
  watch.changed();
  LookAtPowerLater();
  return G_SOURCE_REMOVE;
}

// The display powers down after a time without input, and no event tells
// when: it is looked at when it may have, and while it is down, each second
// (a press that wakes it is judged afresh anyway).
void LookAtPowerLater() {
  if (watch.powerLook != 0) g_source_remove(watch.powerLook);
  watch.powerLook = 0;
  CARD16 level = DPMSModeOn;
  if (!PowerLevel(watch.display, &level)) return;
  long dueMs = 1000;
  if (level == DPMSModeOn) {
    CARD16 times[3] = {0, 0, 0};  // standby, suspend, off
    DPMSGetTimeouts(watch.display, &times[0], &times[1], &times[2]);
    long first = 0;
    for (CARD16 seconds : times) {
      if (seconds != 0 && (first == 0 || seconds < first)) first = seconds;
    }
    if (first == 0) return;
    XScreenSaverInfo info = {};
    if (watch.saverEvents >= 0) {
      XScreenSaverQueryInfo(watch.display, watch.root, &info);
    }
    dueMs = first * 1000 - static_cast<long>(info.idle);
    if (dueMs < 0) dueMs = 0;
    dueMs += 100;
  }
  watch.powerLook = g_timeout_add(static_cast<guint>(dueMs),
                                  PowerMayHaveChanged, nullptr);
}

Upper* Remembered(Window window) {
  auto found = watch.above.find(window);
  return found == watch.above.end() ? nullptr : &found->second;
}

// Brings what is remembered of the root's children up to date with event,
// and tells whether it may change what can be seen of the dialog.
// Structure events come for the root's children (its substructure) and for
// the dialog itself.
bool Note(const XEvent& event) {
  switch (event.type) {
    case CreateNotify: {
      // Created unmapped: hides nothing until it is mapped.
      const XCreateWindowEvent& created = event.xcreatewindow;
      if (created.parent != watch.root) return false;
      Upper& window = watch.above[created.window];
      window.fresh = true;
      window.covers = false;
      return false;
    }
    case DestroyNotify:
      // A mapped window is unmapped first, which tells.
      watch.above.erase(event.xdestroywindow.window);
      return false;
    case MapNotify:
      if (Upper* window = Remembered(event.xmap.window)) window->fresh = false;
      return true;
    case UnmapNotify:
      if (Upper* window = Remembered(event.xunmap.window)) {
        window->covers = false;
      }
      return true;
    case ConfigureNotify: {
      const XConfigureEvent& moved = event.xconfigure;
      if (Upper* window = Remembered(moved.window)) {
        window->place = {moved.x, moved.y, moved.width + 2 * moved.border_width,
                         moved.height + 2 * moved.border_width};
      }
      return true;
    }
    case ReparentNotify:
      watch.above.erase(event.xreparent.window);
      return true;
    case CirculateNotify:
    case GravityNotify:
      return true;
    case PropertyNotify: {
      Atom atom = event.xproperty.atom;
      return atom == AtomNamed(watch.display, "_NET_WM_STATE") ||
             atom == AtomNamed(watch.display, "_NET_WM_DESKTOP") ||
             atom == AtomNamed(watch.display, "_NET_CURRENT_DESKTOP");
    }
    default:
      if (watch.shapeEvents >= 0 &&
          event.type == watch.shapeEvents + ShapeNotify) {
        const XShapeEvent& reshaped =
            reinterpret_cast<const XShapeEvent&>(event);
        if (Upper* window = Remembered(reshaped.window)) window->fresh = false;
        return true;
      }
      return watch.saverEvents >= 0 &&
             event.type == watch.saverEvents + ScreenSaverNotify;
  }
}

GdkFilterReturn OnServerEvent(GdkXEvent* native, GdkEvent*, gpointer) {
  if (Note(*static_cast<XEvent*>(native))) watch.changed();
  return GDK_FILTER_CONTINUE;
}

#endif

}  // namespace

bool IsSeen(const SightParts& parts) {
  if (!MappedByGtk(parts.dialog)) return false;
#ifdef GDK_WINDOWING_X11
  GdkWindow* window = gtk_widget_get_window(parts.dialog);
  if (GDK_IS_X11_WINDOW(window)) return SeenOnTheServer(window, parts);
#endif
  return true;
}

void WatchSight(const SightParts& parts, void (*changed)()) {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* gdkDisplay = gtk_widget_get_display(parts.dialog);
  if (!GDK_IS_X11_DISPLAY(gdkDisplay)) return;
  watch.changed = changed;
  watch.display = GDK_DISPLAY_XDISPLAY(gdkDisplay);
  watch.root = DefaultRootWindow(watch.display);
  // Added to what GDK itself asks of the root.
  XWindowAttributes root;
  if (XGetWindowAttributes(watch.display, watch.root, &root)) {
    XSelectInput(watch.display, watch.root,
                 root.your_event_mask | SubstructureNotifyMask |
                     PropertyChangeMask);
  }
  int error = 0;
  if (XScreenSaverQueryExtension(watch.display, &watch.saverEvents, &error)) {
    XScreenSaverSelectInput(watch.display, watch.root, ScreenSaverNotifyMask);
  } else {
    watch.saverEvents = -1;
  }
  if (!XShapeQueryExtension(watch.display, &watch.shapeEvents, &error)) {
    watch.shapeEvents = -1;
  }
  gdk_window_add_filter(nullptr, OnServerEvent, nullptr);
  LookAtPowerLater();
#else
  (void)parts;
  (void)changed;
#endif
}
