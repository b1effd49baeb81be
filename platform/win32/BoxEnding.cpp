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

bool MenuPicks::Allow(MenuInput input, bool posted, long data,
                      unsigned long when, AnswerGate* gate) {
  if (input == kMenuNoInput) return true;
  Press press = press_;
  press_ = kNoPress;
  if (input == kMenuCharacter) {
    // One character to a key: made of the key just before, the person's
    // taken or one posted; any other is posted on its own.
    bool made = (press == kKeyTaken || press == kKeyPosted) && data == data_;
    picked_ = made && press == kKeyTaken;
    return made;
  }
  if (input == kMenuButtonUp) {
    picked_ = !posted && press == kButtonTaken;
    return picked_;
  }
  picked_ = false;
  data_ = data;
  bool button = input == kMenuButton;
  if (posted) {
    if (!button) press_ = kKeyPosted;
    return true;
  }
  if (input == kMenuOtherInput) return true;
  // A key's bit 30: it was down already, a held key's repeat.
  bool repeat = !button && (data & 0x40000000L) != 0;
  bool taken = gate->Press(when, button ? kClick : kKeyPress, kFromPerson,
                           repeat) == kTakeAsAnswer;
  if (taken) press_ = button ? kButtonTaken : kKeyTaken;
  picked_ = input == kMenuEnter && taken;
  // Keys that pick nothing move about the menu, or leave it, taken or not.
  return input != kMenuEnter || taken;
}
