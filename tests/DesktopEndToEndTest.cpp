// Runs the real host program on a virtual X display, as a desktop user would
// meet it: the GTK dialog, found, read back by OCR and dismissed by keys; and
// as assistive technology meets it, through AT-SPI, on X11 and on a Wayland
// compositor where no input can be injected.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "DeviceFolder.h"
#include "Processes.h"
#include "ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

const char kEarlier[] = "Shown:an earlier, longer line from another run\n";

class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!ProgramsAvailable(
            {"Xvfb", "xdotool", "xprop", "import", "convert", "tesseract",
             "weston", "dbus-run-session", "localedef", "openbox", "metacity",
             "wmctrl", "xmessage", "xset", "picom", "xcompmgr"},
            &missing_)) {
      return;
    }
    if (RunCommand({"/usr/bin/python3", "-c", "import pyatspi"}).exitCode !=
        0) {
      missing_ = "python3-pyatspi";
      return;
    }
    if (RunCommand({"/usr/bin/python3", "-c", "import Xlib"}).exitCode != 0) {
      missing_ = "python3-xlib";
      return;
    }
    // The accessibility bridge on: each AT-SPI run brings its own bus.
    unsetenv("NO_AT_BRIDGE");
    display_ = std::make_unique<VirtualDisplay>();
  }
  void TearDown() override { display_.reset(); }

  std::string Problem() const {
    if (!missing_.empty()) return "missing programs: " + missing_;
    if (!display_ || !display_->running()) return "Xvfb did not start";
    return "";
  }

 private:
  std::string missing_;
  std::unique_ptr<VirtualDisplay> display_;
};

DisplayEnvironment* g_display = nullptr;

std::string Repeat(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// The program started away from any terminal, so the desktop box is the only
// one it can show; standard error goes to errorFile when one is named.
pid_t StartProgram(const std::vector<std::string>& argv,
                   const std::string& errorFile = "") {
  std::vector<char*> args = Argv(argv);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(DeviceFolder().c_str()) != 0) _exit(125);
    if (!errorFile.empty()) {
      int error = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(error, 2);
    }
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

pid_t StartProgram(const std::string& text) {
  return StartProgram({PELLORY_UNDER_TEST, text});
}

// The dialog's window once it is mapped: GTK names its window before it
// shows it, and keys sent to a window not yet mapped are lost.
std::string FindDialog(int timeoutSeconds = 60) {
  return FindWindow("Pellory", timeoutSeconds, true);
}

// How long another program's window may take to appear: as long as the
// dialog, on a machine that also runs the Wine suites.
const int kHelperWindowSeconds = 60;

// Past the time the dialog takes to arm once focused (0.7 s), with room for
// a machine loaded by the sanitizers, where the dialog may learn of its
// focus late.
const useconds_t kArmedAfterMicroseconds = 2000000;

// Focuses the dialog, waits until it has armed, then presses keys, as a
// user who has read it would.
void PressWhenArmed(const std::string& window,
                    const std::vector<std::string>& keys) {
  RunCommand({"xdotool", "windowfocus", "--sync", window});
  usleep(kArmedAfterMicroseconds);
  std::vector<std::string> command = {"xdotool", "key"};
  command.insert(command.end(), keys.begin(), keys.end());
  RunCommand(command);
}

// Sets or unsets environment variables for a scope.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(
      const std::vector<std::pair<std::string, std::optional<std::string>>>&
          changes) {
    for (const auto& [name, value] : changes) {
      const char* old = getenv(name.c_str());
      saved_.emplace_back(name,
                          old ? std::optional<std::string>(old) : std::nullopt);
      Set(name, value);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) Set(name, value);
  }

 private:
  static void Set(const std::string& name,
                  const std::optional<std::string>& value) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A plain window of another program (xmessage) on the test display while it
// lives: somewhere else for the focus and the keys to go.
class OtherWindow {
 public:
  OtherWindow(const std::string& geometry, const std::string& text)
      : pid_(Spawn({"xmessage", "-geometry", geometry, text})),
        window_(FindWindow("xmessage", kHelperWindowSeconds, true)) {}
  ~OtherWindow() {
    kill(pid_, SIGTERM);
    WaitWithTimeout(pid_, 10);
  }
  // Empty when it never showed.
  const std::string& window() const { return window_; }

 private:
  pid_t pid_;
  std::string window_;
};

// A command of words, where DIALOG and OTHER stand for the windows found
// once the row runs.
std::vector<std::string> WithWindows(const std::vector<std::string>& words,
                                     const std::string& dialog,
                                     const std::string& other = "") {
  std::vector<std::string> command;
  for (const std::string& word : words) {
    command.push_back(word == "DIALOG"  ? dialog
                      : word == "OTHER" ? other
                                        : word);
  }
  return command;
}

// An xdotool command of words, as WithWindows gives them.
std::vector<std::string> Xdotool(const std::vector<std::string>& words,
                                 const std::string& dialog,
                                 const std::string& other) {
  std::vector<std::string> command = {"xdotool"};
  std::vector<std::string> rest = WithWindows(words, dialog, other);
  command.insert(command.end(), rest.begin(), rest.end());
  return command;
}

// What AT-SPI showed of the program's dialog, with the button named press
// pressed through it, and how the program ended.
struct AccessibleRun {
  std::multimap<std::string, std::string> seen;  // role, name, button, exit
  std::string text;                              // of the text widget
  std::string Get(const std::string& key) const {
    auto found = seen.find(key);
    return found == seen.end() ? "" : found->second;
  }
};

// What is done through AT-SPI once the dialog is up: the button named press
// pressed, or the process end ended; the program's standard error goes to
// errors when named.
struct Through {
  std::string press;
  pid_t end = -1;
  std::string errors;
  // Commands run before the first press, and after it.
  std::string away, back;
};
Through Press(const std::string& button) {
  Through action;
  action.press = button;
  return action;
}
Through End(pid_t process, const std::string& errors) {
  Through action;
  action.end = process;
  action.errors = errors;
  return action;
}

AccessibleRun RunAccessibly(const std::vector<std::string>& arguments,
                            const Through& action, const std::string& scratch) {
  std::string textFile = scratch + "/accessible-text";
  std::vector<std::string> command = {"dbus-run-session",
                                      "--",
                                      "/usr/bin/python3",
                                      PELLORY_ACCESSIBLE_BOX,
                                      "--app",
                                      "pellory",
                                      "--timeout",
                                      "240",
                                      "--text-file",
                                      textFile};
  if (!action.press.empty())
    command.insert(command.end(), {"--press", action.press});
  if (action.end > 0) {
    command.insert(command.end(), {"--end", std::to_string(action.end)});
  }
  if (!action.errors.empty()) {
    command.insert(command.end(), {"--errors", action.errors});
  }
  if (!action.away.empty()) {
    command.insert(command.end(),
                   {"--away", action.away, "--back", action.back});
  }
  command.push_back(PELLORY_UNDER_TEST);
  command.insert(command.end(), arguments.begin(), arguments.end());
  CommandResult result = RunCommand(command, 300, DeviceFolder().string());
  AccessibleRun run;
  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    size_t equals = line.find('=');
    if (equals != std::string::npos) {
      run.seen.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
  }
  run.text = ReadFileBytes(textFile).value_or("");
  return run;
}

// Weston with its headless backend: a Wayland compositor with no screen,
// keyboard or pointer, named in WAYLAND_DISPLAY (and DISPLAY unset) while it
// runs.
class HeadlessCompositor {
 public:
  HeadlessCompositor()
      : socket_("pellory-test-" + std::to_string(getpid())),
        environment_({{"XDG_RUNTIME_DIR", runtime_.path().string()},
                      {"DISPLAY", std::nullopt},
                      {"WAYLAND_DISPLAY", socket_}}) {
    chmod(runtime_.path().c_str(), 0700);
    pid_ = Spawn({"weston", "--backend=headless-backend.so",
                  "--socket=" + socket_, "--idle-time=0"});
    for (int i = 0; i < 200 && !running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ~HeadlessCompositor() {
    kill(pid_, SIGTERM);
    WaitWithTimeout(pid_, 10);
  }
  bool running() const { return fs::exists(runtime_.path() / socket_); }
  pid_t pid() const { return pid_; }

 private:
  ScratchFolder runtime_;
  std::string socket_;
  ScopedEnvironment environment_;
  pid_t pid_ = -1;
};

// What the program says when the display goes away under its dialog.
const char kDisplayLostLine[] =
    "pellory: the connection to the display was lost while the message was "
    "shown; nothing was acknowledged\n";

std::string Lines(const std::string& text) {
  size_t count = 0;
  for (char c : text) count += c == '\n';
  return std::to_string(count) + " line(s): " + text;
}

class DesktopEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(g_display->Problem(), "") << "cannot show desktop dialogs";
    fs::remove_all(ReturnFolder());
    WriteFileBytes(ReturnFilePath(), kEarlier);
  }
  void TearDown() override { fs::remove_all(ReturnFolder()); }

  ScratchFolder scratch_;
};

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
    // Read once armed, when OK is no longer greyed.
    usleep(kArmedAfterMicroseconds);
    WindowText top = ReadWindowText(window, 0, scratch_.path().string());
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
    EXPECT_EQ(RunCommand({"xclip", "-o", "-selection", selection}, 20).output,
              text);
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
            ": invalid ELF header), and there is no "
            "terminal; nothing was acknowledged\n"));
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

// Input nobody aimed at the dialog answers nothing: a key pressed the moment
// it appears, typing meant for another window that runs on into it (9 keys
// a second, a space among them), and a key held down since before it got
// the focus, repeating. A deliberate key once it has armed answers it.
// Whether the program is still running, showing its dialog.
bool StillUp(pid_t pid, int seconds = 1) {
  int ended = 0;
  if (!EndedWithin(pid, seconds, &ended)) return true;
  ADD_FAILURE() << "answered, exit " << ended;
  return false;
}

// A dialog that has answered nothing yet is not locked out: once it has
// armed again, one Enter answers it.
void AnsweredAfterAPause(pid_t pid, const std::string& text) {
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
  usleep(kArmedAfterMicroseconds);
  RunCommand({"xdotool", "key", "Return"});
  EXPECT_EQ(WaitWithTimeout(pid, 20), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:" + text + "\n");
}

// With answers, the last press answered: exit 0, the text in the file.
// Otherwise the dialog is still up. Returns whether it is, for
// AnsweredAfterAPause once what kept it from answering is gone.
bool AnsweredOrStillUp(pid_t pid, bool answers, const std::string& text) {
  if (!answers) return StillUp(pid);
  EXPECT_EQ(WaitWithTimeout(pid, 20), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:" + text + "\n");
  return false;
}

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

// A real window manager (openbox, or another named) on the test display
// while it lives.
class WindowManager {
 public:
  explicit WindowManager(const std::string& name = "openbox")
      : pid_(Spawn({name, "--sm-disable"})) {
    for (int i = 0; i < 300 && RunCommand({"wmctrl", "-m"}, 5).exitCode != 0;
         ++i) {
      usleep(100000);
    }
  }
  ~WindowManager() {
    kill(pid_, SIGTERM);
    WaitWithTimeout(pid_, 10);
  }

 private:
  pid_t pid_;
};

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

// The darkest value of any colour channel in part of a window: the text's
// colour, on a light theme.
int DarkestIn(const std::string& window, const WindowGeometry& part,
              const std::string& scratch) {
  std::string shot = scratch + "/darkest.png";
  RunCommand({"import", "-window", window, shot});
  std::string crop = std::to_string(part.width) + "x" +
                     std::to_string(part.height) + "+" +
                     std::to_string(part.x) + "+" + std::to_string(part.y);
  CommandResult minimum =
      RunCommand({"convert", shot, "-crop", crop, "-format",
                  "%[fx:int(255*minima.r)] %[fx:int(255*minima.g)] "
                  "%[fx:int(255*minima.b)]",
                  "info:"});
  std::istringstream values(minimum.output);
  int r = -1, g = -1, b = -1;
  values >> r >> g >> b;
  return std::min({r, g, b});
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

// A compositing manager on the test display while it lives: windows are
// drawn off screen and composed, as on every current desktop.
class Compositor {
 public:
  explicit Compositor(const std::vector<std::string>& command)
      : pid_(Spawn(command)) {
    // It owns the _NET_WM_CM_S0 selection once it composites.
    for (int i = 0; i < 100; ++i) {
      if (RunCommand({"/usr/bin/python3", "-c",
                      "from Xlib import display; d = display.Display(); "
                      "a = d.intern_atom('_NET_WM_CM_S0'); "
                      "exit(d.get_selection_owner(a) == 0)"})
              .exitCode == 0) {
        break;
      }
      usleep(100000);
    }
  }
  ~Compositor() {
    kill(pid_, SIGTERM);
    WaitWithTimeout(pid_, 10);
  }

 private:
  pid_t pid_;
};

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

// WxH+X+Y, as X geometry strings go.
std::string Geometry(int x, int y, int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height) + "+" +
         std::to_string(x) + "+" + std::to_string(y);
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
      {"a click-through overlay over the screen, under picom",
       [](const WindowGeometry&) {
         return std::vector<std::string>{"click-through"};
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
// A person's close from a task list: a key of theirs (a click on the task
// list) just before the close that the task list asks for.
const std::vector<std::vector<std::string>> kTaskListClose = {
    {"xdotool", "key", "shift"}, {"wmctrl", "-i", "-c", "DIALOG"}};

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

// The pointer moved to the middle of the OK button, or onto the text.
// Relative to the window: under a reparenting window manager xdotool's
// window position counts the frame twice.
std::vector<std::string> ToOkButton(const std::string& window) {
  WindowGeometry g = GetWindowGeometry(window);
  return {"mousemove", "--window", window, std::to_string(g.width / 2),
          std::to_string(g.height - 20)};
}
std::vector<std::string> ToText(const std::string& window) {
  return {"mousemove", "--window", window, "40", "15"};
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
      {"Enter early, then every 0.4 s", kNowhere,
       then(every("0.2", "Return", 1), every("0.4", "Return", 4)),
       every("0.4", "Return", 1), false},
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

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  g_display = new DisplayEnvironment;
  ::testing::AddGlobalTestEnvironment(g_display);
  return RUN_ALL_TESTS();
}
