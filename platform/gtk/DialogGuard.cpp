#include "DialogGuard.h"

#ifdef GDK_WINDOWING_X11
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>
#endif
#include <string.h>

#include "AnswerGate.h"
#include "Sight.h"

namespace {

// How soon after a device's key or button the window manager's close must
// come to be the person's: it acts on the press or its release at once,
// even under load, while a person who types elsewhere as another program
// closes the dialog is rare.
constexpr long kCloseAfterInputMs = 1000;

// While the screen lags behind, the looks come 0.1 s after, then 0.2 s
// after that, and so on: some 6 s in all, longer than a compositor's fade
// and than a dialog's first picture takes over a slow link once the server
// has it. After that, a press or an event looks again.
constexpr guint kFirstLagLookMs = 100;
constexpr int kLagLooks = 6;

struct Guard {
  // The dialog, its text and its OK button.
  SightParts parts;
  AnswerGate gate;
  bool focused = false;
  // What the seen decision said when last asked.
  bool inSight = false;
  // The server tells of changes to what the dialog can be seen through.
  bool watching = false;
  // A look at the server is due, for something it told us.
  guint lookSoon = 0;
  // Wakes the dialog when OK becomes available, for OK to show it.
  guint armedSoon = 0;
  // Looks again while the screen lags behind what the server tells, each
  // time twice as late, up to kLagLooks times, since no event tells when
  // the picture arrives.
  guint lagLook = 0;
  int lagLooks = 0;
  // Keys down now, as the dialog last learned: from the server when it got
  // the focus, then from its key events. GTK turns on detectable
  // auto-repeat, so a press of a key already down is a repeat, however
  // long the keyboard waited before repeating.
  unsigned char down[32] = {};
  // The response just refused was a close: the dialog must outlive the
  // close event too, which GtkDialog would let destroy it.
  bool closeRefused = false;
  bool closedByAnotherProgram = false;
  // The server's raw device events: XInput's major opcode, -1 without them;
  // when a device's key or button last went down or up.
  int rawOpcode = -1;
  unsigned long lastDeviceInput = 0;
  bool deviceInputSeen = false;
};

Guard guard;

unsigned long NowMs() {
  return static_cast<unsigned long>(g_get_monotonic_time() / 1000);
}

void RememberKeysDown() {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gtk_widget_get_display(guard.parts.dialog);
  if (GDK_IS_X11_DISPLAY(display)) {
    char keys[32];
    XQueryKeymap(GDK_DISPLAY_XDISPLAY(display), keys);
    memcpy(guard.down, keys, sizeof keys);
  }
#endif
}

// Shows on the button whether a press would be taken now.
void ShowArmed(unsigned long now) {
  bool armed = guard.gate.OkAvailable(now);
  GtkWidget* ok = guard.parts.ok;
  if (armed == (gtk_widget_get_sensitive(ok) != FALSE)) return;
  gtk_widget_set_sensitive(ok, armed);
  // GTK takes the focus from a button made insensitive; it goes back to
  // OK, where Enter and Space belong, unless the user has moved it on.
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(guard.parts.dialog));
  if (armed && (focus == nullptr || focus == ok)) gtk_widget_grab_focus(ok);
}

void Update();
void LookAgain();

// Looked at when due to arm: the screen may no longer show what the server
// still tells of.
gboolean OnArmed(gpointer) {
  guard.armedSoon = 0;
  LookAgain();
  return G_SOURCE_REMOVE;
}

// Nothing else wakes the dialog when OK becomes available with no event: a
// timer does, for the moment it is due.
void WakeWhenArmed(unsigned long now) {
  if (guard.armedSoon != 0) g_source_remove(guard.armedSoon);
  guard.armedSoon = 0;
  long untilMs = guard.gate.UntilOkAvailable(now);
  if (untilMs > 0) {
    guard.armedSoon =
        g_timeout_add(static_cast<guint>(untilMs) + 1, OnArmed, nullptr);
  }
}

// Tells the gate what GTK and the server said of the dialog when last
// asked.
void Update() {
  unsigned long now = NowMs();
  bool focused =
      gtk_window_has_toplevel_focus(GTK_WINDOW(guard.parts.dialog)) != FALSE;
  if (guard.inSight && focused && !(guard.gate.IsSeen() && guard.focused)) {
    RememberKeysDown();
  }
  guard.focused = focused;
  guard.gate.Focused(focused, now);
  guard.gate.Seen(guard.inSight, now);
  ShowArmed(now);
  WakeWhenArmed(now);
}

gboolean OnLagLook(gpointer) {
  guard.lagLook = 0;
  LookAgain();
  return G_SOURCE_REMOVE;
}

void StopLagLooks() {
  guard.lagLooks = 0;
  if (guard.lagLook != 0) g_source_remove(guard.lagLook);
  guard.lagLook = 0;
}

void LookAgain() {
  bool pictureBehind = false;
  guard.inSight = IsSeen(guard.parts, &pictureBehind);
  if (!pictureBehind) {
    StopLagLooks();
  } else if (guard.lagLook == 0 && guard.lagLooks < kLagLooks) {
    guard.lagLook =
        g_timeout_add(kFirstLagLookMs << guard.lagLooks++, OnLagLook, nullptr);
  }
  Update();
}

// Something changed, or the person pressed: the screen has its own time
// to catch up with it, from the first of the looks after, not from a late
// one still due.
void LookAgainAsAfresh() {
  StopLagLooks();
  LookAgain();
}

gboolean OnLookSoon(gpointer) {
  guard.lookSoon = 0;
  LookAgainAsAfresh();
  return G_SOURCE_REMOVE;
}

// Once for a burst of events (a window dragged across the screen tells of
// every step), yet before drawing and before the text view lays out a long
// text in the background, which can take seconds.
void LookSoon() {
  if (guard.lookSoon == 0) {
    guard.lookSoon =
        g_idle_add_full(G_PRIORITY_HIGH_IDLE, OnLookSoon, nullptr, nullptr);
  }
}

// Unseen, the screen may show it once painted. Seen, a painting changes
// nothing that a look would find: the screen may not show it yet (a
// compositor shows it a frame later), and the next press looks anyway.
void AfterPainting() {
  if (!guard.inSight) LookSoon();
}

// A press, judged as the dialog stands at that moment, asked afresh: a
// window may have covered it, or the screen woken, by this very press. A
// person who presses while the screen does not show the dialog may be
// about to see it (a compositor going on after a pause): the looks after
// start again. OK is made sensitive at once when it is taken, before GTK
// sees the press, for the press to reach it. Another program's input is
// dropped whatever the dialog's state, so it costs no look at the server.
bool Take(PressKind kind, InputOrigin origin, bool repeat = false) {
  if (origin != kFromAnotherProgram) LookAgainAsAfresh();
  unsigned long now = NowMs();
  bool taken = guard.gate.Press(now, kind, origin, repeat) == kTakeAsAnswer;
  ShowArmed(now);
  return taken;
}

InputOrigin OriginOf(bool sendEvent) {
  return sendEvent ? kFromAnotherProgram : kFromPerson;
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

// Every key press is timed, but only the keys that can answer are dropped:
// moving the focus, selecting and copying the text keep working. Another
// program's keys are dropped whole.
bool PassKey(const GdkEventKey& event) {
  if (event.send_event) {
    if (event.type == GDK_KEY_PRESS) Take(kKeyPress, kFromAnotherProgram);
    return false;
  }
  guint16 keycode = event.hardware_keycode;
  bool tracked = keycode < 256;
  unsigned char& down = guard.down[tracked ? keycode / 8 : 0];
  unsigned char bit =
      tracked ? static_cast<unsigned char>(1u << (keycode % 8)) : 0;
  if (event.type == GDK_KEY_RELEASE) {
    down &= static_cast<unsigned char>(~bit);
    return true;
  }
  if (event.is_modifier) return true;
  bool repeat = (down & bit) != 0;
  down |= bit;
  return Take(kKeyPress, kFromPerson, repeat) || !CanAnswer(event);
}

bool OnOk(GdkWindow* window) {
  gpointer data = nullptr;
  gdk_window_get_user_data(window, &data);
  GtkWidget* widget = static_cast<GtkWidget*>(data);
  return widget != nullptr && (widget == guard.parts.ok ||
                               gtk_widget_is_ancestor(widget, guard.parts.ok));
}

// A click on OK counts only when pressed once the dialog has armed; a press
// dropped here never makes the release a click.
bool PassButton(const GdkEventButton& event) {
  if (event.send_event) {
    if (event.type == GDK_BUTTON_PRESS) Take(kClick, kFromAnotherProgram);
    return false;
  }
  if (event.type == GDK_BUTTON_RELEASE) return true;
  // The second click of a double click was judged as a press of its own.
  if (event.type != GDK_BUTTON_PRESS) return guard.gate.Licensed();
  return Take(kClick, kFromPerson) || !OnOk(event.window);
}

// Whether event goes on to GTK.
bool Pass(GdkEvent* event) {
  GdkWindow* window = event->any.window;
  if (window == nullptr || guard.parts.dialog == nullptr ||
      gdk_window_get_toplevel(window) !=
          gtk_widget_get_window(guard.parts.dialog)) {
    return true;
  }
  switch (event->type) {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
      return PassKey(event->key);
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
      return PassButton(event->button);
    case GDK_SCROLL:
      Take(kClick, OriginOf(event->scroll.send_event));
      return !event->scroll.send_event;
    default:
      return true;
  }
}

// What GTK itself learns of its window may change whether it is seen; where
// the server tells more (Sight.h), it tells that too.
bool MayChangeSight(const GdkEvent& event) {
  switch (event.type) {
    case GDK_MAP:
    case GDK_UNMAP:
    case GDK_CONFIGURE:
    case GDK_WINDOW_STATE:
      return true;
    default:
      return false;
  }
}

void OnEvent(GdkEvent* event, gpointer) {
  if (Pass(event)) gtk_main_do_event(event);
  if (guard.parts.dialog == nullptr) return;
  // Watched from the moment it is mapped, and not before: the dialog is
  // on the screen no later for it. The first look comes after.
  if (event->type == GDK_MAP && !guard.watching) {
    guard.watching = true;
    WatchSight(guard.parts, LookSoon);
  }
  if (MayChangeSight(*event)) LookSoon();
  Update();
}

#ifdef GDK_WINDOWING_X11
// Notes when a device's key or button goes down or up, wherever the focus
// is and whatever grabs it (the window manager grabs Alt+F4 and its frame's
// buttons).
GdkFilterReturn OnRawInput(GdkXEvent* native, GdkEvent*, gpointer) {
  const XEvent* event = static_cast<XEvent*>(native);
  if (event->type == GenericEvent &&
      event->xcookie.extension == guard.rawOpcode) {
    switch (event->xcookie.evtype) {
      case XI_RawKeyPress:
      case XI_RawKeyRelease:
      case XI_RawButtonPress:
      case XI_RawButtonRelease:
        guard.lastDeviceInput = NowMs();
        guard.deviceInputSeen = true;
        break;
      default:
        break;
    }
  }
  return GDK_FILTER_CONTINUE;
}
#endif

void WatchDeviceInput(GtkWidget* dialog) {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* gdkDisplay = gtk_widget_get_display(dialog);
  if (!GDK_IS_X11_DISPLAY(gdkDisplay)) return;
  Display* display = GDK_DISPLAY_XDISPLAY(gdkDisplay);
  int event = 0, error = 0;
  if (!XQueryExtension(display, "XInputExtension", &guard.rawOpcode, &event,
                       &error)) {
    guard.rawOpcode = -1;
    return;
  }
  // Raw events reach every client that asks, grabs or not, once it has
  // said it speaks XInput 2.1 or later. GDK has said 2.2 or later unless it
  // reads core events; the server refuses a lower version than one said
  // before, which leaves that one in force.
  gdk_x11_display_error_trap_push(gdkDisplay);
  int major = 2, minor = 2;
  XIQueryVersion(display, &major, &minor);
  gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  XISetMask(bits, XI_RawButtonPress);
  XISetMask(bits, XI_RawButtonRelease);
  // On the master devices: GDK's own selection on the root is on all.
  XIEventMask mask = {XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  gdk_x11_display_error_trap_push(gdkDisplay);
  XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
  if (gdk_x11_display_error_trap_pop(gdkDisplay) != 0) {
    guard.rawOpcode = -1;
    return;
  }
  gdk_window_add_filter(nullptr, OnRawInput, nullptr);
#else
  (void)dialog;
#endif
}

// Who asked for a close event: the person, through the window manager,
// when a device's key or button came just before it.
InputOrigin OriginOfClose(unsigned long now) {
  if (guard.rawOpcode < 0) return kFromUnknown;
  bool recent = guard.deviceInputSeen &&
                ElapsedMs(guard.lastDeviceInput, now) <= kCloseAfterInputMs;
  return recent ? kFromPerson : kFromAnotherProgram;
}

// The one place an answer is taken. OK and the close (Escape, the window
// manager's) stand when a press the gate took leads to them. With no press
// of ours behind them, an action with no event at all is assistive
// technology's press, and a close event the gate judges by who asked for
// it. Anything else (a key or click nobody took) is refused, and the dialog
// stays up.
void OnResponse(GtkDialog* dialog, gint response, gpointer) {
  if (response != GTK_RESPONSE_OK && response != GTK_RESPONSE_DELETE_EVENT) {
    return;
  }
  GateVerdict verdict = guard.gate.Licensed() ? kTakeAsAnswer : kDrop;
  if (verdict == kDrop) {
    GdkEvent* current = gtk_get_current_event();
    unsigned long now = NowMs();
    if (current == nullptr) {
      LookAgain();
      verdict = guard.gate.Press(now, kAssistivePress, kFromPerson, false);
    } else if (current->type == GDK_DELETE) {
      LookAgain();
      verdict = guard.gate.Close(now, OriginOfClose(now));
    }
    if (current != nullptr) gdk_event_free(current);
  }
  // Ended from outside, the run goes on to the close as it would for an
  // answer, and says so after.
  guard.closedByAnotherProgram = verdict == kEndFromOutside;
  if (verdict == kDrop) {
    g_signal_stop_emission_by_name(dialog, "response");
    guard.closeRefused = response == GTK_RESPONSE_DELETE_EVENT;
  }
}

// Carries out a refused close: the close event that led to it is handled.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer) {
  bool refused = guard.closeRefused;
  guard.closeRefused = false;
  return refused ? TRUE : FALSE;
}

}  // namespace

void GuardAnswers(GtkDialog* dialog, GtkWidget* text, GtkWidget* ok) {
  guard.parts.dialog = GTK_WIDGET(dialog);
  guard.parts.text = text;
  guard.parts.ok = ok;
  guard.gate.Focused(false, NowMs());
  g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), nullptr);
  g_signal_connect(dialog, "delete-event", G_CALLBACK(OnDelete), nullptr);
  gdk_event_handler_set(OnEvent, nullptr, nullptr);
  WatchDeviceInput(GTK_WIDGET(dialog));
  WatchFirstPainting(GTK_WIDGET(dialog), AfterPainting);
}

bool ClosedByAnotherProgram() { return guard.closedByAnotherProgram; }
