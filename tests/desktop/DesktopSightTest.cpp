// What keeps the desktop dialog out of sight on a virtual X display, and
// arms it anew when it is back: covers, the screen's edge, scale, the saver,
// the window manager hiding or shading it, under compositors.
#include "desktop/DesktopFixture.h"

namespace {

// A dialog wholly covered by another window takes no answer, though it has
// the focus, with or without a window manager and a compositor (which keeps
// the server from telling a window it is obscured); uncovered, it arms anew
// and does.
TEST_F(DesktopEndToEndTest, CoveredDialogTakesNoAnswer) {
  struct Row {
    const char* name;
    const char* manager;                  // none when empty
    std::vector<std::string> compositor;  // none when empty
    std::vector<std::string> cover;
  };
  const std::string cover = PELLORY_COVER;
  const Row rows[] = {
      // With no window manager, a window mapped later lies above.
      {"a window mapped above it",
       "",
       {},
       {"xmessage", "-geometry", "1024x768+0+0", "cover"}},
      {"a window kept above and raised over it, no compositor",
       "openbox",
       {},
       {cover, "above"}},
      {"an override-redirect window under picom",
       "openbox",
       {"picom", "--backend", "xrender"},
       {cover, "override-redirect"}},
      {"a window kept above that takes no focus, under xcompmgr",
       "metacity",
       {"xcompmgr"},
       {cover, "above"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFileBytes(ReturnFilePath(), kEarlier);
    std::optional<WindowManager> manager;
    if (*row.manager != '\0') manager.emplace(row.manager);
    std::optional<Compositor> compositor;
    if (!row.compositor.empty()) compositor.emplace(row.compositor);
    pid_t pid = StartProgram("Hello desktop");
    std::string window = FindDialog();
    ASSERT_NE(window, "");
    pid_t covering = Spawn(row.cover);
    ASSERT_NE(FindWindow(row.cover[0] == "xmessage" ? "xmessage" : "cover",
                         kHelperWindowSeconds, true),
              "");
    PressWhenArmed(window, {"Return"});
    bool up = StillUp(pid);
    kill(covering, SIGTERM);
    WaitWithTimeout(covering, 10);
    if (up) AnsweredAfterAPause(pid, "Hello desktop");
  }
}

// A person must be able to see some of the text and some of OK for the
// dialog to take an answer; a window that takes no input does not hide it.
// Covers lie where the dialog is, not at the screen's corner, and come once
// it has armed: it arms anew when they go.
TEST_F(DesktopEndToEndTest, SeenOnlyWhileSomeOfTheTextAndOfOkAreInView) {
  struct Row {
    const char* name;
    // cover.py's place and options for the dialog at g; none when empty.
    std::function<std::vector<std::string>(const WindowGeometry& g)> cover;
    bool answers;
    // Where the dialog is moved to first; not moved when empty.
    std::function<std::vector<std::string>(const WindowGeometry& g)> move;
    std::vector<std::string> compositor;  // none when empty
  };
  auto none = [](const WindowGeometry&) { return std::vector<std::string>(); };
  const Row rows[] = {
      {"a window over the dialog alone",
       [](const WindowGeometry& g) {
         return std::vector<std::string>{
             Geometry(g.x - 5, g.y - 5, g.width + 10, g.height + 10)};
       },
       false,
       none,
       {}},
      {"a window over the text, OK's row in view",
       [](const WindowGeometry& g) {
         return std::vector<std::string>{Geometry(
             g.x - 5, g.y - 5, g.width + 10, g.height - kButtonRowHeight + 5)};
       },
       false,
       none,
       {}},
      {"a window over the left half of OK's row",
       [](const WindowGeometry& g) {
         return std::vector<std::string>{
             Geometry(g.x - 5, g.y + g.height - kButtonRowHeight,
                      g.width / 2 + 5, kButtonRowHeight + 5)};
       },
       true,
       none,
       {}},
      {"moved up until only OK's row is on the screen",
       none,
       false,
       [](const WindowGeometry& g) {
         return std::vector<std::string>{
             std::to_string(g.x), std::to_string(kButtonRowHeight - g.height)};
       },
       {}},
      {"a window mapped in the same moment as Enter",
       [](const WindowGeometry& g) {
         return std::vector<std::string>{
             Geometry(g.x - 5, g.y - 5, g.width + 10, g.height + 10),
             "then-key", "Return"};
       },
       false,
       none,
       {}},
      {"a black click-through overlay over the screen, under picom",
       [](const WindowGeometry&) {
         return std::vector<std::string>{"click-through"};
       },
       false,
       none,
       {"picom", "--backend", "xrender"}},
      {"a black click-through overlay over the screen",
       [](const WindowGeometry&) {
         return std::vector<std::string>{"click-through"};
       },
       false,
       none,
       {}},
      {"a ring 6 pixels wide round the dialog",
       [](const WindowGeometry& g) {
         return std::vector<std::string>{
             Geometry(g.x - 6, g.y - 6, g.width + 12, g.height + 12), "ring",
             "6"};
       },
       true,
       none,
       {}},
      {"a window drawn at opacity 0 over the dialog, under picom",
       [](const WindowGeometry& g) {
         return std::vector<std::string>{
             Geometry(g.x - 5, g.y - 5, g.width + 10, g.height + 10), "opacity",
             "0"};
       },
       true,
       none,
       {"picom", "--backend", "xrender"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFileBytes(ReturnFilePath(), kEarlier);
    std::optional<Compositor> compositor;
    if (!row.compositor.empty()) compositor.emplace(row.compositor);
    pid_t pid = StartProgram("Hello desktop");
    std::string window = FindDialog();
    ASSERT_NE(window, "");
    WindowGeometry g = GetWindowGeometry(window);
    RunCommand({"xdotool", "windowfocus", "--sync", window});
    usleep(kArmedAfterMicroseconds);
    std::vector<std::string> moveTo = row.move(g);
    if (!moveTo.empty()) {
      RunCommand(
          {"xdotool", "windowmove", "--sync", window, moveTo[0], moveTo[1]});
    }
    std::vector<std::string> options = row.cover(g);
    pid_t covering = -1;
    bool keyWithCover =
        std::find(options.begin(), options.end(), "then-key") != options.end();
    if (!options.empty()) {
      std::vector<std::string> command = {PELLORY_COVER, "override-redirect"};
      command.insert(command.end(), options.begin(), options.end());
      covering = Spawn(command);
      ASSERT_NE(FindWindow("cover", kHelperWindowSeconds, true), "");
    }
    if (!keyWithCover) {
      usleep(kArmedAfterMicroseconds);
      RunCommand({"xdotool", "key", "Return"});
    }
    bool up = AnsweredOrStillUp(pid, row.answers, "Hello desktop");
    if (covering > 0) {
      kill(covering, SIGTERM);
      WaitWithTimeout(covering, 10);
    }
    if (!moveTo.empty()) {
      RunCommand({"xdotool", "windowmove", "--sync", window,
                  std::to_string(g.x), std::to_string(g.y)});
    }
    if (up) AnsweredAfterAPause(pid, "Hello desktop");
  }
}

// Any program can set the opacity a compositor draws the dialog's frame
// with: drawn at opacity 0 it shows nothing of itself and takes no answer,
// at 90% it reads as well as ever. Back at full opacity, it arms anew.
TEST_F(DesktopEndToEndTest, DrawnNearlyTransparentItTakesNoAnswer) {
  struct Row {
    const char* name;
    std::vector<std::string> compositor;
    const char* percent;
    bool answers;
  };
  const Row rows[] = {
      {"at opacity 0, under picom",
       {"picom", "--backend", "xrender"},
       "0",
       false},
      {"at opacity 3%, under xcompmgr", {"xcompmgr"}, "3", false},
      {"at 90%, under picom", {"picom", "--backend", "xrender"}, "90", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFileBytes(ReturnFilePath(), kEarlier);
    Compositor compositor(row.compositor);
    pid_t pid = StartProgram("Hello desktop");
    std::string window = FindDialog();
    ASSERT_NE(window, "");
    RunCommand({PELLORY_OPACITY, window, row.percent});
    PressWhenArmed(window, {"Return"});
    bool up = AnsweredOrStillUp(pid, row.answers, "Hello desktop");
    RunCommand({PELLORY_OPACITY, window, "100"});
    if (up) AnsweredAfterAPause(pid, "Hello desktop");
  }
}

// A compositor that has stopped (hung) keeps its last picture on the
// screen: a dialog that appears meanwhile is on nobody's screen and takes
// no answer. Once the compositor goes on and shows it, it arms and
// answers, with no event to tell of it: the refused press had it look
// again for some seconds after.
TEST_F(DesktopEndToEndTest, UnderAStoppedCompositorANewDialogTakesNoAnswer) {
  WriteFileBytes(ReturnFilePath(), kEarlier);
  Compositor compositor({"picom", "--backend", "xrender"});
  // Owning the screen, it has yet to take over the windows and draw its
  // first picture; stopped before that, the dialog is drawn as usual.
  usleep(1500000);
  kill(compositor.pid(), SIGSTOP);
  pid_t pid = StartProgram("Hello desktop");
  std::string window = FindDialog();
  ASSERT_NE(window, "");
  // Long after its own looks after the map have ended (6.3 s), so that
  // only the press has it look again.
  usleep(6000000);
  PressWhenArmed(window, {"Return"});
  bool up = StillUp(pid);
  kill(compositor.pid(), SIGCONT);
  // Its looks after the press come 1.5 and 3.1 s after it.
  usleep(kArmedAfterMicroseconds);
  if (up) AnsweredAfterAPause(pid, "Hello desktop");
}

// GTK lays out in its own pixels, GDK_SCALE of the server's each; what lies
// over the dialog is judged in the server's.
TEST_F(DesktopEndToEndTest, AtAnyScaleCoversAreJudgedInTheServersPixels) {
  ScopedEnvironment scale({{"GDK_SCALE", std::string("2")}});
  for (bool over : {true, false}) {
    SCOPED_TRACE(over ? "a window exactly over it"
                      : "a window at half its place and size");
    WriteFileBytes(ReturnFilePath(), kEarlier);
    pid_t pid = StartProgram("Scaled");
    std::string window = FindDialog();
    ASSERT_NE(window, "");
    WindowGeometry g = GetWindowGeometry(window);
    std::string place =
        over ? Geometry(g.x, g.y, g.width, g.height)
             : Geometry(g.x / 2, g.y / 2, g.width / 2, g.height / 2);
    if (!over) {
      ASSERT_TRUE(g.x / 2 + g.width / 2 <= g.x || g.y / 2 + g.height / 2 <= g.y)
          << "the half-size window would overlap the dialog";
    }
    pid_t covering = Spawn({PELLORY_COVER, "override-redirect", place});
    ASSERT_NE(FindWindow("cover", kHelperWindowSeconds, true), "");
    PressWhenArmed(window, {"Return"});
    bool up = AnsweredOrStillUp(pid, !over, "Scaled");
    kill(covering, SIGTERM);
    WaitWithTimeout(covering, 10);
    if (up) AnsweredAfterAPause(pid, "Scaled");
  }
}

// While the screen saver blanks the screen nothing can be read: the key
// that wakes the screen answers nothing, and the dialog arms anew.
TEST_F(DesktopEndToEndTest, TheKeyThatWakesABlankScreenAnswersNothing) {
  struct Row {
    const char* name;
    bool beforeItAppears;
    const char* blanking;  // xset s's choice
  };
  const Row rows[] = {
      {"the saver on before it appears", true, "noblank"},
      {"the screen blanked before it appears", true, "blank"},
      {"the saver on over the armed dialog", false, "noblank"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFileBytes(ReturnFilePath(), kEarlier);
    RunCommand({"xset", "s", row.blanking});
    if (row.beforeItAppears) RunCommand({"xset", "s", "activate"});
    pid_t pid = StartProgram("Hello desktop");
    std::string window = FindDialog();
    ASSERT_NE(window, "");
    RunCommand({"xdotool", "windowfocus", "--sync", window});
    usleep(kArmedAfterMicroseconds);
    if (!row.beforeItAppears) {
      RunCommand({"xset", "s", "activate"});
      usleep(500000);
    }
    RunCommand({"xdotool", "key", "Return"});
    bool up = StillUp(pid);
    RunCommand({"xset", "s", "reset"});
    RunCommand({"xset", "s", "default"});
    if (up) AnsweredAfterAPause(pid, "Hello desktop");
  }
}

// A dialog the window manager keeps out of sight (on another workspace,
// under show-desktop, shaded to its title bar) answers no way at all: not
// Return, not a close from a task list. Back in sight it arms anew.
TEST_F(DesktopEndToEndTest, HiddenOrShadedByTheWindowManagerItTakesNoAnswer) {
  struct Row {
    const char* name;
    std::vector<std::vector<std::string>> away, answer, back;
    bool openboxOnly;
  };
  const Row rows[] = {
      {"another workspace, closed from a task list",
       {{"wmctrl", "-s", "1"}},
       kTaskListClose,
       {{"wmctrl", "-s", "0"}},
       false},
      {"show-desktop, closed from a task list",
       {{"wmctrl", "-k", "on"}},
       kTaskListClose,
       {{"wmctrl", "-k", "off"}},
       true},
      {"shaded, Return",
       {{"wmctrl", "-i", "-r", "DIALOG", "-b", "add,shaded"}},
       {{"xdotool", "key", "Return"}},
       {{"wmctrl", "-i", "-r", "DIALOG", "-b", "remove,shaded"}},
       true},
  };
  auto run = [](const std::vector<std::vector<std::string>>& commands,
                const std::string& window) {
    for (const std::vector<std::string>& command : commands) {
      RunCommand(WithWindows(command, window));
    }
  };
  for (const char* name : {"openbox", "metacity"}) {
    WindowManager manager(name);
    for (const Row& row : rows) {
      if (row.openboxOnly && std::string(name) != "openbox") continue;
      SCOPED_TRACE(std::string(name) + ": " + row.name);
      WriteFileBytes(ReturnFilePath(), kEarlier);
      pid_t pid = StartProgram("Hello desktop");
      std::string window = FindDialog();
      ASSERT_NE(window, "");
      RunCommand({"xdotool", "windowactivate", "--sync", window});
      usleep(kArmedAfterMicroseconds);
      run(row.away, window);
      usleep(kArmedAfterMicroseconds);
      run(row.answer, window);
      bool up = StillUp(pid);
      run(row.back, window);
      RunCommand({"wmctrl", "-i", "-a", window});
      if (up) AnsweredAfterAPause(pid, "Hello desktop");
    }
  }
}

// Assistive technology's press of OK is no answer either while the dialog is
// on another workspace, where OK tells it so; back in sight, it counts.
TEST_F(DesktopEndToEndTest,
       OnAnotherWorkspaceAssistiveTechnologyAnswersNothing) {
  WindowManager manager;
  Through action = Press("OK");
  action.away = "wmctrl -s 1";
  action.back = "wmctrl -s 0";
  AccessibleRun run =
      RunAccessibly({"Hello desktop"}, action, scratch_.path().string());
  EXPECT_EQ(run.Get("enabled-at-first"), "0");
  EXPECT_EQ(run.Get("early"), "running");
  EXPECT_NE(run.Get("enabled-after"), "");
  EXPECT_EQ(run.Get("exit"), "0");
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello desktop\n");
}

}  // namespace
