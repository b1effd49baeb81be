// Whether a person can see a box: for each box, the facts its platform
// reports, and one pure decision over them. The code that gathers the facts
// lives in each box's adapter; nothing here calls into X, Win32 or the
// terminal, so every rule is a row in a unit table. A change to what counts
// as seen is a change to a box's facts, its decision and its row in the
// docs' table (doc/design.md), nothing else. Portable C++03.
#ifndef PELLORY_SEEN_H
#define PELLORY_SEEN_H

// The terminal box.
// What the terminal multiplexer the box runs in (tmux, GNU screen) says of
// the box's pane when asked.
enum PaneSight {
  kNoPaneSight,  // not inside one, or it cannot be asked
  kPaneShown,    // a client shows it
  kPaneHidden    // none does: detached, another window, another pane zoomed
};
struct TerminalSightFacts {
  // The terminal reported that its window (or multiplexer pane) lost the
  // focus, and has not reported it back.
  bool focusLost;
  // The screen is large enough to show the text with the button.
  bool fits;
  // The multiplexer's word, when last asked.
  PaneSight pane;
};
bool TerminalSeen(const TerminalSightFacts& facts);

// The Windows box.
struct WindowsSightFacts {
  // The box has been drawn since it was last shown or restored.
  bool painted;
  // It is the foreground window (not while the session is locked, another
  // desktop takes the input, or a screen saver runs).
  bool foreground;
  // The display is powered off, as Windows reported.
  bool displayOff;
  // It has its OK button.
  bool hasOk;
  // At one of a few points spread over what of its text (of OK) is on the
  // screen, the window a click would reach is the box's own.
  bool textInView;
  bool okInView;
};
bool WindowsSeen(const WindowsSightFacts& facts);

// A rectangle in pixels.
struct SightRect {
  int x;
  int y;
  int width;
  int height;
};

// Whether enough of a part of the Windows box (its text or OK, from left,
// top to right, bottom) is in view to read: a quarter of what of it lies on
// screen at least. Sampled at 32 points, one in each of 32 cells (four rows
// of eight): in view where the window a click would reach is the box's own,
// as boxAt(x, y, context) tells; 8 of them must be, and the first 8 found
// end the look (a box in plain sight costs 8 calls). A quarter reads a few
// words of a line, or enough of OK's face to know it; holes and slits in a
// cover leave far less. Where in its cell each point lies follows from
// seed: each box picks its own, so that no other program can know the
// points. A part with fewer than minHeight of its rows on screen (less than
// a line of text) is out of view: a few pixel rows of a text show no
// letter; a part lower than that needs all of its rows. A long text's
// control can be far wider than the screen, so only its part on screen is
// sampled. Defined here, so that it costs the Windows program no call of
// its own.
typedef bool (*BoxAtPoint)(int x, int y, void* context);
inline bool PartInView(int left, int top, int right, int bottom, int minHeight,
                       unsigned long seed, SightRect screen, BoxAtPoint boxAt,
                       void* context) {
  if (minHeight > bottom - top) minHeight = bottom - top;
  if (left < screen.x) left = screen.x;
  if (top < screen.y) top = screen.y;
  if (right > screen.x + screen.width) right = screen.x + screen.width;
  if (bottom > screen.y + screen.height) bottom = screen.y + screen.height;
  if (right <= left || bottom <= top || bottom - top < minHeight) return false;
  int inView = 0;
  for (int i = 0; i < 32; ++i) {
    seed = seed * 1103515245UL + 12345UL;
    int across = static_cast<int>((seed >> 16) & 15);
    int down = static_cast<int>((seed >> 24) & 15);
    if (boxAt(left + (right - left) * ((i % 8) * 32 + across * 2 + 1) / 256,
              top + (bottom - top) * ((i / 8) * 32 + down * 2 + 1) / 128,
              context) &&
        ++inView == 8) {
      return true;
    }
  }
  return false;
}

// A window stacked above the desktop dialog's top-level frame, as the X
// server describes it: a child of the root window.
struct UpperWindow {
  SightRect place;    // border included, in the server's pixels
  bool viewable;      // mapped, and its parents mapped
  bool drawn;         // InputOutput (an InputOnly window draws nothing)
  bool takesNoInput;  // an empty input shape: clicks pass through it
};

// What the screen shows of a part of the desktop dialog against what the
// dialog itself drew there when it last painted: both place.width by
// place.height pixels, 0xRRGGBB, row by row, the part lying at place on the
// root in the server's pixels. A pixel of shown the screen could not give
// (off the root) is kNothingShown.
struct PartPicture {
  SightRect place;
  const unsigned long* drawn;
  const unsigned long* shown;
};
const unsigned long kNothingShown = 0xFF000000UL;

// The desktop dialog (GTK 3).
struct DesktopSightFacts {
  // GTK has its window mapped and not minimised.
  bool mapped;
  // GTK has painted the dialog once and the display server has taken the
  // painting (a round trip after it). Until then the window may show none
  // of it: over a slow link it is mapped and focused seconds before its
  // inside arrives.
  bool drawn;
  // The display server is X11, and the rest below is known. Where it is not
  // (Wayland), the server tells none of it, and mapped alone decides.
  bool x11;
  // The server's screen saver is on; the display is powered down (DPMS).
  bool saverOn;
  bool poweredDown;
  // The window manager's state for it: _NET_WM_STATE_HIDDEN (another
  // workspace, show-desktop, minimised), _NET_WM_STATE_SHADED.
  bool hidden;
  bool shaded;
  // _NET_WM_DESKTOP of the dialog and _NET_CURRENT_DESKTOP of the root,
  // where they are set (0xFFFFFFFF: on every workspace).
  bool hasDesktop;
  bool hasCurrentDesktop;
  unsigned long desktop;
  unsigned long currentDesktop;
  // The dialog's window is viewable, and lies at client on the root, in the
  // server's pixels; the root is screen.
  bool viewable;
  SightRect client;
  SightRect screen;
  // The monitors the screen is shown on (RandR, or Xinerama's heads), in
  // the server's pixels: a part of the screen on none of them is on no
  // display. None known: the whole screen is shown.
  const SightRect* monitors;
  int monitorCount;
  // The windows holding the dialog's window, up to its top-level frame
  // (a reparenting window manager's frame cuts it, shaded to its title bar);
  // found: the frame was found among the root's children.
  bool frameFound;
  const SightRect* holders;
  int holderCount;
  // The root's children stacked above the frame, bottom to top.
  const UpperWindow* above;
  int aboveCount;
  // The text and OK, in the dialog's own (GTK's) pixels, scale server
  // pixels each.
  SightRect text;
  SightRect ok;
  int scale;
  // A line of the text, in the server's pixels.
  int lineHeight;
  // What the screen shows where the text and OK lie, read back (the root
  // window's pixels, which hold a compositor's picture too), and what the
  // dialog drew there; where screenRead, what it shows decides, not the
  // windows above, so that a window hides the dialog by the pixels it
  // hides, whatever its shape, opacity or input. screenRead is false where
  // the read failed or the server's pixels are not RGB: the windows above
  // decide, as they do for a part that drew no ink (a text of spaces).
  bool screenRead;
  PartPicture textPicture;
  PartPicture okPicture;
};

// Whether enough of picture's ink (its pixels that stand out from the
// colour most of it is drawn in) is on the screen as drawn for a person to
// read: the screen shows at least numerator / denominator of the ink that
// lies on a monitor, reaching over minRows rows. An ink pixel counts when
// the screen shows the same step from the background around it as the
// dialog drew, from 0.6 to 1.5 times as steep and in the same colour:
// under a shadow, or a window of 80% opacity and more laid over it, that
// step holds; at an opacity near 0, under an overlay, before the dialog is
// drawn, or where a compositor shows an older picture, the screen has no
// step there, or another. inked: whether the dialog drew any ink at all.
bool InkOnScreen(const PartPicture& picture, const SightRect* monitors,
                 int monitorCount, int numerator, int denominator, int minRows,
                 bool* inked);
bool DesktopSeen(const DesktopSightFacts& facts);

// Where part (the text or OK, in the dialog's own pixels) lies on the
// root, in the server's pixels, as facts place the dialog.
SightRect PlaceOnRoot(const DesktopSightFacts& facts, const SightRect& part);

#endif
