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
// The desktop box ends the run from inside, where the toolkit cannot return.
bool g_desktopEndsInside = false;
TerminalBoxResult g_terminal = TerminalBoxResult::kNoTerminal;

}  // namespace

// Stand-ins for the two boxes, linked in place of the real ones.
DesktopBoxResult ShowDesktopBox(std::u16string_view, std::u16string_view,
                                DesktopBoxEnd end,
                                char (&problem)[kLoadProblemSize]) {
  snprintf(problem, kLoadProblemSize, "no such module");
  if (g_desktopEndsInside) end(g_desktop);
  return g_desktop;
}
TerminalBoxResult ShowTerminalBox(std::u16string_view, std::u16string_view) {
  return g_terminal;
}

namespace {

// 1 when the box was taken as dismissed, 0 when not; or the run ends.
int Outcome(DesktopBoxResult desktop, TerminalBoxResult terminal,
            bool endsInside = false) {
  g_desktop = desktop;
  g_desktopEndsInside = endsInside;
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
    bool endsInside = false;
    const char* says = "";
  };
  const char* closed =
      "pellory: the message box was closed by another program; nothing was "
      "acknowledged\n";
  const char* lost =
      "pellory: the connection to the display was lost while the message "
      "was shown; nothing was acknowledged\n";
  const Row rows[] = {
      {"desktop dismissed", D::kDismissed, T::kNoTerminal, -1},
      {"desktop out of memory", D::kOutOfMemory, T::kDismissed, 3},
      {"no desktop, terminal dismissed", D::kUnavailable, T::kDismissed, -1},
      {"terminal out of memory", D::kUnavailable, T::kOutOfMemory, 3},
      // Each way to nothing acknowledged, in a sentence of its own.
      {"terminal gone", D::kUnavailable, T::kTerminalGone, -2, false,
       "pellory: the terminal went away while the message was shown; nothing "
       "was acknowledged\n"},
      {"not loaded, terminal gone", D::kNotLoaded, T::kTerminalGone, -2, false,
       "pellory: the desktop box could not be loaded (no such module), and "
       "the terminal went away while the message was shown; nothing was "
       "acknowledged\n"},
      {"orphaned", D::kUnavailable, T::kBackground, -2, false,
       "pellory: the terminal belongs to another job, and this program runs "
       "orphaned in the background; nothing was acknowledged\n"},
      {"not loaded, orphaned", D::kNotLoaded, T::kBackground, -2, false,
       "pellory: the desktop box could not be loaded (no such module); the "
       "terminal belongs to another job, and this program runs orphaned in "
       "the background; nothing was acknowledged\n"},
      {"display unusable, no terminal", D::kUnavailable, T::kNoTerminal, -2,
       false,
       "pellory: the display could not be used, and neither /dev/tty nor "
       "standard input and output are a terminal; nothing was "
       "acknowledged\n"},
      {"not loaded, no terminal", D::kNotLoaded, T::kNoTerminal, -2, false,
       "pellory: the desktop box could not be loaded (no such module), and "
       "neither /dev/tty nor standard input and output are a terminal; "
       "nothing was acknowledged\n"},
      // Never the terminal box after: the message was on the desktop.
      {"desktop closed from outside", D::kClosedFromOutside, T::kDismissed, -2,
       false, closed},
      {"desktop's display lost", D::kDisplayLost, T::kDismissed, -2, false,
       lost},
      {"desktop destroyed under the toolkit", D::kClosedFromOutside,
       T::kDismissed, 1, true, closed},
      {"desktop's display lost under the toolkit", D::kDisplayLost,
       T::kDismissed, 1, true, lost},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.exitCode >= 0) {
      EXPECT_EXIT(Outcome(row.desktop, row.terminal, row.endsInside),
                  ::testing::ExitedWithCode(row.exitCode), row.says);
    } else {
      testing::internal::CaptureStderr();
      EXPECT_EQ(Outcome(row.desktop, row.terminal), row.exitCode == -1);
      std::string said = testing::internal::GetCapturedStderr();
      if (*row.says != '\0') {
        EXPECT_EQ(said, row.says);
      }
    }
  }
}

}  // namespace
