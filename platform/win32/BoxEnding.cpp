#include "BoxEnding.h"

EndingVerdict JudgeEnding(Ending ending, MessageOrigin origin, NextClose next,
                          bool accessibilityPress, AnswerGate* gate,
                          unsigned long now) {
  if (ending == kButtonCommand) {
    bool answer = origin == kSentByAnotherThread ? accessibilityPress
                  : origin == kOwnThread         ? gate->Licensed()
                                                 : false;
    return answer ? kLetThrough : kRefuse;
  }
  InputOrigin from = kFromAnotherProgram;
  if (origin == kOwnThread) from = kFromUnknown;
  if (ending == kSystemClose && origin == kQueued && next != kAnyones) {
    if (next == kUsers) gate->ResumeLicence();
    from = kFromUnknown;
  }
  return static_cast<EndingVerdict>(gate->Close(now, from));
}
