// Turns the bytes a terminal sends into keys. A terminal's bytes come in
// reads of any size: one key's escape sequence may be split over two reads
// (ssh and slow links do that), and many keys may come in one (a mouse wheel
// sends several arrow keys per notch). So bytes are collected until a key is
// complete, and a lone ESC counts as the Escape key only once nothing has
// followed it for kEscapeDelay.
//
// Whatever a terminal sends that is not a key is read as one unit, so none
// of its bytes can pass for Enter or Space: mouse reports in every encoding
// (X10 and normal ESC [ M with three raw or UTF-8 bytes, urxvt's and SGR's
// decimal forms), answers and strings, and pasted text. The 8-bit C1 forms
// of CSI, SS3, DCS, OSC and the other string introducers count as their ESC
// forms: raw bytes outside UTF-8, their two-byte encodings in UTF-8.
//
// Enter comes as CR, or as CR LF or CR NUL (telnet, and serial terminal
// programs set to send a line end): each is one Enter, whether the line end's
// second byte comes in the same read or up to kLineEndWindow later, as a
// serial line delivers it. Only that LF or NUL is taken with the CR: no key
// that answers a box sends either, so a person's next Enter, Space or Escape
// is never swallowed.
//
// Keys come in whichever encoding a terminal was left in: the legacy bytes,
// application keypad (ESC O M for keypad Enter), xterm's modifyOtherKeys
// (ESC [ 27 ; 5 ; 99 ~ for Ctrl-C) and the kitty keyboard protocol
// (ESC [ 13 u, with :2 for a repeat and :3 for a release), so that Enter,
// Space, Escape and Ctrl-C mean the same in every mode.
#ifndef PELLORY_KEY_READER_H
#define PELLORY_KEY_READER_H

#include <string>
#include <string_view>

enum class Key {
  kNone,  // nothing complete yet
  kEnter,
  kSpace,
  kEscape,
  kUp,
  kDown,
  kPageUp,
  kPageDown,
  kHome,
  kEnd,
  kInterrupt,  // Ctrl-C sent as a key rather than as a signal
  kReply,      // the terminal's answer to a query: no key at all
  kFocusIn,    // the terminal's window or pane has gained the focus
  kFocusOut,   // and lost it (focus reporting, mode 1004): no keys
  kOther,      // any other key, escape sequence or pasted text
};

// What a terminal that reports key events says of a key; every other
// terminal sends presses alone, a key's auto-repeat as more presses.
enum class KeyEvent { kPress, kRepeat, kRelease };

// Time on a monotonic clock, in milliseconds.
using Milliseconds = long long;

// How long a lone ESC waits for the rest of a sequence before it is the
// Escape key: readline's keyseq-timeout and tmux's escape-time default. Long
// enough for a sequence that a slow link splits, short enough that Escape
// still feels immediate (curses' 1 s makes dialog seem stuck).
constexpr Milliseconds kEscapeDelay = 500;

// How long the start of a paste marker may stall before the rest comes: a
// paste may arrive over a slow or busy link in pieces, and its text must not
// then be read as typing.
constexpr Milliseconds kPasteStall = 2000;

// How long after a CR its line end's LF or NUL may come: a byte's time on a
// 300-baud line is 33 ms, and a link that splits the two rarely holds the
// second back longer.
constexpr Milliseconds kLineEndWindow = 100;

class KeyReader {
 public:
  // utf8: whether the terminal speaks UTF-8, which decides how C1 controls
  // and mouse coordinates are encoded.
  explicit KeyReader(bool utf8 = true) : utf8_(utf8) {}

  // Adds bytes that arrived at time now.
  void Feed(std::string_view bytes, Milliseconds now);

  // Takes the next complete key off what was fed, or returns kNone. An
  // escape sequence, complete or cut short, known or not, never yields
  // kEnter, kSpace or kEscape, and neither does text pasted in a bracketed
  // paste. A sequence still incomplete kEscapeDelay after the last input is
  // dropped as kOther, except a lone ESC, which then is kEscape; the start of
  // a paste marker waits kPasteStall instead. event, when given, is set to
  // what the terminal said of the key (kPress unless it said otherwise).
  Key Next(Milliseconds now, KeyEvent* event = nullptr);

  // Whether the terminal has said that it reports repeats and releases for
  // every key (its answer to the kitty protocol's query, with flags 2 and 8:
  // without 8, Enter, Space and Escape still come as plain bytes, with no
  // event), so that a key's event is known rather than guessed.
  bool ReportsEvents() const { return reportsEvents_; }

  // The last kReply taken, as the terminal sent it.
  const std::string& Reply() const { return reply_; }

  // Milliseconds from now until Next can give a key without more input
  // (0: at once), or -1 when only more input can.
  Milliseconds Timeout(Milliseconds now) const;

  // Forgets everything pending, as when the terminal's input was discarded.
  void Reset();

 private:
  // The wait for the rest of the incomplete sequence pending.
  Milliseconds Patience() const;

  bool utf8_;
  std::string pending_;
  Milliseconds lastInput_ = 0;
  bool pasting_ = false;
  bool reportsEvents_ = false;
  // When the last CR taken as Enter arrived, or -1 once another byte came.
  Milliseconds carriageReturn_ = -1;
  std::string reply_;
};

#endif
