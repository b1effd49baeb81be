// How the Windows box may end: each message that would end it, by who sent
// it, against what the user's presses have licensed.
#include <gtest/gtest.h>

#include "BoxEnding.h"

namespace {

// What the user's presses left before the message came.
enum Before {
  kNothingTaken,       // seen and armed, no press taken
  kLicensed,           // a press taken, its handling under way
  kTakenAndDone,       // a press taken, its handling over (Alt+F4's SC_CLOSE
                       // comes as a later message)
  kTakenThenAway,      // a press taken, then the box out of sight and back
  kReleasedAfterAway,  // the same, then the press's release (Space, a
                       // click on OK: the button acts at the release)
  kHeldKey,            // a held key's repeat, dropped
};

TEST(BoxEnding, EachEndingByWhoSentItAndWhatTheUserLicensed) {
  struct Row {
    const char* name;
    Before before;
    Ending ending;
    MessageOrigin origin;
    NextClose next;
    bool accessibilityPress;
    EndingVerdict verdict;
  } const rows[] = {
      {"OK's command under the licence of the user's press", kLicensed,
       kButtonCommand, kOwnThread, kAnyones, false, kLetThrough},
      {"a command the box sends itself with no press behind it", kNothingTaken,
       kButtonCommand, kOwnThread, kAnyones, false, kRefuse},
      {"OK's command from an accessibility tool's press", kNothingTaken,
       kButtonCommand, kSentByAnotherThread, kAnyones, true, kLetThrough},
      {"a command another program sends", kLicensed, kButtonCommand,
       kSentByAnotherThread, kAnyones, false, kRefuse},
      {"a command another program posts", kLicensed, kButtonCommand, kQueued,
       kAnyones, false, kRefuse},
      {"WM_CLOSE another program sends, armed", kNothingTaken, kCloseMessage,
       kSentByAnotherThread, kAnyones, false, kEndClosed},
      {"WM_CLOSE or WM_QUIT posted", kLicensed, kCloseMessage, kQueued,
       kAnyones, false, kEndClosed},
      {"the close button's close, under the click's licence", kLicensed,
       kCloseMessage, kOwnThread, kAnyones, false, kEndAsAnswer},
      {"a close the box sends itself with no press behind it", kNothingTaken,
       kCloseMessage, kOwnThread, kAnyones, false, kRefuse},
      {"SC_CLOSE another program posts", kNothingTaken, kSystemClose, kQueued,
       kAnyones, false, kEndClosed},
      {"SC_CLOSE another program sends", kLicensed, kSystemClose,
       kSentByAnotherThread, kAnyones, false, kEndClosed},
      {"Alt+F4 taken: its SC_CLOSE", kTakenAndDone, kSystemClose, kQueued,
       kUsers, false, kEndAsAnswer},
      {"Alt+F4 taken, the box out of sight before its SC_CLOSE", kTakenThenAway,
       kSystemClose, kQueued, kUsers, false, kRefuse},
      {"SC_CLOSE another program sends as Alt+F4's is due", kTakenAndDone,
       kSystemClose, kSentByAnotherThread, kUsers, false, kEndClosed},
      {"Close on a window menu another program opened", kTakenAndDone,
       kSystemClose, kQueued, kNobodys, false, kRefuse},
      {"Space taken, the box away and back before its release: OK's command",
       kReleasedAfterAway, kButtonCommand, kOwnThread, kAnyones, false,
       kRefuse},
      {"F4 held down while another program posts SC_CLOSE", kHeldKey,
       kSystemClose, kQueued, kAnyones, false, kEndClosed},
  };
  const unsigned long armed = 1000 + kArmingDelay;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AnswerGate gate;
    gate.Seen(true, 1000);
    unsigned long now = armed + 2000;
    switch (row.before) {
      case kNothingTaken:
        break;
      case kLicensed:
      case kTakenAndDone:
      case kTakenThenAway:
      case kReleasedAfterAway:
        ASSERT_EQ(gate.Press(armed, kKeyPress, kFromPerson, false),
                  kTakeAsAnswer);
        now = armed + 10;
        if (row.before != kLicensed) gate.EndLicence();
        if (row.before == kTakenThenAway || row.before == kReleasedAfterAway) {
          gate.Seen(false, armed + 5);
          gate.Seen(true, armed + 6);
        }
        if (row.before == kReleasedAfterAway) gate.ResumeLicence();
        break;
      case kHeldKey:
        gate.Press(armed, kKeyPress, kFromPerson, true);
        break;
    }
    EXPECT_EQ(JudgeEnding(row.ending, row.origin, row.next,
                          row.accessibilityPress, &gate, now),
              row.verdict);
  }
}

}  // namespace
