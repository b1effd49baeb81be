// When a box may take an answer. The return file tells a script that the
// user saw the text, so a box must not be answered by input nobody aimed at
// it: a key held down from the command line that started the program (its
// auto-repeat, however long the keyboard waits before repeating), typing
// meant for another window that runs on into the box, a click or double
// click that happened to land there. Yet a person who presses a little
// early and then again must be answered, not locked out. Every box
// (terminal, desktop, Windows) follows this one rule:
//
//   A press (a key going down, or a click) is an answer when the box has
//   been on screen, usable, for kArmingDelay, the press is no key's
//   auto-repeat, and kPressGap has passed since the press before it, taken
//   or not. Until the box is on screen nothing is taken; it arms anew from
//   the start each time it comes back.
//
// kPressGap is longer than any key repeat interval (10 to 33 a second) and
// GTK's double-click time (400 ms), and typing runs faster than it; a
// person pressing again every half second, after a press that came too
// early, is taken at the first press 0.7 s in: it is 20 ms short of half a
// second, for the timing of input to wobble. (Windows' double-click time is
// 500 ms: only the two clicks of a double click 480 to 500 ms apart pass.) A
// repeat that comes after a long repeat delay (up to 1000 ms) is told by the
// box that can see it as a repeat; a terminal, which cannot, waits briefly
// after a press for the next repeat (RepeatWait.h).
//
// Times are milliseconds on a clock that only moves forward; only their low
// 32 bits count, so the clock may wrap as Windows' tick count does after 49
// days. Portable C++03, for every build.
#ifndef PELLORY_ARMING_H
#define PELLORY_ARMING_H

const long kArmingDelay = 700;
const long kPressGap = 480;

// to - from in milliseconds, for times less than 24 days apart, even across
// a wrap of a 32-bit clock.
long ElapsedMs(unsigned long from, unsigned long to);

class Arming {
 public:
  // Unseen: nothing is taken until Seen. delay and gap other than
  // the defaults only for tests of other things than arming.
  explicit Arming(long delay = kArmingDelay, long gap = kPressGap)
      : delay_(delay),
        gap_(gap),
        seen_(false),
        seenAt_(0),
        pressed_(false),
        lastPress_(0) {}

  // The box is on screen and usable from now on (again): it arms anew.
  void Seen(unsigned long now) {
    seen_ = true;
    seenAt_ = now;
  }
  // The box can no longer be seen or used (covered, hidden, too small, its
  // turn not come): nothing is taken until it is Seen again.
  void Unseen() { seen_ = false; }
  // Whether it is seen and usable (Seen, not Unseen since).
  bool IsSeen() const { return seen_; }

  // A key press or click came at time when; repeat: the platform marks it
  // as an auto-repeat of a key held down. Returns true when it is the
  // user's answer, false when it is to be dropped. Either way it is the
  // press the next one is timed from.
  bool Press(unsigned long when, bool repeat = false);

  // Whether a fresh press at now would be taken: what the box shows.
  bool IsArmed(unsigned long now) const { return UntilArmed(now) == 0; }

  // Milliseconds from now until the box arms if no press comes: 0 when it
  // is armed, -1 while it is not on screen.
  long UntilArmed(unsigned long now) const {
    return UntilArmedSince(seenAt_, now);
  }
  // The same with the delay counted from since, no earlier than Seen: for
  // presses that need more than the box on screen (keys need the focus).
  long UntilArmedSince(unsigned long since, unsigned long now) const;

 private:
  long delay_;
  long gap_;
  bool seen_;
  unsigned long seenAt_;
  bool pressed_;  // a press has come since the box was made
  unsigned long lastPress_;
};

#endif
