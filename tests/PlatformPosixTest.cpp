// The host platform layer's message box against boxes that answer as told:
// which box it tries, and how each box's ending becomes the run's.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "DesktopBox.h"
#include "Platform.h"
#include "TerminalBox.h"

namespace {

DesktopBoxResult g_desktop = DesktopBoxResult::kUnavailable;
TerminalBoxResult g_terminal = TerminalBoxResult::kNoTerminal;

}  // namespace

// Stand-ins for the two boxes, linked in place of the real ones.
DesktopBoxResult ShowDesktopBox(std::u16string_view, std::u16string_view,
                                char (&problem)[kLoadProblemSize]) {
  snprintf(problem, kLoadProblemSize, "no such module");
  return g_desktop;
}
TerminalBoxResult ShowTerminalBox(std::u16string_view, std::u16string_view) {
  return g_terminal;
}

namespace {

// 1 when the box was taken as dismissed, 0 when not; or the run ends.
int Outcome(DesktopBoxResult desktop, TerminalBoxResult terminal) {
  g_desktop = desktop;
  g_terminal = terminal;
  return PlatformMessageBox(WIDE("Hello"), WIDE("Pellory")) ? 1 : 0;
}

TEST(PlatformMessageBoxDeathTest, EachBoxEndingBecomesTheRunsEnding) {
  setenv("DISPLAY", ":0", 1);
  using D = DesktopBoxResult;
  using T = TerminalBoxResult;
  struct Row {
    const char* name;
    D desktop;
    T terminal;
    int exitCode;  // -1: returns, dismissed; -2: returns, not dismissed
  };
  const Row rows[] = {
      {"desktop dismissed", D::kDismissed, T::kNoTerminal, -1},
      {"desktop out of memory", D::kOutOfMemory, T::kDismissed, 3},
      {"no desktop, terminal dismissed", D::kUnavailable, T::kDismissed, -1},
      {"terminal out of memory", D::kUnavailable, T::kOutOfMemory, 3},
      {"terminal gone", D::kUnavailable, T::kTerminalGone, -2},
      {"neither", D::kNotLoaded, T::kNoTerminal, -2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.exitCode >= 0) {
      EXPECT_EXIT(Outcome(row.desktop, row.terminal),
                  ::testing::ExitedWithCode(row.exitCode), "");
    } else {
      EXPECT_EQ(Outcome(row.desktop, row.terminal), row.exitCode == -1);
    }
  }
}

}  // namespace
