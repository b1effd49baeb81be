// The one rule every box follows before it takes an answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Arming.h"

namespace {

// A box shown at time 1000; presses (time, repeat, whether taken) in order.
struct Press {
  unsigned long when;
  bool repeat;
  bool taken;
};
struct Row {
  const char* name;
  std::vector<Press> presses;
};

TEST(Arming, TakesAFreshPressOnceTheBoxHasBeenUpAndThePressesBeforeItPaused) {
  const unsigned long shown = 1000;
  const unsigned long armed = shown + kArmingDelay;
  const Row rows[] = {
      {"a deliberate key once armed", {{armed, false, true}}},
      {"a key just before arming, then none taken within the gap",
       {{armed - 1, false, false}, {armed + kPressGap - 2, false, false}}},
      {"a key just before arming, then one a gap later",
       {{armed - 1, false, false}, {armed - 1 + kPressGap, false, true}}},
      // Auto-repeat every 33 ms from a key held since before the box: its
      // presses never pause long enough, however long it is held.
      {"a held key's repeats, unmarked",
       {{shown + 30, false, false},
        {shown + 663, false, false},
        {shown + 696, false, false},
        {shown + 729, false, false},
        {shown + 762, false, false},
        {shown + 795, false, false}}},
      // A repeat delay longer than the arming delay: the first repeat comes
      // after a long pause, and only its mark tells it from a press.
      {"a held key's first repeat after a 1000 ms delay",
       {{shown + 100, false, false},
        {shown + 1100, true, false},
        {shown + 1140, true, false}}},
      {"a repeat is never taken, however late", {{shown + 5000, true, false}}},
      // Typing meant for another window, 110 ms apart, running on.
      {"typing that runs on",
       {{shown + 50, false, false},
        {shown + 160, false, false},
        {shown + 270, false, false},
        {shown + 710, false, false},
        {shown + 820, false, false},
        {shown + 820 + kPressGap, false, true}}},
      {"a double click landing once armed",
       {{armed + 100, false, true}, {armed + 400, false, false}}},
      // Typed before the box came: it holds nothing off once the box has
      // been up long enough.
      {"typed ahead", {{shown - 500, false, false}, {armed, false, true}}},
      {"once answered, a later press is taken too",
       {{armed + 5000, false, true}, {armed + 5000 + kPressGap, false, true}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Arming arming;
    arming.Seen(shown);
    for (size_t i = 0; i < row.presses.size(); ++i) {
      SCOPED_TRACE(i);
      const Press& press = row.presses[i];
      EXPECT_EQ(arming.Press(press.when, press.repeat), press.taken);
    }
  }
}

// A person who presses 0.2 s after the box appears, then every T: at
// T >= kPressGap the first press at or after kArmingDelay is taken; faster
// presses are taken at the first one after a pause of kPressGap.
TEST(Arming, TheImpatientUserIsAnsweredAtAHumanPace) {
  struct Pace {
    long every;
    long pauseAfter;  // ms into the run when a pause of kPressGap comes, or 0
    long answeredAt;  // ms after the box appeared, -1 for never (in 8 s)
  };
  const Pace paces[] = {
      {300, 0, -1},    {450, 0, -1},
      {500, 0, 700},   {600, 0, 800},
      {650, 0, 850},   {800, 0, 1000},
      {1000, 0, 1200}, {300, 1400, 1400 + kPressGap},
  };
  for (const Pace& pace : paces) {
    SCOPED_TRACE(pace.every);
    Arming arming;
    arming.Seen(0);
    long answered = -1;
    long at = 200;
    while (at <= 8000) {
      if (arming.Press(static_cast<unsigned long>(at))) {
        answered = at;
        break;
      }
      at += pace.every;
      if (pace.pauseAfter != 0 && at > pace.pauseAfter &&
          at - pace.every <= pace.pauseAfter) {
        at = at - pace.every + kPressGap;
      }
    }
    EXPECT_EQ(answered, pace.answeredAt);
  }
}

TEST(Arming, NothingIsTakenWhileHiddenAndItArmsAnewOnReturn) {
  Arming arming;
  EXPECT_FALSE(arming.Press(100000));  // never shown
  EXPECT_EQ(arming.UntilArmed(100000), -1);
  arming.Seen(200000);
  EXPECT_EQ(arming.UntilArmed(200000 + 100), kArmingDelay - 100);
  EXPECT_TRUE(arming.Press(200000 + kArmingDelay));
  arming.Unseen();
  EXPECT_FALSE(arming.IsSeen());
  EXPECT_FALSE(arming.Press(210000));
  EXPECT_EQ(arming.UntilArmed(210000), -1);
  arming.Seen(220000);
  EXPECT_FALSE(arming.IsArmed(220000 + kArmingDelay - 1));
  EXPECT_EQ(arming.UntilArmed(220000 + 200), kArmingDelay - 200);
  EXPECT_EQ(arming.UntilArmed(220000 + kArmingDelay), 0);
  // A press dropped holds the next off for the gap, which UntilArmed counts.
  EXPECT_FALSE(arming.Press(220000 + 600));
  EXPECT_EQ(arming.UntilArmed(220000 + kArmingDelay),
            600 + kPressGap - kArmingDelay);
  EXPECT_TRUE(arming.IsArmed(220000 + 600 + kPressGap));
}

// Windows' tick count wraps after 49 days; the box shown just before.
TEST(Arming, WorksAcrossAWrapOfTheClock) {
  const unsigned long shown = 0xFFFFFFFFUL - 100;
  const unsigned long early = (shown + 200) & 0xFFFFFFFFUL;
  Arming arming;
  arming.Seen(shown);
  EXPECT_FALSE(arming.Press(early));
  EXPECT_FALSE(arming.Press(early + kPressGap - 1));
  EXPECT_TRUE(arming.Press(early + kPressGap - 1 + kPressGap));
}

}  // namespace
