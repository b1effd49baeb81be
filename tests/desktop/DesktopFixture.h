// What the desktop dialog's end-to-end tests share: a virtual X display for
// the test program (DesktopMain.cpp), the program started away from any
// terminal, the dialog found, window managers, compositors, other programs'
// windows and input, and assistive technology through AT-SPI. Each test
// program is one concern: how the dialog is answered
// (DesktopAnswersTest.cpp), what keeps it out of sight (DesktopSightTest.cpp),
// the dialog itself (DesktopDialogTest.cpp).
#ifndef PELLORY_TESTS_DESKTOP_FIXTURE_H
#define PELLORY_TESTS_DESKTOP_FIXTURE_H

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

namespace fs = std::filesystem;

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

// The display every test of the program shows its dialogs on.
inline DisplayEnvironment* g_display = nullptr;

namespace {

const char kEarlier[] = "Shown:an earlier, longer line from another run\n";

inline std::string Repeat(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// The program started away from any terminal, so the desktop box is the only
// one it can show; standard error goes to errorFile when one is named.
inline pid_t StartProgram(const std::vector<std::string>& argv,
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

inline pid_t StartProgram(const std::string& text) {
  return StartProgram({PELLORY_UNDER_TEST, text});
}

// The dialog's window once it is mapped: GTK names its window before it
// shows it, and keys sent to a window not yet mapped are lost.
inline std::string FindDialog(int timeoutSeconds = 60) {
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
inline void PressWhenArmed(const std::string& window,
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
  // In one full run on a loaded machine the helper's window never showed
  // within a minute, the window manager just started; a second helper is
  // started in its place rather than lose the case to the helper.
  OtherWindow(const std::string& geometry, const std::string& text) {
    for (int attempt = 0; attempt < 2 && window_.empty(); ++attempt) {
      if (attempt > 0) {
        kill(pid_, SIGTERM);
        WaitWithTimeout(pid_, 10);
      }
      pid_ = Spawn({"xmessage", "-geometry", geometry, text});
      window_ = FindWindow("xmessage", kHelperWindowSeconds / 2, true);
    }
  }
  ~OtherWindow() {
    kill(pid_, SIGTERM);
    WaitWithTimeout(pid_, 10);
  }
  // Empty when it never showed.
  const std::string& window() const { return window_; }

 private:
  pid_t pid_ = -1;
  std::string window_;
};

// A command of words, where DIALOG and OTHER stand for the windows found
// once the row runs.
inline std::vector<std::string> WithWindows(
    const std::vector<std::string>& words, const std::string& dialog,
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
inline std::vector<std::string> Xdotool(const std::vector<std::string>& words,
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
inline Through Press(const std::string& button) {
  Through action;
  action.press = button;
  return action;
}
inline Through End(pid_t process, const std::string& errors) {
  Through action;
  action.end = process;
  action.errors = errors;
  return action;
}

inline AccessibleRun RunAccessibly(const std::vector<std::string>& arguments,
                                   const Through& action,
                                   const std::string& scratch) {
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

inline std::string Lines(const std::string& text) {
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

// Whether the program is still running, showing its dialog.
inline bool StillUp(pid_t pid, int seconds = 1) {
  int ended = 0;
  if (!EndedWithin(pid, seconds, &ended)) return true;
  ADD_FAILURE() << "answered, exit " << ended;
  return false;
}

// A dialog that has answered nothing yet is not locked out: once it has
// armed again, one Enter answers it.
inline void AnsweredAfterAPause(pid_t pid, const std::string& text) {
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
  usleep(kArmedAfterMicroseconds);
  RunCommand({"xdotool", "key", "Return"});
  EXPECT_EQ(WaitWithTimeout(pid, 20), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:" + text + "\n");
}

// With answers, the last press answered: exit 0, the text in the file.
// Otherwise the dialog is still up. Returns whether it is, for
// AnsweredAfterAPause once what kept it from answering is gone.
inline bool AnsweredOrStillUp(pid_t pid, bool answers,
                              const std::string& text) {
  if (!answers) return StillUp(pid);
  EXPECT_EQ(WaitWithTimeout(pid, 20), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:" + text + "\n");
  return false;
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

// The darkest value of any colour channel in part of a window: the text's
// colour, on a light theme.
inline int DarkestIn(const std::string& window, const WindowGeometry& part,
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
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    WaitWithTimeout(pid_, 10);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

// WxH+X+Y, as X geometry strings go.
inline std::string Geometry(int x, int y, int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height) + "+" +
         std::to_string(x) + "+" + std::to_string(y);
}

// A person's close from a task list: a key of theirs (a click on the task
// list) just before the close that the task list asks for.
const std::vector<std::vector<std::string>> kTaskListClose = {
    {"xdotool", "key", "shift"}, {"wmctrl", "-i", "-c", "DIALOG"}};

// The pointer moved to the middle of the OK button, or onto the text.
// Relative to the window: under a reparenting window manager xdotool's
// window position counts the frame twice.
inline std::vector<std::string> ToOkButton(const std::string& window) {
  WindowGeometry g = GetWindowGeometry(window);
  return {"mousemove", "--window", window, std::to_string(g.width / 2),
          std::to_string(g.height - 20)};
}
inline std::vector<std::string> ToText(const std::string& window) {
  return {"mousemove", "--window", window, "40", "15"};
}

}  // namespace

#endif
