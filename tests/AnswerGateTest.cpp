// The one gate every box's input passes, and the wait for a held key's
// repeat on terminals that do not mark repeats.
#include <gtest/gtest.h>

#include <vector>

#include "AnswerGate.h"
#include "RepeatWait.h"

namespace {

// The steps that see, focus, end or resume only change the gate's state; kPress, kClose, kOk and
// kUntil also compare its reply with the step's expect.
enum Op {
  kSee,
  kUnsee,
  kFocus,
  kBlur,
  kPress,
  kClose,
  kEnd,
  kResume,
  kOk,
  kUntil
};

// One thing the box tells the gate or asks of it, at time t; expect: the
// verdict, OK's availability (0 or 1), or the milliseconds until OK.
struct Step {
  Op op;
  unsigned long t;
  // One field serves verdicts, yes or no, and milliseconds, since a verdict converts to long. A
  // step written as {kSee, kUp} leaves this and the fields below at their defaults, which Play
  // does not read for it.
  long expect = 0;
  PressKind kind = kKeyPress;
  InputOrigin origin = kFromPerson;
  bool repeat = false;
};
struct Row {
  const char* name;
  std::vector<Step> steps;
};

Step Key(unsigned long t, GateVerdict expect, InputOrigin origin = kFromPerson,
         bool repeat = false) {
  return {kPress, t, expect, kKeyPress, origin, repeat};
}
Step Click(unsigned long t, GateVerdict expect, PressKind kind = kClick) {
  return {kPress, t, expect, kind, kFromPerson, false};
}
// The press kind and the repeat flag only fill their places: Play hands the gate's Close just the
// time and the origin.
Step Close(unsigned long t, InputOrigin origin, GateVerdict expect) {
  return {kClose, t, expect, kKeyPress, origin, false};
}

// Each row gets a fresh gate, so no press or licence carries over from the row before. A fresh
// gate counts as focused: {kSee, kUp} alone is enough for a key to be taken later, and a row about
// an unfocused box has to begin with {kBlur, 0}.
void Play(const Row& row) {
  SCOPED_TRACE(row.name);
  AnswerGate gate;
  for (size_t i = 0; i < row.steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& s = row.steps[i];
    switch (s.op) {
      case kSee:
        gate.Seen(true, s.t);
        break;
      case kUnsee:
        gate.Seen(false, s.t);
        break;
      case kFocus:
        gate.Focused(true, s.t);
        break;
      case kBlur:
        gate.Focused(false, s.t);
        break;
      case kEnd:
        // Neither this nor ResumeLicence takes a time, so rows give these steps a t of 0.
        gate.EndLicence();
        break;
      case kResume:
        gate.ResumeLicence();
        break;
      case kPress:
        EXPECT_EQ(gate.Press(s.t, s.kind, s.origin, s.repeat), s.expect);
        break;
      case kClose:
        EXPECT_EQ(gate.Close(s.t, s.origin), s.expect);
        break;
      case kOk:
        EXPECT_EQ(gate.OkAvailable(s.t), s.expect != 0);
        break;
      case kUntil:
        // The reply is -1 when waiting alone will not help, as for an unseen box, and 0 when OK is
        // available now.
        EXPECT_EQ(gate.UntilOkAvailable(s.t), s.expect);
        break;
    }
  }
}

const unsigned long kUp = 1000;  // the box seen
// The first moment a press can be taken. The bound itself counts as armed: a key at kArmed
// answers, one at kArmed - 1 is dropped.
const unsigned long kArmed = kUp + kArmingDelay;

TEST(AnswerGate, PressesAnswerOnceArmedByTheirKindAndOrigin) {
  // Sight and focus are timed apart. A click needs the delay since the box was seen, a key also
  // needs it since the focus came: seen at 1000 and focused at 1500, keys arm at 1500 +
  // kArmingDelay. A dropped press holds off the next from its own time, so after a key dropped at
  // kArmed + 100 the next is taken at kArmed + 100 + kPressGap. Another program's press starts no
  // gap: one at kArmed - 10 leaves the person's key at kArmed free to answer.
  const Row rows[] = {
      {"a key once armed", {{kSee, kUp}, Key(kArmed, kTakeAsAnswer)}},
      {"a key just before", {{kSee, kUp}, Key(kArmed - 1, kDrop)}},
      {"nothing is taken before the box is seen", {Key(kArmed, kDrop)}},
      {"keys arm from the focus",
       {{kBlur, 0},
        {kSee, kUp},
        {kFocus, kUp + 500},
        Key(kArmed, kDrop),
        Key(kUp + 500 + kArmingDelay + 100, kTakeAsAnswer)}},
      {"a key never answers an unfocused box",
       {{kBlur, 0}, {kSee, kUp}, Key(kUp + 5000, kDrop)}},
      {"a click answers a box seen, focused or not",
       {{kBlur, 0}, {kSee, kUp}, Click(kArmed, kTakeAsAnswer)}},
      {"an assistive press as a click",
       {{kBlur, 0},
        {kSee, kUp},
        Click(kArmed - 1, kDrop, kAssistivePress),
        Click(kArmed + kPressGap, kTakeAsAnswer, kAssistivePress)}},
      {"a key right after a click waits for the gap",
       {{kSee, kUp},
        Click(kArmed, kTakeAsAnswer),
        Key(kArmed + 100, kDrop),
        Key(kArmed + 100 + kPressGap, kTakeAsAnswer)}},
      {"a click right after a key waits for the gap",
       {{kSee, kUp}, Key(kArmed, kTakeAsAnswer), Click(kArmed + 100, kDrop)}},
      {"another program's press is dropped and times nothing",
       {{kSee, kUp},
        Key(kArmed - 10, kDrop, kFromAnotherProgram),
        Key(kArmed, kTakeAsAnswer)}},
      {"another program's press is dropped however late",
       {{kSee, kUp}, Key(kUp + 9000, kDrop, kFromAnotherProgram)}},
      {"a press of unknown origin is judged as the person's",
       {{kSee, kUp}, Key(kArmed, kTakeAsAnswer, kFromUnknown)}},
      {"a repeat never answers",
       {{kSee, kUp}, Key(kUp + 9000, kDrop, kFromPerson, true)}},
      {"out of sight and back, it arms anew",
       {{kSee, kUp},
        {kUnsee, kUp + 1000},
        Key(kUp + 1500, kDrop),
        {kSee, kUp + 2000},
        Key(kUp + 2000 + kArmingDelay - 1, kDrop),
        Key(kUp + 2000 + kArmingDelay - 1 + kPressGap, kTakeAsAnswer)}},
      {"the focus gained while unseen arms nothing",
       {{kBlur, 0}, {kFocus, kUp}, Key(kUp + 9000, kDrop)}},
      {"focus lost and back, keys arm anew",
       {{kSee, kUp},
        {kBlur, kUp + 1000},
        {kFocus, kUp + 2000},
        Key(kUp + 2500, kDrop),
        Key(kUp + 2000 + kArmingDelay + kPressGap, kTakeAsAnswer)}},
  };
  for (const Row& row : rows) Play(row);
}

// A close another program asked for ends every box with exit 1, armed or
// not; the person's own close answers only as a press would.
TEST(AnswerGate, ClosesEndTheBoxOnlyForTheirOrigin) {
  // A taken press gives a licence: while it lasts, a close of unknown origin passes as that
  // press's result, even 1 ms after it. Leaving sight or a dropped press ends it; EndLicence
  // suspends it, and ResumeLicence restores it unless the box left sight meanwhile. The person's
  // own closes keep the gap as presses do: one is dropped at kArmed - 1, the next comes kPressGap
  // - 1 later and is dropped too, and the last, kPressGap + 2 after that, answers.
  const Row rows[] = {
      {"another program's close before arming",
       {{kSee, kUp}, Close(kUp + 100, kFromAnotherProgram, kEndFromOutside)}},
      {"another program's close once armed",
       {{kSee, kUp}, Close(kUp + 9000, kFromAnotherProgram, kEndFromOutside)}},
      {"another program's close while a licence runs",
       {{kSee, kUp},
        Key(kArmed, kTakeAsAnswer),
        Close(kArmed + 1, kFromAnotherProgram, kEndFromOutside)}},
      {"another program's close of an unseen box",
       {Close(kUp, kFromAnotherProgram, kEndFromOutside)}},
      {"the person's close is judged as a click",
       {{kBlur, 0},
        {kSee, kUp},
        Close(kArmed - 1, kFromPerson, kDrop),
        Close(kArmed + kPressGap - 2, kFromPerson, kDrop),
        Close(kArmed + 2 * kPressGap, kFromPerson, kTakeAsAnswer)}},
      {"the person's close of an unseen box",
       {Close(kUp + 9000, kFromPerson, kDrop)}},
      {"a close of unknown origin is dropped, armed or not",
       {{kSee, kUp},
        Close(kUp + 9000, kFromUnknown, kDrop),
        Key(kUp + 9000 + kPressGap, kTakeAsAnswer)}},
      {"a close a taken press leads to is the answer",
       {{kSee, kUp},
        Key(kArmed, kTakeAsAnswer),
        Close(kArmed + 1, kFromUnknown, kTakeAsAnswer)}},
      {"the licence ends when the box leaves sight",
       {{kSee, kUp},
        Key(kArmed, kTakeAsAnswer),
        {kUnsee, kArmed + 10},
        {kSee, kArmed + 20},
        Close(kArmed + 30, kFromUnknown, kDrop)}},
      {"the licence ends at a press not taken",
       {{kSee, kUp},
        Key(kArmed, kTakeAsAnswer),
        Key(kArmed + 50, kDrop),
        Close(kArmed + 60, kFromUnknown, kDrop)}},
      {"the licence ends with the press's handling and comes back at its "
       "release",
       {{kSee, kUp},
        Key(kArmed, kTakeAsAnswer),
        {kEnd, 0},
        Close(kArmed + 10, kFromUnknown, kDrop),
        {kResume, 0},
        Close(kArmed + 20, kFromUnknown, kTakeAsAnswer)}},
      {"a release after the box left sight brings no licence back",
       {{kSee, kUp},
        Key(kArmed, kTakeAsAnswer),
        {kEnd, 0},
        {kUnsee, kArmed + 10},
        {kSee, kArmed + 20},
        {kResume, 0},
        Close(kArmed + 30, kFromUnknown, kDrop)}},
  };
  for (const Row& row : rows) Play(row);
}

// What OK shows, and when the box must look again for it to change.
TEST(AnswerGate, OkIsAvailableExactlyWhenAPressWouldBeTaken) {
  // The literal 500 ties the rows to a delay of 700 ms: seen at 1000 and asked at 1200, 500 remain
  // until 1700. The gap can outlast the arming: after a press dropped at kArmed - 100, kPressGap -
  // 100 remain at kArmed. A running licence keeps OK available inside the gap of the press that
  // gave it, and ending the licence lets that gap show. Gaining the focus can turn an available OK
  // off again, for a full delay.
  const Row rows[] = {
      {"unseen", {{kOk, kUp, 0}, {kUntil, kUp, -1}}},
      {"arming, focused",
       {{kSee, kUp},
        {kOk, kArmed - 1, 0},
        {kUntil, kUp + 200, 500},
        {kOk, kArmed, 1},
        {kUntil, kArmed, 0}}},
      {"unfocused, it shows what a click would get",
       {{kBlur, 0}, {kSee, kUp}, {kOk, kArmed, 1}}},
      {"the focus gained arms the keys anew",
       {{kBlur, 0},
        {kSee, kUp},
        {kFocus, kArmed + 100},
        {kOk, kArmed + 100, 0},
        {kUntil, kArmed + 100, kArmingDelay}}},
      {"after a press not taken, the gap",
       {{kSee, kUp},
        Key(kArmed - 100, kDrop),
        {kUntil, kArmed, kPressGap - 100}}},
      {"while a licence runs, at once",
       {{kSee, kUp},
        Key(kArmed, kTakeAsAnswer),
        {kOk, kArmed + 1, 1},
        {kUntil, kArmed + 1, 0},
        {kEnd, 0},
        {kOk, kArmed + 1, 0}}},
  };
  for (const Row& row : rows) Play(row);
}

// A terminal that does not mark repeats: an answering key waits for the
// held key's next repeat, longer where it may be a slow first repeat.
TEST(RepeatWait, AnAnswerWaitsForTheNextRepeatAsLongAsOneCanTake) {
  // kAnswer and kOther are keys without a repeat mark, kMarked is an answering key on a terminal
  // that marks repeats, and kShow is the box coming into sight again.
  enum What { kAnswer, kOther, kMarked, kCancel, kShow };
  struct Event {
    What what;
    unsigned long t;
  };
  struct WaitRow {
    const char* name;
    std::vector<Event> events;
    // The moment the wait is asked about. The reply expected then is -1 when no answer is waiting,
    // 0 when it need wait no longer, and otherwise the milliseconds left.
    unsigned long at;
    long until;
  };
  const unsigned long up = 1000;
  // The wait depends on the quiet before the answering key, counted from the box's coming or the
  // last key, whichever is later: less than kLongestRepeatDelay gives the slow wait, exactly that
  // much the short one. The two literal 21s tie the waits to numbers: 399 ms spent and 21 left
  // make 420, longer than the 400 ms between repeats at 2.5 a second; 99 and 21 make 120, longer
  // than the 100 ms at 10 a second.
  const WaitRow rows[] = {
      {"none waits", {}, up + 5000, -1},
      {"long after the box came",
       {{kAnswer, up + 3000}},
       up + 3000,
       kRepeatWait},
      {"its wait runs out", {{kAnswer, up + 3000}}, up + 3000 + kRepeatWait, 0},
      {"just past the longest repeat delay after the box",
       {{kAnswer, up + kLongestRepeatDelay}},
       up + kLongestRepeatDelay,
       kRepeatWait},
      {"within the longest repeat delay of the box",
       {{kAnswer, up + kLongestRepeatDelay - 1}},
       up + kLongestRepeatDelay - 1,
       kSlowRepeatWait},
      {"within the longest repeat delay of the key before",
       {{kOther, up + 5000}, {kAnswer, up + 5900}},
       up + 5900,
       kSlowRepeatWait},
      {"the slow wait part spent",
       {{kAnswer, up + 900}},
       up + 1000,
       kSlowRepeatWait - 100},
      {"a terminal that marks repeats", {{kMarked, up + 100}}, up + 100, 0},
      {"any key meanwhile was its repeat",
       {{kAnswer, up + 3000}, {kOther, up + 3050}},
       up + 3100,
       -1},
      {"cancelled",
       {{kAnswer, up + 3000}, {kCancel, up + 3010}},
       up + 3020,
       -1},
      {"shown again: cancelled",
       {{kAnswer, up + 3000}, {kShow, up + 3010}},
       up + 3010,
       -1},
      // Keyboards' slowest settings: a first repeat 1 s after the key went
      // down, then 2.5 a second; at the fastest rate bars a plain press
      // waits, 10 a second.
      {"the slowest repeat's next comes while it waits",
       {{kAnswer, up + 1000}},
       up + 1399,
       21},
      {"the fastest waiting rate's next repeat comes while it waits",
       {{kAnswer, up + 3000}},
       up + 3099,
       21},
      {"shown again: quiet from then",
       {{kAnswer, up + 3000}, {kShow, up + 3010}, {kAnswer, up + 3500}},
       up + 3500,
       kSlowRepeatWait},
  };
  for (const WaitRow& row : rows) {
    SCOPED_TRACE(row.name);
    RepeatWait wait(up);
    for (const Event& e : row.events) {
      switch (e.what) {
        case kAnswer:
          // The first flag says that the key would answer, the second that the terminal marks
          // repeats; with both set there is nothing to wait for.
          wait.Key(e.t, true, false);
          break;
        case kOther:
          wait.Key(e.t, false, false);
          break;
        case kMarked:
          wait.Key(e.t, true, true);
          break;
        case kCancel:
          wait.Cancel();
          break;
        case kShow:
          wait.Seen(e.t);
          break;
      }
    }
    EXPECT_EQ(wait.UntilAnswer(row.at), row.until);
  }
}

}  // namespace
