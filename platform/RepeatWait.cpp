/*
 * Key replaces any waiting answer and sets its wait from the quiet before it; UntilAnswer counts
 * that down, changing nothing.
 */
#include "RepeatWait.h"

#include "Arming.h"

RepeatWait::RepeatWait(unsigned long shownAt)
    : quietFrom_(shownAt), waiting_(false), answerAt_(0), wait_(0) {}

void RepeatWait::Seen(unsigned long now) {
  quietFrom_ = now;
  waiting_ = false;
}

void RepeatWait::Key(unsigned long now, bool answers, bool marked) {
  // Taken before quietFrom_ moves to now, which would lose the gap.
  long quiet = ElapsedMs(quietFrom_, now);
  quietFrom_ = now;
  waiting_ = answers;
  answerAt_ = now;
  // Unmarked, a gap of 1099 ms waits 420, one of 1100 waits 120.
  wait_ = marked                        ? 0
          : quiet < kLongestRepeatDelay ? kSlowRepeatWait
                                        : kRepeatWait;
}

long RepeatWait::UntilAnswer(unsigned long now) const {
  if (!waiting_) return -1;
  long left = wait_ - ElapsedMs(answerAt_, now);
  return left > 0 ? left : 0;
}
