// The desktop dialog itself on a virtual X display, as a desktop user and
// assistive technology meet it: the text read back by OCR and AT-SPI,
// copying, translations, a Wayland compositor, the display or module lost,
// memory running out, and the pace of an impatient user.
#include "desktop/DesktopFixture.h"

namespace {

TEST_F(DesktopEndToEndTest, TextIsShownLiterallyAndFitsOnScreen) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> onScreen;  // read back by OCR
  };
  const Row rows[] = {
      {"markup and escapes",
       "<b>Bold & Plain</b> C:\\new\\temp 50% @home",
       {"<b>Bold", "Plain</b>", "C:\\new\\temp", "50%", "@home"}},
      {"300-character token",
       // Words run together: a long run of one letter does not read back.
       "Begin" + Repeat("Middle", 48) + "Finish!",
       {"Begin", "Finish"}},
      // Taller than the screen: it scrolls, and the OK button stays on it.
      {"100 lines", "First\n" + Repeat("line\n", 98) + "Last", {"First"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pid_t pid = StartProgram(row.text);
    std::string window = FindDialog();
    ASSERT_NE(window, "");
    WindowText text = ReadWindowText(window, 0, scratch_.path().string());
    for (const std::string& word : row.onScreen) {
      EXPECT_NE(text.body.find(word), std::string::npos)
          << word << " in " << text.body;
    }
    // The whole dialog, OK button included, fits on the 1024x768 screen.
    WindowGeometry g = GetWindowGeometry(window);
    EXPECT_GT(g.width, 0);
    EXPECT_LE(g.x + g.width, 1024);
    EXPECT_LE(g.y + g.height, 768);
    PressWhenArmed(window, {"Return"});
    EXPECT_EQ(WaitWithTimeout(pid, 20), 0);
  }
}

TEST_F(DesktopEndToEndTest,
       DisplayThatCannotBeOpenedAndNoTerminalAcknowledgeNothing) {
  const char* display = getenv("DISPLAY");
  std::string saved = display != nullptr ? display : "";
  setenv("DISPLAY", ":987", 1);  // no server there
  pid_t pid = StartProgram("Hello");
  setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(WaitWithTimeout(pid, 20), 1);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
}

TEST_F(DesktopEndToEndTest, LongTextsStayOnASmallScreenAndShowBothEnds) {
  std::string words;
  while (words.size() < 131000) words += "the quick brown fox jumps ";
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
  };
  std::vector<std::string> parts(12, words);
  parts.front() = "Begin " + words;
  parts.back() = words + "Finish";
  const Row rows[] = {
      {"32,767-character token", {"Begin" + Repeat("Middle", 5450) + "Finish"}},
      {"1.5 MB in 12 arguments", parts},
  };
  VirtualDisplay small("320x240x24");
  ASSERT_TRUE(small.running());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFileBytes(ReturnFilePath(), kEarlier);
    std::vector<std::string> argv = {PELLORY_UNDER_TEST};
    argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
    pid_t pid = StartProgram(argv);
    std::string window = FindDialog(240);
    ASSERT_NE(window, "");
    WindowGeometry g = GetWindowGeometry(window);
    EXPECT_GT(g.width, 100);
    EXPECT_GT(g.height, 60);
    EXPECT_GE(g.x, 0);
    EXPECT_GE(g.y, 0);
    EXPECT_LE(g.x + g.width, 320);
    EXPECT_LE(g.y + g.height, 240);
    // Read once armed, when OK is no longer greyed: the dialog arms from
    // when its first painting is on the screen, which takes a while for a
    // long text on a loaded machine.
    WindowText top;
    auto armed = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    do {
      usleep(kArmedAfterMicroseconds);
      top = ReadWindowText(window, 0, scratch_.path().string());
    } while (top.buttons.find("OK") == std::string::npos &&
             std::chrono::steady_clock::now() < armed);
    EXPECT_NE(top.body.find("Begin"), std::string::npos) << top.body;
    EXPECT_NE(top.buttons.find("OK"), std::string::npos) << top.buttons;
    // To the text, then to its end.
    PressWhenArmed(window, {"shift+Tab", "ctrl+End"});
    // While the view is still laying out a long text it scrolls by
    // estimates, and reaches the end for good once the layout is done: a
    // while on a loaded machine under the sanitizers.
    // The last word may wrap anywhere in a token: its pieces are read joined.
    std::string end;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (std::chrono::steady_clock::now() < deadline) {
      end.clear();
      for (char c : ReadWindowText(window, 0, scratch_.path().string()).body) {
        if (c != ' ' && c != '\n' && c != '|') end += c;
      }
      if (end.find("Finish") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    EXPECT_NE(end.find("Finish"), std::string::npos) << end;
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
    PressWhenArmed(window, {"Escape"});
    EXPECT_EQ(WaitWithTimeout(pid, 120), 0);
    std::string joined;
    for (const std::string& argument : row.arguments) {
      joined += (joined.empty() ? "" : " ") + argument;
    }
    // The file holds what fits the device's 255-character line.
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()),
              ("Shown:" + joined).substr(0, 255) + "\n");
  }
}

TEST_F(DesktopEndToEndTest, CopyingGivesBackTheTextAsPassed) {
  // A path too long for a line: the view breaks it with characters of its
  // own, which must not reach the clipboard.
  const std::string text =
      "C:\\" + Repeat("Folder", 20) + "\\file.txt failed\nsecond line";
  pid_t pid = StartProgram(text);
  std::string window = FindDialog();
  ASSERT_NE(window, "");
  PressWhenArmed(window, {"shift+Tab", "ctrl+a", "ctrl+c"});
  for (const char* selection : {"clipboard", "primary"}) {
    SCOPED_TRACE(selection);
    // The keys are sent, not yet handled: a slow (sanitised) dialog may not
    // have copied by the time the first read comes.
    std::string copied;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      copied = RunCommand({"xclip", "-o", "-selection", selection}, 20).output;
      if (copied == text) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(copied, text);
  }
  PressWhenArmed(window, {"Escape"});
  EXPECT_EQ(WaitWithTimeout(pid, 20), 0);
}

TEST_F(DesktopEndToEndTest, AssistiveTechnologyMeetsAnAlertWithItsText) {
  const std::string text = "Disk C:\\temp is full, caf\xc3\xa9 <b>go</b>?";
  AccessibleRun run =
      RunAccessibly({text}, Press("OK"), scratch_.path().string());
  EXPECT_EQ(run.Get("role"), "alert");
  EXPECT_EQ(run.Get("name"), "Pellory");
  EXPECT_EQ(run.text, text);
  EXPECT_EQ(run.seen.count("button"), 1u);
  EXPECT_EQ(run.Get("button"), "OK");
  // Pressed through AT-SPI the moment it was found, it stayed up, its
  // button disabled until it had armed; pressed once enabled, it answered.
  EXPECT_EQ(run.Get("enabled-at-first"), "0");
  EXPECT_EQ(run.Get("early"), "running");
  EXPECT_NE(run.Get("enabled-after"), "");
  EXPECT_EQ(run.Get("exit"), "0");
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()),
            "Shown:Disk C:\\temp is full, caf\xe9 <b>go</b>?\n");
}

TEST_F(DesktopEndToEndTest, OkSpeaksTheUsersLanguageFromGtksTranslations) {
  // A Spanish locale of this test's own, made without installing anything.
  fs::path locales = scratch_.path() / "locales";
  fs::create_directories(locales);
  CommandResult made = RunCommand({"localedef", "-i", "es_ES", "-f", "UTF-8",
                                   (locales / "es_ES.UTF-8").string()});
  ASSERT_EQ(made.exitCode, 0) << "localedef es_ES.UTF-8";
  ScopedEnvironment spanish({{"LOCPATH", locales.string()},
                             {"LANG", "es_ES.UTF-8"},
                             {"LC_ALL", std::nullopt},
                             {"LANGUAGE", std::nullopt}});
  AccessibleRun run =
      RunAccessibly({"Hola"}, Press("Aceptar"), scratch_.path().string());
  EXPECT_EQ(run.Get("button"), "Aceptar");
  EXPECT_EQ(run.Get("exit"), "0");
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hola\n");
}

TEST_F(DesktopEndToEndTest, WindowClassIsPelloryWhateverNameStartsIt) {
  fs::path other = scratch_.path() / "show-message";
  fs::create_symlink(PELLORY_UNDER_TEST, other);
  pid_t pid = StartProgram({other.string(), "Through a link"});
  std::string window = FindDialog();
  ASSERT_NE(window, "");
  EXPECT_EQ(RunCommand({"xprop", "-id", window, "WM_CLASS"}).output,
            "WM_CLASS(STRING) = \"pellory\", \"Pellory\"\n");
  PressWhenArmed(window, {"Return"});
  EXPECT_EQ(WaitWithTimeout(pid, 20), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Through a link\n");
}

TEST_F(DesktopEndToEndTest, ShownAndDismissedOnAWaylandCompositor) {
  HeadlessCompositor wayland;
  ASSERT_TRUE(wayland.running()) << "weston did not start";
  AccessibleRun run =
      RunAccessibly({"Hello Wayland"}, Press("OK"), scratch_.path().string());
  EXPECT_EQ(run.Get("role"), "alert");
  EXPECT_EQ(run.text, "Hello Wayland");
  EXPECT_EQ(run.Get("exit"), "0");
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello Wayland\n");
}

TEST_F(DesktopEndToEndTest, ModuleThatWillNotLoadIsNamedInOneLine) {
  // The program moved away from its module, with a broken one beside it.
  fs::path program = scratch_.path() / "pellory";
  fs::copy_file(PELLORY_UNDER_TEST, program);
  fs::path module = scratch_.path() / "pellory-gtk-box.so";
  WriteFileBytes(module, std::string(200, 'x'));
  std::string errors = (scratch_.path() / "errors").string();
  pid_t pid = StartProgram({program.string(), "Hello"}, errors);
  EXPECT_EQ(WaitWithTimeout(pid, 20), 1);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
  std::string said = ReadFileBytes(errors).value_or("");
  EXPECT_EQ(
      Lines(said),
      Lines("pellory: the desktop box could not be loaded (" + module.string() +
            ": invalid ELF header), and neither /dev/tty nor standard input "
            "and output are a terminal; nothing was acknowledged\n"));
}

TEST_F(DesktopEndToEndTest,
       DisplayLostWhileShownIsOneLineAndNoAcknowledgement) {
  std::string errors = (scratch_.path() / "errors").string();
  pid_t pid;
  {
    VirtualDisplay doomed;
    ASSERT_TRUE(doomed.running());
    pid = StartProgram({PELLORY_UNDER_TEST, "Hello"}, errors);
    ASSERT_NE(FindDialog(), "");
  }
  EXPECT_EQ(WaitWithTimeout(pid, 20), 1);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
  EXPECT_EQ(Lines(ReadFileBytes(errors).value_or("")), Lines(kDisplayLostLine));
}

TEST_F(DesktopEndToEndTest, CompositorLostWhileShownIsOneLineOfOurs) {
  HeadlessCompositor wayland;
  ASSERT_TRUE(wayland.running()) << "weston did not start";
  std::string errors = (scratch_.path() / "errors").string();
  AccessibleRun run = RunAccessibly({"Hello"}, End(wayland.pid(), errors),
                                    scratch_.path().string());
  EXPECT_EQ(run.Get("role"), "alert");
  EXPECT_EQ(run.Get("exit"), "1");
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
  // Before it, GTK's own complaints that a headless compositor has no seat.
  std::string said = ReadFileBytes(errors).value_or("");
  const std::string ours = kDisplayLostLine;
  EXPECT_TRUE(said.size() >= ours.size() &&
              said.compare(said.size() - ours.size(), ours.size(), ours) == 0)
      << said;
  size_t lines = 0;
  std::istringstream stream(said);
  for (std::string line; std::getline(stream, line);) {
    lines += line.rfind("pellory: ", 0) == 0;
  }
  EXPECT_EQ(lines, 1u) << said;
}

// Even for a short text the dialog is as wide as a title bar needs for the
// caption and a window manager's buttons (it was 109 px for Hello).
TEST_F(DesktopEndToEndTest, ShortTextsLeaveRoomForTheCaption) {
  pid_t pid = StartProgram("Hello");
  std::string window = FindDialog();
  ASSERT_NE(window, "");
  EXPECT_GE(GetWindowGeometry(window).width, 180);
  // Above the others, yet in the task list and the window switcher.
  std::string state =
      RunCommand({"xprop", "-id", window, "_NET_WM_STATE"}).output;
  EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
  EXPECT_EQ(state.find("SKIP_TASKBAR"), std::string::npos) << state;
  EXPECT_EQ(state.find("SKIP_PAGER"), std::string::npos) << state;
  PressWhenArmed(window, {"Return"});
  EXPECT_EQ(WaitWithTimeout(pid, 20), 0);
}

// Side by side with GTK's own message dialog showing the same text: the same
// height (margins, and the gap above the button), and the text in the
// theme's label colour rather than black.
TEST_F(DesktopEndToEndTest, LooksLikeANativeMessageDialog) {
  const std::string text = "Hello from the benchmark, long enough to wrap";
  pid_t native = Spawn({PELLORY_MESSAGE_DIALOG, text});
  std::string nativeWindow = FindWindow("Pellory", 60, true);
  ASSERT_NE(nativeWindow, "");
  pid_t pid = StartProgram(text);
  std::string window;
  for (int i = 0; i < 600 && (window.empty() || window == nativeWindow); ++i) {
    window = FindWindow("Pellory", 60, true);
    if (window == nativeWindow) usleep(100000);
  }
  ASSERT_NE(window, nativeWindow);
  WindowGeometry mine = GetWindowGeometry(window);
  WindowGeometry theirs = GetWindowGeometry(nativeWindow);
  EXPECT_EQ(mine.height, theirs.height);
  // The first line of text, left of where it could end.
  WindowGeometry firstLine = {30, 8, 120, 20};
  int nativeText = DarkestIn(nativeWindow, firstLine, scratch_.path());
  EXPECT_GT(nativeText, 0);  // the theme's text is no pure black
  EXPECT_EQ(DarkestIn(window, firstLine, scratch_.path()), nativeText);
  PressWhenArmed(window, {"Return"});
  EXPECT_EQ(WaitWithTimeout(pid, 20), 0);
  kill(native, SIGTERM);
  WaitWithTimeout(native, 10);
}

// Memory running out in the module's own code ends the run with exit 3, as
// in the terminal box, with nothing acknowledged.
TEST_F(DesktopEndToEndTest, OutOfMemoryInTheModuleIsExitThree) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer's own operator new must come first, so "
                  "a preloaded one cannot stand in for it";
#endif
  std::string words;
  while (words.size() < 120000) words += "the quick brown fox jumps ";
  std::vector<std::string> argv(6, words);
  argv[0] = PELLORY_UNDER_TEST;
  ScopedEnvironment preload(
      {{std::string("LD_PRELOAD"), std::string(PELLORY_FAILING_NEW)}});
  pid_t pid = StartProgram(argv);
  EXPECT_EQ(WaitWithTimeout(pid, 60), 3);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
}

// A user who presses a little early and then again at a human pace is
// answered; one pressing faster, or right after a click or a wheel turn
// in the dialog, is not, and is answered after a pause.
TEST_F(DesktopEndToEndTest, PressesAtAHumanPaceAnswerOthersWait) {
  enum Where { kNowhere, kOk, kText };
  struct Row {
    const char* name;
    Where pointer;
    std::vector<std::string> before;  // xdotool commands, after the focus
    std::vector<std::string> last;
    bool lastAnswers;
  };
  auto every = [](const char* seconds, const char* what, int times) {
    std::vector<std::string> out;
    for (int i = 0; i < times; ++i) {
      out.insert(out.end(), {"sleep", seconds});
      if (std::string(what) == "click") {
        out.insert(out.end(), {"click", "1"});
      } else {
        out.insert(out.end(), {"key", what});
      }
    }
    return out;
  };
  auto then = [](std::vector<std::string> first,
                 const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  const Row rows[] = {
      {"Enter early, then every 0.3 s", kNowhere,
       then(every("0.2", "Return", 1), every("0.3", "Return", 6)),
       every("0.3", "Return", 1), false},
      {"Enter early, then every 0.6 s", kNowhere, every("0.2", "Return", 1),
       every("0.6", "Return", 2), true},
      {"a click on OK early, then every 0.3 s", kOk,
       then(every("0.2", "click", 1), every("0.3", "click", 6)),
       every("0.3", "click", 1), false},
      {"a click on OK early, then every 0.6 s", kOk, every("0.2", "click", 1),
       every("0.6", "click", 2), true},
      {"a click on the text once armed, then Enter", kText,
       every("1.5", "click", 1), every("0.2", "Return", 1), false},
      {"a wheel turn over the text once armed, then Enter",
       kText,
       {"sleep", "1.5", "click", "5"},
       every("0.2", "Return", 1),
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFileBytes(ReturnFilePath(), kEarlier);
    pid_t pid = StartProgram("Hello desktop");
    std::string window = FindDialog();
    ASSERT_NE(window, "");
    std::vector<std::string> command = {"xdotool"};
    if (row.pointer != kNowhere) {
      std::vector<std::string> move =
          row.pointer == kOk ? ToOkButton(window) : ToText(window);
      command.insert(command.end(), move.begin(), move.end());
    }
    command.insert(command.end(), {"windowfocus", "--sync", window});
    command.insert(command.end(), row.before.begin(), row.before.end());
    RunCommand(command);
    if (!StillUp(pid, 0)) continue;
    command = {"xdotool"};
    command.insert(command.end(), row.last.begin(), row.last.end());
    RunCommand(command);
    int ended = 0;
    if (row.lastAnswers) {
      EXPECT_EQ(WaitWithTimeout(pid, 20), 0);
      EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello desktop\n");
    } else if (!EndedWithin(pid, 1, &ended)) {
      AnsweredAfterAPause(pid, "Hello desktop");
    } else {
      ADD_FAILURE() << "answered by the last press, exit " << ended;
    }
  }
}

}  // namespace
