/*
 * Computes waits from wrapped clock differences; a press is judged against the previous one before
 * it replaces it.
 */
#include "Arming.h"

// Only the low 32 bits of a time count.
long ElapsedMs(unsigned long from, unsigned long to) {
  const unsigned long kMask = 0xFFFFFFFFUL;
  // From 0xFFFFFFF0 to 0x10 gives 32, across the wrap.
  unsigned long difference = (to - from) & kMask;
  if (difference > 0x7FFFFFFFUL) {
    return -static_cast<long>((from - to) & kMask);
  }
  return static_cast<long>(difference);
}

bool Arming::Press(unsigned long when, bool repeat) {
  bool taken = !repeat && IsArmed(when);
  pressed_ = true;
  lastPress_ = when;
  return taken;
}

long Arming::UntilArmedSince(unsigned long since, unsigned long now) const {
  if (!seen_) return -1;
  long wait = delay_ - ElapsedMs(since, now);
  // The longer wait wins: seen at 1000, pressed at 1500, at 1600 the delay leaves 100 and the gap
  // 380, so 380.
  if (pressed_) {
    long sincePress = gap_ - ElapsedMs(lastPress_, now);
    if (sincePress > wait) wait = sincePress;
  }
  return wait > 0 ? wait : 0;
}
