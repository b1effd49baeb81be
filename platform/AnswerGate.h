// The one place where every box (terminal, desktop, Windows) decides what
// an input means: the user's answer, nothing, or the end of the box by
// another program. It owns no window and reads no clock: the box tells it
// what happened, with the time, and does what it answers, as ninja's
// subprocess code is told by its caller. Portable C++03, for every build.
//
// The rules, one for all boxes:
// - A press (a key going down, a click, an assistive technology's press)
//   is an answer when the arming rule (Arming.h) takes it: the box seen for
//   the arming delay, no repeat, a pause since the press before. Keys arm
//   from when the box is seen and has the keyboard focus; clicks and
//   assistive presses from when it is seen, focused or not (a click on OK
//   of a dialog in plain sight answers it). Every press, taken or not, is
//   what the next one is timed from.
// - Input another program made (as far as the platform can tell) is never
//   the user's: its presses are dropped, and time nothing.
// - A press taken gives a licence: what the box does in answer to it (OK's
//   click, the close Escape turns into, the character a key makes) is the
//   user's answer. The licence ends at the next press that is not taken,
//   when the box leaves sight, or when the box says the press's handling is
//   over (EndLicence); ResumeLicence brings back the same press's licence
//   (its release) while it still stands.
// - A close: one another program asked for ends the box, nothing written
//   (exit 1), whether or not it is armed; one that a licensed press leads to
//   is the answer; one the person made with no press the box saw (the
//   window manager's close button) is judged as a click of its own; one
//   whose origin the box cannot tell is dropped, the safe side: the box
//   stays up, and OK still answers.
// - OK shows as available while a fresh press of the kind the box would
//   most likely get (keys when focused, else clicks) would be taken, or a
//   licence runs.
#ifndef PELLORY_ANSWER_GATE_H
#define PELLORY_ANSWER_GATE_H

#include "Arming.h"

// Who made an input, as far as the platform can tell.
enum InputOrigin {
  kFromPerson,          // the person's own device (or an on-screen keyboard)
  kFromAnotherProgram,  // sent or posted by a program
  kFromUnknown          // the platform cannot tell
};

enum PressKind { kKeyPress, kClick, kAssistivePress };

enum GateVerdict {
  kDrop,           // not the user's answer: the box stays up
  kTakeAsAnswer,   // the user's answer: the box ends, "Shown:" is written
  kEndFromOutside  // another program ended the box: exit 1, nothing written
};

class AnswerGate {
 public:
  // Unseen, focused. delay and gap as Arming's.
  explicit AnswerGate(long delay = kArmingDelay, long gap = kPressGap);

  // Whether a person can see the box now (each box's seen decision); each
  // change to seen arms anew from now. Unseen ends the licence.
  void Seen(bool seen, unsigned long now);
  bool IsSeen() const { return arming_.IsSeen(); }

  // Whether keys reach the box (it has the keyboard focus); keys arm anew
  // from each gain of the focus while seen.
  void Focused(bool focused, unsigned long now);

  // A press at time when. repeat: the platform marks it as a held key's
  // auto-repeat (or a key already down). Keys that cannot answer (Tab, a
  // letter) are told too: they time the next press.
  GateVerdict Press(unsigned long when, PressKind kind, InputOrigin origin,
                    bool repeat);

  // A request to close the box, at time when.
  GateVerdict Close(unsigned long when, InputOrigin origin);

  // The licence of the press taken last (see above).
  bool Licensed() const { return licensed_; }
  void EndLicence() { licensed_ = false; }
  void ResumeLicence() { licensed_ = granted_; }

  // Whether OK shows as available at now.
  bool OkAvailable(unsigned long now) const {
    return UntilOkAvailable(now) == 0;
  }

  // Milliseconds from now until OK becomes available with no input: 0 when
  // it is, -1 while the box is unseen. The box looks again then.
  long UntilOkAvailable(unsigned long now) const;

 private:
  // Milliseconds from when until a key would be taken: the box seen and
  // focused for the delay, a pause since the last press; -1 when keys do
  // not reach it.
  long UntilKeysArmed(unsigned long when) const;

  // The presses, and the box seen since: clicks, assistive presses, the
  // person's close.
  Arming arming_;
  bool focused_;
  unsigned long keysFrom_;  // seen and focused since
  bool licensed_;
  bool granted_;  // the press taken last still stands
};

#endif
