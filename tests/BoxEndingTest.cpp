// How the Windows box may end: each message that would end it, by who sent
// it, against what the user's presses have licensed.
#include <gtest/gtest.h>

#include <vector>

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

// A close from outside ends the box as closed even under a licence, while a command from outside
// is refused unless it is an accessibility tool's press. What the box sends itself passes only
// under a licence. A queued SC_CLOSE does not show who caused it, so next decides: kUsers makes it
// the answer if the box stayed in sight, kNobodys refuses it, and kAnyones ends the box as closed.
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
    // Long past the arming, so a refusal in a row without a taken press comes from the missing
    // licence and not from an unarmed box.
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
        // Still within the gap after the press, so an ending accepted as the answer rests on that
        // press and not on a new one.
        now = armed + 10;
        // Only kLicensed stays inside the press's handling. For kTakenAndDone the licence is
        // suspended, yet its queued SC_CLOSE still answers through kUsers.
        if (row.before != kLicensed) gate.EndLicence();
        if (row.before == kTakenThenAway || row.before == kReleasedAfterAway) {
          // Leaving sight for even 1 ms withdraws what the press allowed: the same SC_CLOSE marked
          // kUsers is then refused.
          gate.Seen(false, armed + 5);
          gate.Seen(true, armed + 6);
        }
        // Called after the box was away, this must bring no licence back; the row expects OK's
        // command to be refused.
        if (row.before == kReleasedAfterAway) gate.ResumeLicence();
        break;
      case kHeldKey:
        // The last argument marks a repeat, which is dropped and gives no licence although the box
        // is armed.
        gate.Press(armed, kKeyPress, kFromPerson, true);
        break;
    }
    EXPECT_EQ(JudgeEnding(row.ending, row.origin, row.next,
                          row.accessibilityPress, &gate, now),
              row.verdict);
  }
}

// The window menu the person opened (Alt+Space, taken at 3000): what each
// input does, in order, and whose the Close it may post is once it ends.
TEST(BoxEnding, OnlyThePersonsOwnInputPicksFromTheWindowMenu) {
  // A key message's lParam has the repeat count in its low word and the scan code in bits 16 to
  // 23. TranslateMessage gives the character it posts the lParam of its key, which ties a 'c' to
  // the key it was made of.
  const long kC = 0x2E0001;      // the lParam of C's key, and of its 'c'
  const long kDown = 0x500001;   // the Down arrow's
  const long kEnter = 0x1C0001;  // Enter's, and of its '\r'
  struct Step {
    MenuInput input;
    // True also for a character made of the person's own key, since TranslateMessage posts it to
    // the queue.
    bool posted;
    // Bit 30, 0x40000000, means that the key was already down: the 'c' of a held C is stopped.
    long data;  // a key's lParam
    unsigned long at;
    bool reaches;  // the menu may act on it
  };
  struct Row {
    const char* name;
    // A character reaches the menu only if it belongs to the key just before it: after the
    // person's Down arrow, a posted 'c' carries kC instead of kDown and is stopped. A button's
    // release gets through only if both it and a press made while the menu was open are the
    // person's.
    std::vector<Step> steps;
    // The last input decides: the person's Enter followed by a posted one gives kNobodys. Posted
    // keys may reach the menu, because JudgeEnding refuses a queued SC_CLOSE marked that way.
    NextClose close;
  } const rows[] = {
      {"another program posts 'c'",
       {{kMenuCharacter, true, 1, 3600, false}},
       kNobodys},
      {"another program posts C's key, and the 'c' made of it picks Close",
       {{kMenuKey, true, kC, 3600, true},
        {kMenuCharacter, true, kC, 3600, true}},
       kNobodys},
      {"another program posts C's key up",
       {{kMenuOtherInput, true, kC, 3600, true}},
       kNobodys},
      {"another program posts Enter (as the system does to drop the menu "
       "open), and the '\\r' made of it",
       {{kMenuEnter, true, 0, 3600, true},
        {kMenuCharacter, true, 0, 3600, true}},
       kNobodys},
      {"the person's Enter, then another program's",
       {{kMenuEnter, false, kEnter, 3600, true},
        {kMenuEnter, true, kEnter, 3610, true}},
       kNobodys},
      {"another program posts C's key, then 'c' of its own after the "
       "person's Down arrow",
       {{kMenuKey, true, kC, 3600, true},
        {kMenuKey, false, kDown, 3610, true},
        {kMenuCharacter, true, kC, 3620, false}},
       kNobodys},
      {"another program posts a click on Close",
       {{kMenuButton, true, 0, 3600, true},
        {kMenuButtonUp, true, 0, 3600, false}},
       kNobodys},
      {"another program posts the button's release as the person holds it",
       {{kMenuButton, false, 0, 3600, true},
        {kMenuButtonUp, true, 0, 3610, false}},
       kNobodys},
      {"another program posts 'c' after the person's Down arrow",
       {{kMenuKey, false, kDown, 3600, true},
        {kMenuCharacter, true, kC, 3610, false}},
       kNobodys},
      {"the person's C: its key, then its 'c'",
       {{kMenuKey, false, kC, 3600, true},
        {kMenuCharacter, true, kC, 3600, true}},
       kUsers},
      {"the person's Down arrow, then Enter",
       {{kMenuKey, false, kDown, 3600, true},
        {kMenuEnter, false, kEnter, 4200, true},
        {kMenuCharacter, true, kEnter, 4200, true}},
       kUsers},
      {"the person's click on Close",
       {{kMenuButton, false, 0, 3600, true},
        {kMenuButtonUp, false, 0, 3700, true}},
       kUsers},
      {"the person's C too soon after Alt+Space, then at a human pace",
       {{kMenuKey, false, kC, 3200, true},
        {kMenuCharacter, true, kC, 3200, false},
        {kMenuKey, false, kC, 3800, true},
        {kMenuCharacter, true, kC, 3800, true}},
       kUsers},
      {"Enter too soon after the arrow before it",
       {{kMenuKey, false, kDown, 3600, true},
        {kMenuEnter, false, kEnter, 3700, false},
        {kMenuCharacter, true, kEnter, 3700, false}},
       kNobodys},
      {"a held C's repeat",
       {{kMenuKey, false, kC | 0x40000000, 3600, true},
        {kMenuCharacter, true, kC | 0x40000000, 3600, false}},
       kNobodys},
      {"a button let go whose press came before the menu",
       {{kMenuButtonUp, false, 0, 3600, false}},
       kNobodys},
      {"the person's C, then Escape: the menu closed, nothing picked",
       {{kMenuKey, false, kC, 3600, true},
        {kMenuKey, false, 0x10001, 4200, true}},
       kNobodys},
      {"the person's key let go, their Alt",
       {{kMenuOtherInput, false, 0, 3600, true}},
       kNobodys},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AnswerGate gate;
    gate.Seen(true, 1000);
    // Alt+Space starts the gap that the menu's inputs must keep too. The person's C at 3200 comes
    // 200 ms later, so its 'c' is stopped; C at 3800, 600 ms after that, picks. Enter at 3700 is
    // stopped likewise, 100 ms after the arrow at 3600, while Enter at 4200 gets through.
    ASSERT_EQ(gate.Press(3000, kKeyPress, kFromPerson, false), kTakeAsAnswer);
    MenuPicks menu;
    menu.Opened();
    for (size_t i = 0; i < row.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = row.steps[i];
      EXPECT_EQ(menu.Allow(step.input, step.posted, step.data, step.at, &gate),
                step.reaches);
    }
    // Asked after the last input: the result is what JudgeEnding takes as next for the SC_CLOSE
    // the menu may have posted.
    EXPECT_EQ(menu.Closed(), row.close);
  }
}

}  // namespace
