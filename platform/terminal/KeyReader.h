// Turns the bytes a terminal sends into keys. A terminal's bytes come in
// reads of any size: one key's escape sequence may be split over two reads
// (ssh and slow links do that), and many keys may come in one (a mouse wheel
// sends several arrow keys per notch). So bytes are collected until a key is
// complete, and a lone ESC counts as the Escape key only once nothing has
// followed it for kEscapeDelay.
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
  kOther,  // any other key, escape sequence or pasted text
};

// Time on a monotonic clock, in milliseconds.
using Milliseconds = long long;

// How long a lone ESC waits for the rest of a sequence before it is the
// Escape key: readline's keyseq-timeout and tmux's escape-time default. Long
// enough for a sequence that a slow link splits, short enough that Escape
// still feels immediate (curses' 1 s makes dialog seem stuck).
constexpr Milliseconds kEscapeDelay = 500;

class KeyReader {
 public:
  // Adds bytes that arrived at time now.
  void Feed(std::string_view bytes, Milliseconds now);

  // Takes the next complete key off what was fed, or returns kNone. An
  // escape sequence, complete or cut short, known or not, never yields
  // kEnter, kSpace or kEscape, and neither does text pasted in a bracketed
  // paste. A sequence still incomplete kEscapeDelay after the last input is
  // dropped as kOther, except a lone ESC, which then is kEscape.
  Key Next(Milliseconds now);

  // Milliseconds from now until Next can give a key without more input
  // (0: at once), or -1 when only more input can.
  Milliseconds Timeout(Milliseconds now) const;

  // Forgets everything pending, as when the terminal's input was discarded.
  void Reset();

 private:
  std::string pending_;
  Milliseconds lastInput_ = 0;
  bool pasting_ = false;
};

#endif
