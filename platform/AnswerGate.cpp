#include "AnswerGate.h"

AnswerGate::AnswerGate(long delay, long gap)
    : seen_arming_(delay, gap),
      keys_(delay, gap),
      seen_(false),
      focused_(true),
      licensed_(false),
      granted_(false) {}

void AnswerGate::Seen(bool seen, unsigned long now) {
  if (seen == seen_) return;
  seen_ = seen;
  if (seen) {
    seen_arming_.Shown(now);
    if (focused_) keys_.Shown(now);
  } else {
    seen_arming_.Hidden();
    keys_.Hidden();
    licensed_ = granted_ = false;
  }
}

void AnswerGate::Focused(bool focused, unsigned long now) {
  if (focused == focused_) return;
  focused_ = focused;
  if (focused && seen_) {
    keys_.Shown(now);
  } else {
    keys_.Hidden();
  }
}

GateVerdict AnswerGate::Press(unsigned long when, PressKind kind,
                              InputOrigin origin, bool repeat) {
  if (origin == kFromAnotherProgram) return kDrop;
  Arming& judge = kind == kKeyPress ? keys_ : seen_arming_;
  Arming& other = kind == kKeyPress ? seen_arming_ : keys_;
  bool taken = judge.Press(when, repeat);
  other.Press(when, repeat);
  licensed_ = granted_ = taken;
  return taken ? kTakeAsAnswer : kDrop;
}

GateVerdict AnswerGate::Close(unsigned long when, InputOrigin origin) {
  if (origin == kFromAnotherProgram) return kEndFromOutside;
  if (licensed_) return kTakeAsAnswer;
  if (origin == kFromUnknown) return kDrop;
  return Press(when, kClick, origin, false);
}

bool AnswerGate::OkAvailable(unsigned long now) const {
  return licensed_ || Judging().IsArmed(now);
}

long AnswerGate::UntilOkAvailable(unsigned long now) const {
  return licensed_ ? 0 : Judging().UntilArmed(now);
}
