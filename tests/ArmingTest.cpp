// The one rule every box follows before it takes an answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Arming.h"

namespace {

// A box shown at time 1000; inputs (time, whether taken) in order.
struct Input {
  unsigned long when;
  bool taken;
};
struct Row {
  const char* name;
  std::vector<Input> inputs;
};

TEST(Arming, TakesOnlyInputAfterTheBoxHasBeenQuietLongEnough) {
  const unsigned long shown = 1000;
  const unsigned long armed = shown + kArmingDelay;
  const Row rows[] = {
      {"a deliberate key once armed", {{armed, true}}},
      {"a key just before arming", {{armed - 1, false}, {armed, false}}},
      {"a key right after the box appears, then one that waits it out",
       {{shown + 100, false}, {shown + 100 + kArmingDelay, true}}},
      // Auto-repeat every 33 ms from a key held since before the box: never
      // taken, however long it is held, until it has been let go a while.
      {"a held key's repeats",
       {{shown + 30, false},
        {shown + 663, false},
        {shown + 696, false},
        {shown + 729, false},
        {shown + 762, false},
        {shown + 762 + kArmingDelay - 1, false},
        {shown + 762 + kArmingDelay - 1 + kArmingDelay, true}}},
      // Typing meant for another window, 110 ms apart, running on.
      {"typing that runs on",
       {{shown + 50, false},
        {shown + 160, false},
        {shown + 270, false},
        {shown + 380, false},
        {shown + 490, false},
        {shown + 600, false},
        {shown + 710, false},
        {shown + 820, false},
        {shown + 820 + kArmingDelay, true}}},
      // Typed before the box came: it was not on screen to be aimed at, but
      // that input does not hold it off either.
      {"typed ahead", {{shown - 500, false}, {armed, true}}},
      {"once armed, stays armed while answered",
       {{armed + 5000, true}, {armed + 5001, true}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Arming arming;
    arming.Shown(shown);
    for (size_t i = 0; i < row.inputs.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(arming.Input(row.inputs[i].when), row.inputs[i].taken);
    }
  }
}

TEST(Arming, NothingIsTakenWhileHiddenAndItArmsAnewOnReturn) {
  Arming arming;
  EXPECT_FALSE(arming.Input(100000));  // never shown
  EXPECT_EQ(arming.UntilArmed(100000), -1);
  arming.Shown(0);
  EXPECT_TRUE(arming.Input(kArmingDelay));
  arming.Hidden();
  EXPECT_FALSE(arming.Input(10000));
  EXPECT_EQ(arming.UntilArmed(10000), -1);
  arming.Shown(20000);
  EXPECT_FALSE(arming.IsArmed(20000 + kArmingDelay - 1));
  EXPECT_EQ(arming.UntilArmed(20000 + 200), kArmingDelay - 200);
  EXPECT_EQ(arming.UntilArmed(20000 + kArmingDelay), 0);
  EXPECT_TRUE(arming.Input(20000 + kArmingDelay));
}

// Windows' tick count wraps after 49 days; the box shown just before.
TEST(Arming, WorksAcrossAWrapOfTheClock) {
  const unsigned long shown = 0xFFFFFFFFUL - 100;
  const unsigned long early = (shown + 200) & 0xFFFFFFFFUL;
  Arming arming;
  arming.Shown(shown);
  EXPECT_FALSE(arming.Input(early));
  EXPECT_FALSE(arming.Input(early + kArmingDelay - 1));
  EXPECT_TRUE(arming.Input(early + kArmingDelay - 1 + kArmingDelay));
}

}  // namespace
