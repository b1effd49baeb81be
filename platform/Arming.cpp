#include "Arming.h"

// Only the low 32 bits of a time count.
long ElapsedMs(unsigned long from, unsigned long to) {
  const unsigned long kMask = 0xFFFFFFFFUL;
  unsigned long difference = (to - from) & kMask;
  if (difference > 0x7FFFFFFFUL) {
    return -static_cast<long>((from - to) & kMask);
  }
  return static_cast<long>(difference);
}

Arming::Arming(long delay, long gap)
    : delay_(delay),
      gap_(gap),
      shown_(false),
      shownAt_(0),
      pressed_(false),
      lastPress_(0) {}

void Arming::Shown(unsigned long now) {
  shown_ = true;
  shownAt_ = now;
}

void Arming::Hidden() { shown_ = false; }

bool Arming::Press(unsigned long when, bool repeat) {
  bool taken = !repeat && IsArmed(when);
  pressed_ = true;
  lastPress_ = when;
  return taken;
}

bool Arming::IsArmed(unsigned long now) const {
  return UntilArmed(now) == 0;
}

long Arming::UntilArmed(unsigned long now) const {
  if (!shown_) return -1;
  long wait = delay_ - ElapsedMs(shownAt_, now);
  if (pressed_) {
    long sincePress = gap_ - ElapsedMs(lastPress_, now);
    if (sincePress > wait) wait = sincePress;
  }
  return wait > 0 ? wait : 0;
}
