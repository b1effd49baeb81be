#include "Arming.h"

namespace {

// to - from, for times less than 24 days apart, even across a wrap of a
// 32-bit clock; only the low 32 bits of a time count.
long Elapsed(unsigned long from, unsigned long to) {
  const unsigned long kMask = 0xFFFFFFFFUL;
  unsigned long difference = (to - from) & kMask;
  if (difference > 0x7FFFFFFFUL) {
    return -static_cast<long>((from - to) & kMask);
  }
  return static_cast<long>(difference);
}

}  // namespace

Arming::Arming(long delay)
    : delay_(delay), shown_(false), armed_(false), quietSince_(0) {}

void Arming::Shown(unsigned long now) {
  shown_ = true;
  armed_ = false;
  quietSince_ = now;
}

void Arming::Hidden() {
  shown_ = false;
  armed_ = false;
}

bool Arming::Input(unsigned long when) {
  if (IsArmed(when)) {
    armed_ = true;
    return true;
  }
  // Input stamped before the box came on screen (typed ahead, or queued
  // while it was away) holds it off from its own time, not from now.
  if (shown_ && Elapsed(quietSince_, when) > 0) quietSince_ = when;
  return false;
}

bool Arming::IsArmed(unsigned long now) const {
  return shown_ && (armed_ || Elapsed(quietSince_, now) >= delay_);
}

long Arming::UntilArmed(unsigned long now) const {
  if (!shown_) return -1;
  if (IsArmed(now)) return 0;
  return delay_ - Elapsed(quietSince_, now);
}
