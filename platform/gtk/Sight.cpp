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
#include <arpa/inet.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "Seen.h"

namespace {

// The dialog's first painting, once the display server has taken it.
bool g_drawn = false;
void (*g_drawnChanged)() = nullptr;

// After the frame GTK first painted the dialog in: one round trip, so that
// the server has taken the painting before the dialog counts as drawn (over
// a slow link that can be seconds after the window was mapped).
gboolean AfterFirstPainting(gpointer) {
  gdk_display_sync(gdk_display_get_default());
  g_drawn = true;
  g_drawnChanged();
  return G_SOURCE_REMOVE;
}

// What the dialog drew when it last painted, in the server's pixels
// (0xRRGGBB), for what the screen shows to be compared with.
struct Drawing {
  int width = 0;
  int height = 0;
  std::vector<unsigned long> pixels;
  bool drawing = false;  // drawing into memory, which paints it once more
};
Drawing g_drawing;

// Each time the dialog has painted, it is drawn once more into memory as a
// whole, in the same state: a later look compares the screen with this,
// not with a state not yet painted (OK made available a moment ago).
gboolean RememberDrawing(GtkWidget* dialog, cairo_t*, gpointer) {
  if (g_drawing.drawing) return FALSE;
  int scale = gtk_widget_get_scale_factor(dialog);
  int width = gtk_widget_get_allocated_width(dialog) * scale;
  int height = gtk_widget_get_allocated_height(dialog) * scale;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_set_device_scale(surface, scale, scale);
  cairo_t* cr = cairo_create(surface);
  g_drawing.drawing = true;
  gtk_widget_draw(dialog, cr);
  g_drawing.drawing = false;
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  g_drawing.width = width;
  g_drawing.height = height;
  g_drawing.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(
        data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      g_drawing.pixels[static_cast<size_t>(y) * width + x] = row[x] & 0xFFFFFF;
    }
  }
  cairo_surface_destroy(surface);
  if (g_drawn) g_drawnChanged();
  return FALSE;
}

gboolean OnFirstDraw(GtkWidget* dialog, cairo_t*, gpointer) {
  g_signal_handlers_disconnect_by_func(
      dialog, reinterpret_cast<gpointer>(OnFirstDraw), nullptr);
  // Below the frame clock's priority: the frame is finished and sent first.
  g_idle_add(AfterFirstPainting, nullptr);
  return FALSE;
}

bool MappedByGtk(GtkWidget* dialog) {
  GdkWindow* window = gtk_widget_get_window(dialog);
  return window != nullptr && gtk_widget_get_mapped(dialog) &&
         (gdk_window_get_state(window) &
          (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) == 0;
}

#ifdef GDK_WINDOWING_X11

Atom AtomNamed(Display* display, const char* name) {
  return gdk_x11_get_xatom_by_name_for_display(gdk_x11_lookup_xdisplay(display),
                                               name);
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

// What the window manager says of the dialog, which may keep it out of
// sight while it stays mapped: hidden (another workspace, show-desktop,
// minimised), shaded, or on a workspace other than the current one.
void LearnWindowManagersState(Display* display, Window root, Window client,
                              DesktopSightFacts* facts) {
  Property states(display, client, "_NET_WM_STATE", XA_ATOM);
  Atom hidden = AtomNamed(display, "_NET_WM_STATE_HIDDEN");
  Atom shaded = AtomNamed(display, "_NET_WM_STATE_SHADED");
  for (unsigned long i = 0; i < states.count(); ++i) {
    facts->hidden |= states[i] == hidden;
    facts->shaded |= states[i] == shaded;
  }
  Property desktop(display, client, "_NET_WM_DESKTOP", XA_CARDINAL);
  Property current(display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
  facts->hasDesktop = desktop.count() == 1;
  facts->desktop = facts->hasDesktop ? desktop[0] : 0;
  facts->hasCurrentDesktop = current.count() == 1;
  facts->currentDesktop = facts->hasCurrentDesktop ? current[0] : 0;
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
             XWindowAttributes* attributes, SightRect* place) {
  Window child = 0;
  if (!XGetWindowAttributes(display, window, attributes) ||
      !XTranslateCoordinates(display, window, root, 0, 0, &place->x, &place->y,
                             &child)) {
    return false;
  }
  place->width = attributes->width;
  place->height = attributes->height;
  return true;
}

// The window holding window that is a child of the root: its frame under a
// reparenting window manager, else the window itself; 0 when it has none.
// Each window on the way, which cuts what can be seen of it, goes to
// holders.
Window TopLevelOf(Display* display, Window window, Window root,
                  std::vector<SightRect>* holders) {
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
    SightRect holder;
    if (!PlaceOf(display, parent, root, &attributes, &holder)) return 0;
    holders->push_back(holder);
    window = parent;
  }
}

// What a look needs of a window stacked above the dialog. It is kept from
// one look to the next and brought up to date by the server's events, so
// that a look asks the server only about windows that changed since: a
// program's hundreds of unmapped menus and tooltips cost nothing.
struct Upper {
  bool fresh = false;  // false: to be asked of the server at the next look
  UpperWindow window = {{0, 0, 0, 0}, false, false, false};
};

// What the server told at the last look of what its events tell of: all
// but the display's power and the screen's pixels. Kept while watching,
// until an event tells of a change, so that a look at a press asks the
// server four things, not some twenty: over a slow link (100 ms each way)
// those took three seconds. The holders, and the windows above, as
// DesktopSightFacts points to them.
struct Told {
  bool fresh = false;
  DesktopSightFacts facts = {};
  std::vector<SightRect> holders;
  std::vector<UpperWindow> above;
};

struct ServerWatch {
  void (*changed)() = nullptr;
  Display* display = nullptr;
  Window root = 0;
  int saverEvents = -1;  // the screen-saver extension's first event
  int shapeEvents = -1;
  guint powerLook = 0;
  Window frame = 0;  // the dialog's top-level, told of its properties
  Told told;
  // The root's children as last learned, while watching.
  std::unordered_map<Window, Upper> above;
};

ServerWatch watch;

// What window is, from what is remembered of it while watching, else
// from the server. A window that may hide the dialog is asked to tell when
// its shape changes, since that can change what it hides.
UpperWindow Learn(Display* display, Window window) {
  Upper unwatched = Upper();
  Upper& known = watch.display == display ? watch.above[window] : unwatched;
  if (known.fresh) return known.window;
  known.fresh = true;
  UpperWindow& learnt = known.window;
  learnt.viewable = learnt.drawn = learnt.takesNoInput = false;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes)) {
    learnt.place = {attributes.x, attributes.y,
                    attributes.width + 2 * attributes.border_width,
                    attributes.height + 2 * attributes.border_width};
    learnt.viewable = attributes.map_state == IsViewable;
    learnt.drawn = attributes.c_class == InputOutput;
    if (learnt.viewable && learnt.drawn) {
      XShapeSelectInput(display, window, ShapeNotifyMask);
      learnt.takesNoInput = TakesNoInput(display, window);
    }
  }
  return learnt;
}

// The root's children stacked above frame.
void LearnWindowsAbove(Display* display, Window root, Window frame,
                       std::vector<UpperWindow>* above) {
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return;
  // The root's children come bottom to top: those after the frame lie
  // above it.
  bool isAbove = false;
  for (unsigned i = 0; i < count; ++i) {
    if (children[i] == frame) {
      isAbove = true;
    } else if (isAbove) {
      above->push_back(Learn(display, children[i]));
    }
  }
  if (children != nullptr) XFree(children);
}

// Where part lies in the dialog, in GTK's pixels.
SightRect PlaceInDialog(const SightParts& parts, GtkWidget* part) {
  int x = 0, y = 0;
  if (!gtk_widget_translate_coordinates(part, parts.dialog, 0, 0, &x, &y)) {
    return {0, 0, 0, 0};
  }
  return {x, y, gtk_widget_get_allocated_width(part),
          gtk_widget_get_allocated_height(part)};
}

// The monitors as GDK has them from the server (RandR, or Xinerama's
// heads), in the server's pixels.
std::vector<SightRect> Monitors(GdkDisplay* display) {
  std::vector<SightRect> monitors;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    int scale = gdk_monitor_get_scale_factor(monitor);
    monitors.push_back({area.x * scale, area.y * scale, area.width * scale,
                        area.height * scale});
  }
  return monitors;
}

// One channel of an image's pixel, as 0 to 255.
unsigned long ChannelOf(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  unsigned long most = mask >> shift;
  return ((pixel & mask) >> shift) * 255 / most;
}

// A part of the screen and of the dialog's last drawing, side by side.
struct PartPixels {
  std::vector<unsigned long> drawn;
  std::vector<unsigned long> shown;
};

// Reads back what the screen shows at place (in the server's pixels; the
// part lies at fromX, fromY in the dialog's last drawing): from the root
// window, which holds what a compositor shows too. False when the server
// gives no RGB pixels or the read fails; where place leaves the root, the
// screen shows nothing.
bool ReadBack(Display* display, Window root, const SightRect& screen,
              const SightRect& place, int fromX, int fromY, PartPixels* part) {
  size_t count = static_cast<size_t>(place.width) * place.height;
  part->drawn.assign(count, 0);
  part->shown.assign(count, kNothingShown);
  for (int y = 0; y < place.height; ++y) {
    for (int x = 0; x < place.width; ++x) {
      int inX = fromX + x, inY = fromY + y;
      if (inX >= 0 && inY >= 0 && inX < g_drawing.width &&
          inY < g_drawing.height) {
        part->drawn[static_cast<size_t>(y) * place.width + x] =
            g_drawing.pixels[static_cast<size_t>(inY) * g_drawing.width + inX];
      }
    }
  }
  int left = std::max(place.x, screen.x), top = std::max(place.y, screen.y);
  int right = std::min(place.x + place.width, screen.x + screen.width);
  int bottom = std::min(place.y + place.height, screen.y + screen.height);
  if (right <= left || bottom <= top) return true;
  XImage* image =
      XGetImage(display, root, left, top, static_cast<unsigned>(right - left),
                static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool rgb =
      image->red_mask != 0 && image->green_mask != 0 && image->blue_mask != 0;
  // The common case read directly: 32 bits a pixel, 8 to a channel, in
  // this machine's byte order.
  bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                image->byte_order == (htonl(1) == 1 ? MSBFirst : LSBFirst);
  for (int y = 0; rgb && y < bottom - top; ++y) {
    unsigned long* shown =
        &part->shown[static_cast<size_t>(top - place.y + y) * place.width +
                     static_cast<size_t>(left - place.x)];
    const uint32_t* row = reinterpret_cast<const uint32_t*>(
        image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line);
    for (int x = 0; x < right - left; ++x) {
      if (direct) {
        shown[x] = row[x] & 0xFFFFFF;
        continue;
      }
      unsigned long pixel = XGetPixel(image, x, y);
      shown[x] = ChannelOf(pixel, image->red_mask) << 16 |
                 ChannelOf(pixel, image->green_mask) << 8 |
                 ChannelOf(pixel, image->blue_mask);
    }
  }
  XDestroyImage(image);
  return rgb;
}

// A line of the text, in the server's pixels; asked of Pango once, as it
// takes a while and the font does not change.
int LineHeight(GtkWidget* text, int scale) {
  static int height = 0;
  if (height == 0) {
    PangoFontMetrics* metrics = pango_context_get_metrics(
        gtk_widget_get_pango_context(text), nullptr, nullptr);
    height = (pango_font_metrics_get_ascent(metrics) +
              pango_font_metrics_get_descent(metrics)) /
             PANGO_SCALE;
    pango_font_metrics_unref(metrics);
  }
  return height * scale;
}

// What the screen shows of the text and OK beside what the dialog drew
// there when it last painted. Until it has painted at its present size,
// the screen shows none of it as it is now: not drawn.
void LookAtTheScreen(Display* display, Window root, DesktopSightFacts* facts,
                     PartPixels* text, PartPixels* ok) {
  if (g_drawing.width != facts->client.width ||
      g_drawing.height != facts->client.height) {
    facts->drawn = false;
    return;
  }
  struct {
    const SightRect& part;
    PartPicture* picture;
    PartPixels* pixels;
  } const parts[] = {{facts->text, &facts->textPicture, text},
                     {facts->ok, &facts->okPicture, ok}};
  facts->screenRead = true;
  for (const auto& part : parts) {
    SightRect place = PlaceOnRoot(*facts, part.part);
    facts->screenRead &=
        ReadBack(display, root, facts->screen, place, place.x - facts->client.x,
                 place.y - facts->client.y, part.pixels);
    *part.picture = {place, part.pixels->drawn.data(),
                     part.pixels->shown.data()};
  }
}

// Asks the server what its events tell of: the saver, the window manager's
// state, where the dialog lies and what holds it, the windows above.
void LearnWhatEventsTell(Display* display, Window root, Window client,
                         Told* told) {
  DesktopSightFacts& facts = told->facts;
  facts = DesktopSightFacts();
  told->holders.clear();
  told->above.clear();
  facts.saverOn = SaverOn(display, root);
  LearnWindowManagersState(display, root, client, &facts);
  XWindowAttributes attributes, rootAttributes;
  if (!PlaceOf(display, client, root, &attributes, &facts.client) ||
      !XGetWindowAttributes(display, root, &rootAttributes)) {
    return;
  }
  facts.viewable = attributes.map_state == IsViewable;
  facts.screen = {0, 0, rootAttributes.width, rootAttributes.height};
  Window frame = TopLevelOf(display, client, root, &told->holders);
  facts.frameFound = frame != 0;
  if (!facts.frameFound) return;
  LearnWindowsAbove(display, root, frame, &told->above);
  // Any program can set the opacity a compositor draws the frame with.
  // (Without a window manager the frame is GDK's own window, whose events
  // GDK has chosen: added to.)
  XWindowAttributes framed;
  if (watch.display == display && watch.frame != frame &&
      XGetWindowAttributes(display, frame, &framed)) {
    XSelectInput(display, frame, framed.your_event_mask | PropertyChangeMask);
    watch.frame = frame;
  }
}

// What the server says, in one place. Windows come and go meanwhile; one
// destroyed between the listing and the look at it is no error of ours.
bool SeenOnTheServer(GdkWindow* window, const SightParts& parts,
                     bool* pictureBehind) {
  Display* display = GDK_WINDOW_XDISPLAY(window);
  Window client = GDK_WINDOW_XID(window);
  Window root =
      GDK_WINDOW_XID(gdk_screen_get_root_window(gdk_window_get_screen(window)));
  GdkDisplay* gdkDisplay = gdk_window_get_display(window);
  gdk_x11_display_error_trap_push(gdkDisplay);
  // Not watched yet, no event would tell of a change: asked afresh.
  bool watched = watch.display == display;
  Told& told = watch.told;
  if (!told.fresh || !watched)
    LearnWhatEventsTell(display, root, client, &told);
  told.fresh = watched;
  DesktopSightFacts facts = told.facts;
  facts.mapped = facts.x11 = true;
  facts.drawn = g_drawn;
  facts.poweredDown = PoweredDown(display);
  std::vector<SightRect> monitors = Monitors(gdkDisplay);
  facts.monitors = monitors.data();
  facts.monitorCount = static_cast<int>(monitors.size());
  facts.holders = told.holders.data();
  facts.holderCount = static_cast<int>(told.holders.size());
  facts.above = told.above.data();
  facts.aboveCount = static_cast<int>(told.above.size());
  facts.text = PlaceInDialog(parts, parts.text);
  facts.ok = PlaceInDialog(parts, parts.ok);
  facts.scale = gtk_widget_get_scale_factor(parts.dialog);
  facts.lineHeight = LineHeight(parts.text, facts.scale);
  PartPixels text, ok;
  if (facts.viewable && facts.frameFound) {
    LookAtTheScreen(display, root, &facts, &text, &ok);
  }
  gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
  bool seen = DesktopSeen(facts);
  // Nothing the server tells hides it but what the screen shows, which no
  // event tells of (a compositor's fade, a window's opacity, a picture on
  // its way).
  DesktopSightFacts byServer = facts;
  byServer.screenRead = false;
  byServer.aboveCount = 0;
  *pictureBehind = !seen && facts.screenRead && DesktopSeen(byServer);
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
  watch.powerLook =
      g_timeout_add(static_cast<guint>(dueMs), PowerMayHaveChanged, nullptr);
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
      window.window.viewable = false;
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
        window->window.viewable = false;
      }
      return true;
    case ConfigureNotify: {
      const XConfigureEvent& moved = event.xconfigure;
      if (Upper* window = Remembered(moved.window)) {
        window->window.place = {moved.x, moved.y,
                                moved.width + 2 * moved.border_width,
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
             atom == AtomNamed(watch.display, "_NET_WM_WINDOW_OPACITY") ||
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
  if (Note(*static_cast<XEvent*>(native))) {
    watch.told.fresh = false;
    watch.changed();
  }
  return GDK_FILTER_CONTINUE;
}

// The root's size may have changed with them.
void OnMonitorsChanged(GdkDisplay*, GdkMonitor*, gpointer) {
  watch.told.fresh = false;
  watch.changed();
}

#endif

}  // namespace

bool IsSeen(const SightParts& parts, bool* pictureBehind) {
  *pictureBehind = false;
  if (!MappedByGtk(parts.dialog)) return false;
#ifdef GDK_WINDOWING_X11
  GdkWindow* window = gtk_widget_get_window(parts.dialog);
  if (GDK_IS_X11_WINDOW(window)) {
    return SeenOnTheServer(window, parts, pictureBehind);
  }
#endif
  // The server tells nothing more (Wayland): mapped is all there is.
  DesktopSightFacts facts = {};
  facts.mapped = true;
  facts.drawn = g_drawn;
  return DesktopSeen(facts);
}

void WatchFirstPainting(GtkWidget* dialog, void (*painted)()) {
  g_drawnChanged = painted;
  g_signal_connect_after(dialog, "draw", G_CALLBACK(OnFirstDraw), nullptr);
  g_signal_connect_after(dialog, "draw", G_CALLBACK(RememberDrawing), nullptr);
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
    XSelectInput(
        watch.display, watch.root,
        root.your_event_mask | SubstructureNotifyMask | PropertyChangeMask);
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
  // Monitors come and go with the server's outputs; GDK follows RandR.
  for (const char* signal : {"monitor-added", "monitor-removed"}) {
    g_signal_connect(gdkDisplay, signal, G_CALLBACK(OnMonitorsChanged),
                     nullptr);
  }
  LookAtPowerLater();
#else
  (void)parts;
  (void)changed;
#endif
}
