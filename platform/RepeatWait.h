// A held key's repeat, told where the terminal does not mark repeats. A key
// held down since before the box came repeats as plain presses; the arming
// rule drops them while they come fast, but after the keyboard's repeat
// delay (up to about a second) the first repeat looks like a fresh press.
// So a press that would answer waits a little for the key's next repeat:
// any key meanwhile was a repeat, or part of a burst, and cancels it.
// Passive: the box tells it the times. Portable C++03.
#ifndef PELLORY_REPEAT_WAIT_H
#define PELLORY_REPEAT_WAIT_H

// How long an answer waits for the key's next repeat: longer than the
// slowest auto-repeat interval of keyboards as they come (10 a second),
// short enough to feel immediate.
const long kRepeatWait = 120;
// A key held down repeats first up to kLongestRepeatDelay after it went
// down (the longest delay keyboard settings offer, and what a terminal adds
// on its way), then at intervals a user may slow down to 400 ms (2.5 a
// second). The box sees the key go down unless that was before it came on
// screen. So a press that comes within kLongestRepeatDelay of the box
// coming on screen, or of the key before it, may be such a first repeat,
// and waits kSlowRepeatWait for the next; other presses need not, since a
// held key's later repeats come sooner than kPressGap.
const long kLongestRepeatDelay = 1100;
const long kSlowRepeatWait = 420;

class RepeatWait {
 public:
  // Times as Arming's: milliseconds, low 32 bits.
  explicit RepeatWait(unsigned long shownAt);

  // The box came (back) on screen: quiet is measured from now. Cancels a
  // waiting answer.
  void Seen(unsigned long now);

  // A key went down at now. answers: the gate took it and it is a key
  // that answers the box. marked: the terminal reports which keys are
  // repeats, so none needs waiting for. Any key cancels a waiting answer.
  void Key(unsigned long now, bool answers, bool marked);

  // Drops a waiting answer (an interrupt, the focus gone, a stop).
  void Cancel() { waiting_ = false; }

  // Milliseconds from now until the waiting answer stands: -1 when none
  // waits, 0 when it stands now.
  long UntilAnswer(unsigned long now) const;

 private:
  unsigned long quietFrom_;  // the box shown, or the last key, later one
  bool waiting_;
  unsigned long answerAt_;
  long wait_;
};

#endif
