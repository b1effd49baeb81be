// How the desktop dialog is answered on a virtual X display: by keys and
// clicks once it has armed, never by input nobody aimed at it, another
// program's input or another program's close, under real window managers.
#include "desktop/DesktopFixture.h"

namespace {

TEST_F(DesktopEndToEndTest, KeysDismissTheModalDialogAndTheFileIsWritten) {
  // Alt with O is OK's mnemonic: Alt going down is no press of its own.
  const char* keys[] = {"Return", "Escape", "space", "alt+o"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    WriteFileBytes(ReturnFilePath(), kEarlier);
    pid_t pid = StartProgram("Hello desktop");
    std::string window = FindDialog();
    ASSERT_NE(window, "");
    std::string properties =
        RunCommand(
            {"xprop", "-id", window, "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE"})
            .output;
    EXPECT_NE(properties.find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos)
        << properties;
    EXPECT_NE(properties.find("_NET_WM_STATE_MODAL"), std::string::npos)
        << properties;
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
    PressWhenArmed(window, {key});
    EXPECT_EQ(WaitWithTimeout(pid, 20), 0);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello desktop\n");
  }
}

// Input nobody aimed at the dialog answers nothing: a key pressed the moment
// it appears, typing meant for another window that runs on into it (9 keys
// a second, a space among them), and a key held down since before it got
// the focus, repeating. A deliberate key once it has armed answers it.
TEST_F(DesktopEndToEndTest, InputNobodyAimedAtItAnswersNothing) {
  struct Row {
    const char* name;
    std::vector<std::vector<std::string>> commands;  // run in turn
    const char* repeatDelayMs = "660";               // the X server's default
  };
  const Row rows[] = {
      {"a key the moment it appears", {{"key", "Return"}}},
      {"typing that runs on",
       {{"type", "--delay", "110", "the quick brown fox jumps over"}}},
      {"a key held from before",
       {{"keydown", "Return"},
        {"sleep", "2"},
        {"keyup", "Return"},
        {"sleep", "0.3"}}},
      // Held in another window, and still held when the dialog gets the
      // focus; its first repeat comes after the dialog has armed.
      {"a key held since before the focus, under a long repeat delay",
       {{"windowfocus", "--sync", "OTHER"},
        {"keydown", "Escape"},
        {"windowfocus", "--sync", "DIALOG"},
        {"sleep", "3"},
        {"keyup", "Escape"},
        {"sleep", "0.3"}},
       "2500"},
  };
  OtherWindow other("300x100+0+0", "other");
  ASSERT_NE(other.window(), "");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunCommand({"xset", "r", "rate", row.repeatDelayMs, "25"});
    WriteFileBytes(ReturnFilePath(), kEarlier);
    // The key held from before goes down while the dialog has no focus.
    bool heldFromBefore = row.commands[0][0] == "keydown";
    if (heldFromBefore) RunCommand({"xdotool", row.commands[0][0], "Return"});
    pid_t pid = StartProgram("Hello desktop");
    std::string window = FindDialog();
    ASSERT_NE(window, "");
    RunCommand({"xdotool", "windowfocus", "--sync", window});
    for (size_t i = heldFromBefore ? 1 : 0; i < row.commands.size(); ++i) {
      RunCommand(Xdotool(row.commands[i], window, other.window()));
    }
    RunCommand({"xset", "r", "rate"});
    if (StillUp(pid)) AnsweredAfterAPause(pid, "Hello desktop");
  }
}

// A window destroyed by another program (xdotool windowclose, as a session
// tool or a script's clean-up does) is nobody's answer: exit 1, one line.
TEST_F(DesktopEndToEndTest, DestroyedByAnotherProgramIsNoAnswer) {
  std::string errors = scratch_.path() / "errors";
  pid_t pid = StartProgram({PELLORY_UNDER_TEST, "Hello desktop"}, errors);
  std::string window = FindDialog();
  ASSERT_NE(window, "");
  usleep(kArmedAfterMicroseconds);
  RunCommand({"xdotool", "windowclose", window});
  EXPECT_EQ(WaitWithTimeout(pid, 20), 1);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
  EXPECT_EQ(ReadFileBytes(errors).value_or(""),
            "pellory: the message box was closed by another program; nothing "
            "was acknowledged\n");
}

// Under a window manager the dialog stays above a window kept above the
// others, and arms anew when it comes back from being minimised or from
// another workspace: a key the moment it is back answers nothing.
TEST_F(DesktopEndToEndTest, UnderAWindowManagerItStaysSeenAndArmsOnReturn) {
  WindowManager manager;
  pid_t cover = Spawn({"xmessage", "-geometry", "1024x768+0+0", "cover"});
  std::string above = FindWindow("xmessage", kHelperWindowSeconds, true);
  ASSERT_NE(above, "");
  RunCommand({"wmctrl", "-i", "-r", above, "-b", "add,above"});
  pid_t pid = StartProgram("Hello desktop");
  std::string window = FindDialog();
  ASSERT_NE(window, "");
  // Bottom to top: the dialog over the window kept above.
  auto position = [](const std::string& stacking, const std::string& id) {
    char hex[32];
    snprintf(hex, sizeof hex, "0x%lx", std::stoul(id));
    return stacking.find(hex);
  };
  std::string stacking =
      RunCommand({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}).output;
  EXPECT_NE(position(stacking, above), std::string::npos) << stacking;
  EXPECT_GT(position(stacking, window), position(stacking, above)) << stacking;

  const std::vector<std::vector<std::string>> aways[] = {
      {{"xdotool", "windowminimize", "--sync", window}},
      {{"wmctrl", "-s", "1"}, {"sleep", "0.5"}, {"wmctrl", "-s", "0"}},
  };
  for (const auto& away : aways) {
    SCOPED_TRACE(away[0][1]);
    usleep(kArmedAfterMicroseconds);
    for (const std::vector<std::string>& command : away) RunCommand(command);
    RunCommand({"wmctrl", "-i", "-a", window});
    RunCommand({"xdotool", "windowfocus", "--sync", window, "key", "Return"});
    int ended = 0;
    if (EndedWithin(pid, 1, &ended)) {
      ADD_FAILURE() << "answered on its return, exit " << ended;
      break;
    }
  }
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
  PressWhenArmed(window, {"Return"});
  EXPECT_EQ(WaitWithTimeout(pid, 20), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello desktop\n");
  kill(cover, SIGTERM);
  WaitWithTimeout(cover, 10);
}

// Under metacity, which focuses a new window that carries no user time,
// typing meant for another window runs on into the dialog as it appears;
// its spaces answer nothing.
TEST_F(DesktopEndToEndTest,
       TypingIntoAnotherWindowUnderMetacityAnswersNothing) {
  WindowManager manager("metacity");
  OtherWindow other("600x400+0+0", "typing");
  ASSERT_NE(other.window(), "");
  RunCommand({"xdotool", "windowfocus", "--sync", other.window()});
  pid_t typing =
      Spawn({"xdotool", "type", "--delay", "110",
             "the quick brown fox jumps over the lazy dog again and again"});
  usleep(1000000);
  pid_t pid = StartProgram("Typed through");
  std::string window = FindDialog();
  ASSERT_NE(window, "") << "no dialog stayed up: the typing answered it? "
                        << ReadFileBytes(ReturnFilePath()).value_or("");
  WaitWithTimeout(typing, 30);
  int ended = 0;
  EXPECT_FALSE(EndedWithin(pid, 1, &ended)) << "answered, exit " << ended;
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
  PressWhenArmed(window, {"Return"});
  EXPECT_EQ(WaitWithTimeout(pid, 20), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Typed through\n");
}

// The window manager's close that a person asks for (Alt+F4 on the
// keyboard, as its close button gives) is refused until the dialog has
// armed, and the dialog stays up; once armed it is an answer. A close that
// another program asks for (wmctrl's request, any client's
// WM_DELETE_WINDOW) ends the run with exit 1 and one line, armed or not.
TEST_F(DesktopEndToEndTest, WindowManagersCloseAnswersOnlyOnceArmed) {
  for (const char* name : {"openbox", "metacity"}) {
    WindowManager manager(name);
    SCOPED_TRACE(name);
    WriteFileBytes(ReturnFilePath(), kEarlier);
    pid_t pid = StartProgram("Hello desktop");
    std::string window = FindDialog();
    ASSERT_NE(window, "");
    RunCommand({"xdotool", "windowactivate", "--sync", window});
    usleep(100000);
    RunCommand({"xdotool", "key", "alt+F4"});
    ASSERT_TRUE(StillUp(pid));
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
    usleep(kArmedAfterMicroseconds);
    RunCommand({"xdotool", "key", "alt+F4"});
    EXPECT_EQ(WaitWithTimeout(pid, 20), 0);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello desktop\n");

    for (useconds_t wait : {useconds_t{100000}, kArmedAfterMicroseconds}) {
      SCOPED_TRACE(testing::Message() << "wmctrl -c after " << wait << " us");
      WriteFileBytes(ReturnFilePath(), kEarlier);
      std::string errors = scratch_.path() / "errors";
      pid = StartProgram({PELLORY_UNDER_TEST, "Hello desktop"}, errors);
      window = FindDialog();
      ASSERT_NE(window, "");
      RunCommand({"xdotool", "windowactivate", "--sync", window});
      usleep(wait);
      RunCommand({"wmctrl", "-c", "Pellory"});
      EXPECT_EQ(WaitWithTimeout(pid, 20), 1);
      EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
      EXPECT_EQ(ReadFileBytes(errors).value_or(""),
                "pellory: the message box was closed by another program; "
                "nothing was acknowledged\n");
    }
  }
}

// Keys another program sends (XSendEvent) answer nothing, whether GTK reads
// input through XInput 2 or through core events (its documented switch);
// input through XTEST, as on-screen keyboards give it, still answers.
TEST_F(DesktopEndToEndTest, InputSentByAnotherProgramAnswersNothing) {
  for (const char* core : {"1", ""}) {
    SCOPED_TRACE(*core != '\0' ? "core events" : "XInput 2");
    WriteFileBytes(ReturnFilePath(), kEarlier);
    std::optional<ScopedEnvironment> coreEvents;
    if (*core != '\0') {
      coreEvents.emplace(
          std::vector<std::pair<std::string, std::optional<std::string>>>{
              {"GDK_CORE_DEVICE_EVENTS", std::string(core)}});
    }
    pid_t pid = StartProgram("Hello desktop");
    std::string window = FindDialog();
    ASSERT_NE(window, "");
    RunCommand({"xdotool", "windowfocus", "--sync", window});
    usleep(kArmedAfterMicroseconds);
    for (const char* key : {"Return", "space", "Escape"}) {
      RunCommand({"/usr/bin/python3", PELLORY_SEND_EVENT, window, "key", key});
    }
    WindowGeometry g = GetWindowGeometry(window);
    RunCommand({"/usr/bin/python3", PELLORY_SEND_EVENT, window, "click",
                std::to_string(g.width / 2), std::to_string(g.height - 20)});
    if (StillUp(pid)) AnsweredAfterAPause(pid, "Hello desktop");
  }
}

// Keys count only once the dialog has had the focus for a while: not when
// it was only in sight before, nor at once when the focus comes back.
TEST_F(DesktopEndToEndTest, KeysArmFromTheFocus) {
  OtherWindow other("300x100+0+0", "other");
  ASSERT_NE(other.window(), "");
  struct Row {
    const char* name;
    std::vector<std::string> before;  // xdotool commands; then focus, Return
  };
  const Row rows[] = {
      {"in sight a while, focused only now",
       {"windowfocus", "--sync", "OTHER", "sleep", "2"}},
      {"focused a while, then away and back",
       {"windowfocus", "--sync", "DIALOG", "sleep", "2", "windowfocus",
        "--sync", "OTHER", "sleep", "0.3"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFileBytes(ReturnFilePath(), kEarlier);
    pid_t pid = StartProgram("Hello desktop");
    std::string window = FindDialog();
    ASSERT_NE(window, "");
    std::vector<std::string> command =
        Xdotool(row.before, window, other.window());
    command.insert(command.end(),
                   {"windowfocus", "--sync", window, "key", "Return"});
    RunCommand(command);
    if (StillUp(pid)) AnsweredAfterAPause(pid, "Hello desktop");
  }
}

// A dialog the user can see but that lacks the focus answers one click on
// OK, as a native one does: the click that focuses it is taken.
TEST_F(DesktopEndToEndTest, OneClickOnOkOfAnUnfocusedDialogAnswers) {
  WindowManager manager;
  OtherWindow other("300x100+0+0", "other");
  ASSERT_NE(other.window(), "");
  pid_t pid = StartProgram("Hello desktop");
  std::string window = FindDialog();
  ASSERT_NE(window, "");
  std::vector<std::string> click = {"xdotool",      "windowactivate", "--sync",
                                    other.window(), "sleep",          "2.3"};
  std::vector<std::string> move = ToOkButton(window);
  click.insert(click.end(), move.begin(), move.end());
  click.insert(click.end(), {"click", "1"});
  RunCommand(click);
  EXPECT_EQ(WaitWithTimeout(pid, 20), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello desktop\n");
}

// OK shows whether it would take a press: greyed while presses come too
// fast to count, in the theme's text colour once the dialog has armed.
TEST_F(DesktopEndToEndTest, OkIsGreyedUntilItTakesAnAnswer) {
  pid_t pid = StartProgram("Hello desktop");
  std::string window = FindDialog();
  ASSERT_NE(window, "");
  RunCommand({"xdotool", "windowfocus", "--sync", window});
  // F5 answers nothing, but holds off an answer while it comes.
  std::vector<std::string> presses = {"xdotool"};
  for (int i = 0; i < 20; ++i) {
    presses.insert(presses.end(), {"key", "F5", "sleep", "0.2"});
  }
  pid_t pressing = Spawn(presses);
  usleep(1500000);
  WindowGeometry g = GetWindowGeometry(window);
  WindowGeometry buttonRow = {0, g.height - kButtonRowHeight, g.width,
                              kButtonRowHeight};
  int waiting = DarkestIn(window, buttonRow, scratch_.path());
  WaitWithTimeout(pressing, 20);
  usleep(kArmedAfterMicroseconds);
  int armed = DarkestIn(window, buttonRow, scratch_.path());
  EXPECT_GT(waiting, armed + 40)
      << "waiting " << waiting << ", armed " << armed;
  RunCommand({"xdotool", "key", "Return"});
  EXPECT_EQ(WaitWithTimeout(pid, 20), 0);
}

}  // namespace
