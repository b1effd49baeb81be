#include "AnswerGate.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <string.h>

#include "Arming.h"
#include "Sight.h"

namespace {

struct Gate {
  // The dialog, its text and its OK button.
  SightParts parts;
  // Seen (Sight.h): clicks, the window manager's close and assistive
  // technology arm from this.
  Arming seen;
  // Seen and focused: keys arm from this.
  Arming keys;
  bool focused = false;
  // What IsSeen said when last asked.
  bool inSight = false;
  // The server tells of changes to what the dialog can be seen through.
  bool watching = false;
  // A look at the server is due, for something it told us.
  guint lookSoon = 0;
  // Wakes the dialog when it arms, for OK to show it.
  guint armedSoon = 0;
  // The last press was taken, and the dialog has stayed in sight since:
  // what it leads to (OK's click at the release, or a moment later for a
  // key; the close Escape turns into) is the user's answer.
  bool answering = false;
  // Keys down now, as the dialog last learned: from the server when it got
  // the focus, then from its key events. GTK turns on detectable
  // auto-repeat, so a press of a key already down is a repeat, however
  // long the keyboard waited before repeating.
  unsigned char down[32] = {};
  // The response just refused was a close: the dialog must outlive the
  // close event too, which GtkDialog would let destroy it.
  bool closeRefused = false;
};

Gate gate;

unsigned long NowMs() {
  return static_cast<unsigned long>(g_get_monotonic_time() / 1000);
}

void RememberKeysDown() {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gtk_widget_get_display(gate.parts.dialog);
  if (GDK_IS_X11_DISPLAY(display)) {
    char keys[32];
    XQueryKeymap(GDK_DISPLAY_XDISPLAY(display), keys);
    memcpy(gate.down, keys, sizeof keys);
  }
#endif
}

// Shows on the button whether a press would be taken now.
void ShowArmed(unsigned long now) {
  bool armed =
      gate.answering || (gate.focused ? gate.keys : gate.seen).IsArmed(now);
  if (armed == (gtk_widget_get_sensitive(gate.parts.ok) != FALSE)) return;
  gtk_widget_set_sensitive(gate.parts.ok, armed);
  // GTK takes the focus from a button made insensitive; it goes back to
  // OK, where Enter and Space belong, unless the user has moved it on.
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(gate.parts.dialog));
  if (armed && (focus == nullptr || focus == gate.parts.ok)) {
    gtk_widget_grab_focus(gate.parts.ok);
  }
}

void Update();

gboolean OnArmed(gpointer) {
  gate.armedSoon = 0;
  Update();
  return G_SOURCE_REMOVE;
}

// Nothing else wakes the dialog when it arms with no event: a timer does,
// for the moment it is due.
void WakeWhenArmed(unsigned long now) {
  if (gate.armedSoon != 0) g_source_remove(gate.armedSoon);
  gate.armedSoon = 0;
  long untilMs = (gate.focused ? gate.keys : gate.seen).UntilArmed(now);
  if (!gate.answering && untilMs > 0) {
    gate.armedSoon =
        g_timeout_add(static_cast<guint>(untilMs) + 1, OnArmed, nullptr);
  }
}

// Brings the arming up to what GTK and the server said of the dialog when
// last asked.
void Update() {
  unsigned long now = NowMs();
  bool seen = gate.inSight;
  bool focused =
      seen && gtk_window_has_toplevel_focus(GTK_WINDOW(gate.parts.dialog));
  if (focused && !gate.focused) RememberKeysDown();
  gate.focused = focused;
  if (!seen) {
    gate.seen.Hidden();
    gate.answering = false;
  } else if (!gate.seen.IsShown()) {
    gate.seen.Shown(now);
  }
  if (!seen || !focused) {
    gate.keys.Hidden();
  } else if (!gate.keys.IsShown()) {
    gate.keys.Shown(now);
  }
  ShowArmed(now);
  WakeWhenArmed(now);
}

void LookAgain() {
  gate.inSight = IsSeen(gate.parts);
  Update();
}

gboolean OnLookSoon(gpointer) {
  gate.lookSoon = 0;
  LookAgain();
  return G_SOURCE_REMOVE;
}

// Once for a burst of events (a window dragged across the screen tells of
// every step), yet before drawing and before the text view lays out a long
// text in the background, which can take seconds.
void LookSoon() {
  if (gate.lookSoon == 0) {
    gate.lookSoon =
        g_idle_add_full(G_PRIORITY_HIGH_IDLE, OnLookSoon, nullptr, nullptr);
  }
}

// A press of any kind: both armings time the next press from it. Returns
// whether it is taken by the arming that judges it, as the dialog stands
// at that moment, asked afresh: a window may have covered it, or the screen
// woken, by this very press.
bool Press(Arming* judge, bool repeat = false) {
  LookAgain();
  unsigned long now = NowMs();
  bool taken = judge->Press(now, repeat);
  (judge == &gate.keys ? gate.seen : gate.keys).Press(now, repeat);
  return taken;
}

// A key press or click, which answers when taken: OK is made sensitive at
// once, before GTK sees the press, for the press to reach it.
bool Take(Arming* judge, bool repeat = false) {
  gate.answering = Press(judge, repeat);
  ShowArmed(NowMs());
  return gate.answering;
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
// moving the focus, selecting and copying the text keep working.
bool PassKey(const GdkEventKey& event) {
  guint16 keycode = event.hardware_keycode;
  bool tracked = keycode < 256;
  unsigned char& down = gate.down[tracked ? keycode / 8 : 0];
  unsigned char bit =
      tracked ? static_cast<unsigned char>(1u << (keycode % 8)) : 0;
  if (event.type == GDK_KEY_RELEASE) {
    down &= static_cast<unsigned char>(~bit);
    return true;
  }
  if (event.is_modifier) return true;
  bool repeat = (down & bit) != 0;
  down |= bit;
  return Take(&gate.keys, repeat) || !CanAnswer(event);
}

bool OnOk(GdkWindow* window) {
  gpointer data = nullptr;
  gdk_window_get_user_data(window, &data);
  GtkWidget* widget = static_cast<GtkWidget*>(data);
  return widget != nullptr &&
         (widget == gate.parts.ok || gtk_widget_is_ancestor(widget, gate.parts.ok));
}

// A click on OK counts only when pressed once the dialog has armed; a press
// dropped here never makes the release a click.
bool PassButton(const GdkEventButton& event) {
  if (event.type == GDK_BUTTON_RELEASE) return true;
  // The second click of a double click was judged as a press of its own.
  if (event.type != GDK_BUTTON_PRESS) return gate.answering;
  return Take(&gate.seen) || !OnOk(event.window);
}

// Whether event goes on to GTK.
bool Pass(GdkEvent* event) {
  GdkWindow* window = event->any.window;
  if (window == nullptr || gate.parts.dialog == nullptr ||
      gdk_window_get_toplevel(window) != gtk_widget_get_window(gate.parts.dialog)) {
    return true;
  }
  switch (event->type) {
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
      return !event->key.send_event && PassKey(event->key);
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
      return !event->button.send_event && PassButton(event->button);
    case GDK_SCROLL:
      if (event->scroll.send_event) return false;
      Press(&gate.seen);
      return true;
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
  if (gate.parts.dialog == nullptr) return;
  // Watched from the moment it is mapped, and not before: the dialog is
  // on the screen no later for it. The first look comes after.
  if (event->type == GDK_MAP && !gate.watching) {
    gate.watching = true;
    WatchSight(gate.parts, LookSoon);
  }
  if (MayChangeSight(*event)) LookSoon();
  Update();
}

// The one place an answer is taken. OK and the close (Escape, the window
// manager's) stand when a press just taken leads to them. With no press of
// ours behind them, an action with no event at all is assistive
// technology's, and a close event the window manager's or another
// client's: each is judged as a press of its own. Anything else (a key or
// click nobody took) is refused, and the dialog stays up.
void OnResponse(GtkDialog* dialog, gint response, gpointer) {
  if (response != GTK_RESPONSE_OK && response != GTK_RESPONSE_DELETE_EVENT) {
    return;
  }
  bool answer = gate.answering;
  if (!answer) {
    GdkEvent* current = gtk_get_current_event();
    if (current == nullptr || current->type == GDK_DELETE) {
      answer = Press(&gate.seen);
    }
    if (current != nullptr) gdk_event_free(current);
  }
  if (!answer) {
    g_signal_stop_emission_by_name(dialog, "response");
    gate.closeRefused = response == GTK_RESPONSE_DELETE_EVENT;
  }
}

// Carries out a refused close: the close event that led to it is handled.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer) {
  bool refused = gate.closeRefused;
  gate.closeRefused = false;
  return refused ? TRUE : FALSE;
}

}  // namespace

void GuardAnswers(GtkDialog* dialog, GtkWidget* text, GtkWidget* ok) {
  gate.parts.dialog = GTK_WIDGET(dialog);
  gate.parts.text = text;
  gate.parts.ok = ok;
  g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), nullptr);
  g_signal_connect(dialog, "delete-event", G_CALLBACK(OnDelete), nullptr);
  gdk_event_handler_set(OnEvent, nullptr, nullptr);
}
