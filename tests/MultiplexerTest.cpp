// What tmux and GNU screen print when asked of the box's pane.
#include <gtest/gtest.h>

#include <string>

#include "Multiplexer.h"

namespace {

TEST(Multiplexer, TmuxShowsThePaneOfAnAttachedSessionsCurrentWindow) {
  // The session's clients, the window active, zoomed, the pane active.
  struct Row {
    const char* printed;
    PaneSight sight;
  } const rows[] = {
      {"1 1 0 1\n", kPaneShown},
      {"2 1 0 0\n", kPaneShown},   // another pane active beside it
      {"0 1 0 1\n", kPaneHidden},  // detached
      {"1 0 0 1\n", kPaneHidden},  // another window is the current one
      {"1 1 1 0\n", kPaneHidden},  // another pane zoomed over it
      {"1 1 1 1\n", kPaneShown},   // zoomed itself
      {"", kNoPaneSight},          // no answer: no server, no access
      {"can't find pane: %3\n", kNoPaneSight},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.printed);
    EXPECT_EQ(TmuxPaneSight(row.printed), row.sight);
  }
}

TEST(Multiplexer, ScreenShowsAnAttachedSession) {
  const std::string listed =
      "There are screens on:\n"
      "\t4242.pts-1.host\t(12/18/26 03:00:01)\t(Attached)\n"
      "\t4343.work\t(12/18/26 03:00:02)\t(Detached)\n"
      "2 Sockets in /run/screen/S-root.\n";
  EXPECT_EQ(ScreenPaneSight(listed, "4242.pts-1.host"), kPaneShown);
  EXPECT_EQ(ScreenPaneSight(listed, "4343.work"), kPaneHidden);
  EXPECT_EQ(ScreenPaneSight(listed, "4343"), kNoPaneSight);
  EXPECT_EQ(ScreenPaneSight("No Sockets found.\n", "4242.pts-1.host"),
            kNoPaneSight);
}

}  // namespace
