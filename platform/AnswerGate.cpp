/*
 * Turns reports of sight, focus, presses and closes into verdicts, leaving the delay and gap
 * arithmetic to the Arming it holds. A taken press sets a licence that a later Close honours
 * without judging it again.
 */
#include "AnswerGate.h"

AnswerGate::AnswerGate(long delay, long gap)
    : arming_(delay, gap),
      focused_(true),
      keysFrom_(0),
      licensed_(false),
      granted_(false) {}

void AnswerGate::Seen(bool seen, unsigned long now) {
  // A repeated report changes nothing, so the delay isn't restarted by a box that reports its
  // state often.
  if (seen == arming_.IsSeen()) return;
  if (seen) {
    arming_.Seen(now);
    keysFrom_ = now;
  } else {
    arming_.Unseen();
    licensed_ = granted_ = false;
  }
}

void AnswerGate::Focused(bool focused, unsigned long now) {
  if (focused == focused_) return;
  focused_ = focused;
  keysFrom_ = now;
}

long AnswerGate::UntilKeysArmed(unsigned long when) const {
  return focused_ ? arming_.UntilArmedSince(keysFrom_, when) : -1;
}

GateVerdict AnswerGate::Press(unsigned long when, PressKind kind,
                              InputOrigin origin, bool repeat) {
  if (origin == kFromAnotherProgram) return kDrop;
  // Read before arming_.Press, which records this press and would leave the whole gap still to
  // wait.
  bool keyArmed = kind != kKeyPress || UntilKeysArmed(when) == 0;
  // arming_.Press stands first so that a key pressed too early after a focus change is still
  // recorded.
  bool taken = arming_.Press(when, repeat) && keyArmed;
  licensed_ = granted_ = taken;
  return taken ? kTakeAsAnswer : kDrop;
}

GateVerdict AnswerGate::Close(unsigned long when, InputOrigin origin) {
  if (origin == kFromAnotherProgram) return kEndFromOutside;
  if (licensed_) return kTakeAsAnswer;
  if (origin == kFromUnknown) return kDrop;
  return Press(when, kClick, origin, false);
}

long AnswerGate::UntilOkAvailable(unsigned long now) const {
  if (licensed_) return 0;
  return focused_ ? UntilKeysArmed(now) : arming_.UntilArmed(now);
}
