// Runs the real Windows program under Wine in a virtual X display: a real
// message box, read back by OCR and dismissed by a key press, with exact
// command lines passed through a launcher.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EndToEndCases.h"
#include "Processes.h"
#include "ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// The build whose programs run: each CTest entry names one.
const fs::path kWindowsBuild = [] {
  const char* folder = getenv("PELLORY_WINDOWS_BUILD_DIR");
  return fs::path(folder != nullptr ? folder : "");
}();
// The launcher, from the 64-bit build: it starts either build's program.
const fs::path kLauncher = [] {
  const char* launcher = getenv("PELLORY_WINE_LAUNCHER");
  return fs::path(launcher != nullptr ? launcher : "");
}();
// Wine's 64-bit loader, named directly: Debian's wine script picks the
// 32-bit one whenever wine32 is installed, and where this machine runs
// 32-bit x86 code only through an emulator that one is slow to start.
// A 64-bit process starting a 32-bit program still finds the 32-bit loader.
const std::string kWine = [] {
  const char* wine64 = "/usr/lib/wine/wine64";
  return std::string(fs::exists(wine64) ? wine64 : "wine");
}();
// Generous: a 32-bit program under an emulator on a loaded machine can take
// a minute to start.
const int kStartSeconds = 240;
const char kProgram[] = "C:\\pellory\\pellory.exe";
// Past the time a box takes to arm (0.7 s), with room for a loaded machine.
const useconds_t kArmedAfterMicroseconds = 1200000;
const char kEarlier[] =
    "Shown:an earlier, longer line from another run of the program\r\n";

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Whether program is a 32-bit x86 PE file (its COFF machine is i386).
bool IsX86Program(const fs::path& program) {
  std::string bytes = ReadFileBytes(program).value_or("");
  if (bytes.size() < 0x40) return false;
  auto byteAt = [&](size_t at) {
    return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0u;
  };
  size_t pe = byteAt(0x3c) | byteAt(0x3d) << 8 | byteAt(0x3e) << 16 |
              static_cast<size_t>(byteAt(0x3f)) << 24;
  return bytes.compare(pe < bytes.size() ? pe : bytes.size(), 4,
                       std::string("PE\0\0", 4)) == 0 &&
         (byteAt(pe + 4) | byteAt(pe + 5) << 8) == 0x14c;
}

// One Wine prefix, display and Wine server for all the runs.
class WineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string missing;
    if (!ProgramsAvailable({kWine, "wineserver", "Xvfb", "xdotool", "import",
                            "convert", "tesseract"},
                           &missing)) {
      problem_ = "missing programs: " + missing;
      return;
    }
    display_ = std::make_unique<VirtualDisplay>();
    if (!display_->running()) {
      problem_ = "Xvfb did not start";
      return;
    }
    setenv("WINEPREFIX", (scratch_.path() / "prefix").c_str(), 1);
    setenv("WINEARCH", "win64", 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    setenv("WINELOADER", kWine.c_str(), 1);
    // Wine decodes the Linux argument vector with the locale.
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    // One server for all runs instead of a cold start for each.
    RunCommand({"wineserver", "-p"}, 30);
    if (RunCommand({kWine, "wineboot", "-i"}, 180).exitCode != 0) {
      problem_ = "wineboot failed";
      return;
    }
    // wineboot fills syswow64 by running Wine's 32-bit side; where that side
    // cannot start, every 32-bit run would only time out waiting for a box.
    if (IsX86Program(kWindowsBuild / "pellory.exe") &&
        !fs::exists(driveC() / "windows" / "syswow64" / "kernel32.dll")) {
      problem_ =
          "the prefix has no 32-bit DLLs: Wine's 32-bit side did not start "
          "(WINEDEBUG=err+all shows why)";
      return;
    }
    fs::path settings = scratch_.path() / "settings.reg";
    // Undecorated, unmanaged windows: Wine draws its own title bar, and
    // closing does not wait for a window manager there is none of.
    std::ofstream(settings)
        << "REGEDIT4\n\n"
           "[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n"
           "\"Managed\"=\"N\"\n\"Decorated\"=\"N\"\n\n"
           "[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\n"
           "\"ShowCrashDialog\"=dword:00000000\n";
    RunCommand({kWine, "reg", "import", settings.string()}, 60);
    for (const char* folder : {"pellory", "Program Files/Pellory Test"}) {
      fs::create_directories(driveC() / folder);
      fs::copy_file(kWindowsBuild / "pellory.exe",
                    driveC() / folder / "pellory.exe");
    }
    for (const char* helper : {"launcher.exe", "closer.exe"}) {
      fs::copy_file(kLauncher.parent_path() / helper,
                    driveC() / "pellory" / helper);
    }
  }

  void TearDown() override {
    if (display_ && display_->running()) RunCommand({"wineserver", "-k"}, 30);
    display_.reset();
  }

  fs::path driveC() const { return scratch_.path() / "prefix" / "drive_c"; }
  const std::string& problem() const { return problem_; }
  std::string scratch() const { return scratch_.path().string(); }

 private:
  ScratchFolder scratch_;
  std::unique_ptr<VirtualDisplay> display_;
  std::string problem_;
};

WineEnvironment* g_wine = nullptr;

struct WineRun {
  int exitCode = -1;
  bool boxSeen = false;
  WindowText text;
};

class WineEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(g_wine->problem(), "") << "cannot run the Windows program";
    fs::remove_all(g_wine->driveC() / "IPSM");
    fs::create_directories(returnFile().parent_path());
    std::ofstream(returnFile(), std::ios::binary) << kEarlier;
  }

  // Starts program with exactly commandLine; returns the launcher's pid.
  static pid_t Start(const std::u16string& commandLine,
                     const std::string& program) {
    std::ofstream(g_wine->driveC() / "command-line.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(commandLine.data()),
               static_cast<std::streamsize>(commandLine.size() * 2));
    // From drive C, a path rooted at a backslash lands on drive C.
    return Spawn(
        {kWine, "C:\\pellory\\launcher.exe", program, "C:\\command-line.txt"},
        g_wine->driveC().string());
  }

  // Starts the program with Hello, waits for its box, and runs act on it;
  // returns the exit code once the program has ended (-1: it did not), or
  // -2 when no box appeared. act returns the exit code when it has seen the
  // program end, otherwise kNotEnded.
  static constexpr int kNotEnded = -100;
  static int RunActing(
      const std::function<int(const std::string& window, pid_t pid)>& act) {
    pid_t pid = Start(u"\"C:\\pellory\\pellory.exe\" Hello", kProgram);
    std::string window = FindWindow("Pellory", kStartSeconds, true);
    if (window.empty()) {
      WaitWithTimeout(pid, 1);
      return -2;
    }
    int exitCode = act(window, pid);
    return exitCode != kNotEnded ? exitCode : AwaitEnd(pid);
  }

  // The launcher's exit code once the program has ended; -1 when it did
  // not, and then the program is ended too: a box left up would stand in
  // front of every later case's.
  static int AwaitEnd(pid_t pid) {
    int exitCode = WaitWithTimeout(pid, kStartSeconds);
    if (exitCode == -1) {
      RunCommand({kWine, "taskkill", "/F", "/IM", "pellory.exe"}, 60,
                 g_wine->driveC().string());
    }
    return exitCode;
  }

  static void Key(const std::string& window, const std::string& key) {
    RunCommand({"xdotool", "windowfocus", "--sync", window, "key", key}, 10);
  }

  // After input that must not answer the box: it is still up a second later
  // and the file as it was; then the user answers it with Enter. Returns
  // kNotEnded, or the exit code it ended with after all.
  static int StillUpThenAnswered(const std::string& window, pid_t pid,
                                 const std::string& input) {
    int ended = kNotEnded;
    if (EndedWithin(pid, 1, &ended)) {
      ADD_FAILURE() << input << " ended it with " << ended;
      return ended;
    }
    EXPECT_EQ(ReadFileBytes(returnFile()), kEarlier);
    WaitArmed();
    Key(window, "Return");
    return kNotEnded;
  }

  // Waits until the box takes an answer, as its OK shows: on a busy
  // machine that can be well after the arming time. The closer looks for
  // the box for 30 s before it exits 1, so an exit 1 sooner is Wine failing
  // to start it, as it did once under load in a full run; the wait harms
  // nothing when repeated, and it is.
  static void WaitArmed() {
    auto started = std::chrono::steady_clock::now();
    int waited = Closer("wait-armed");
    if (waited == 1 &&
        std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
      waited = Closer("wait-armed");
    }
    EXPECT_EQ(waited, 0);
  }

  // Runs the test-only closer (another program) with action; its exit code.
  static int Closer(const std::string& action) {
    return RunCommand({kWine, "C:\\pellory\\closer.exe", action}, kStartSeconds,
                      g_wine->driveC().string())
        .exitCode;
  }
  // Starts it without waiting, as a program already running when the box
  // appears.
  static pid_t StartCloser(const std::string& action) {
    return Spawn({kWine, "C:\\pellory\\closer.exe", action},
                 g_wine->driveC().string());
  }

  static fs::path returnFile() {
    return g_wine->driveC() / "IPSM" / "Halvren Plus" / "Vintrel.ret";
  }

  // Starts the program with exactly commandLine, reads the box when asked,
  // and dismisses it with key once the box has armed.
  WineRun Run(const std::u16string& commandLine, bool readText,
              const std::string& program = kProgram,
              const std::string& key = "Return") {
    pid_t pid = Start(commandLine, program);
    WineRun run;
    std::string window = FindWindow("Pellory", kStartSeconds);
    run.boxSeen = !window.empty();
    if (run.boxSeen) {
      // Armed, the box is drawn in full and active, its caption too.
      WaitArmed();
      if (readText) run.text = ReadWindowText(window, 18, g_wine->scratch());
      // Focus first: a key sent to an unfocused Wine window lingers and
      // closes the next run's box. An emulated 32-bit Wine can map the box
      // before it takes keys, so the key is pressed again until the program
      // ends.
      for (int attempt = 0; attempt < kStartSeconds / 10; ++attempt) {
        RunCommand({"xdotool", "windowfocus", "--sync", window, "key", key},
                   10);
        if (EndedWithin(pid, 10, &run.exitCode)) return run;
      }
    }
    run.exitCode = AwaitEnd(pid);
    return run;
  }
};

// The words of text: its runs of ASCII letters.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words(1);
  for (char c : text) {
    if (isalpha(static_cast<unsigned char>(c))) {
      words.back() += c;
    } else if (!words.back().empty()) {
      words.emplace_back();
    }
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

std::u16string Utf16(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

TEST(WindowsProgram, IsSmallAndImportsOnlySystemLibraries) {
  fs::path program = kWindowsBuild / "pellory.exe";
  EXPECT_LE(fs::file_size(program), 10240u);
  CommandResult dump =
      RunCommand({"x86_64-w64-mingw32-objdump", "-p", program});
  ASSERT_EQ(dump.exitCode, 0);
  std::set<std::string> imports;
  std::istringstream lines(dump.output);
  std::string line;
  while (std::getline(lines, line)) {
    size_t at = line.find("DLL Name: ");
    if (at != std::string::npos) imports.insert(line.substr(at + 10));
  }
  EXPECT_EQ(imports, (std::set<std::string>{"KERNEL32.dll", "USER32.dll",
                                            "msvcrt.dll"}));
}

// The version Windows shows in the file's properties is the project's.
TEST(WindowsProgram, CarriesTheProjectVersion) {
  std::string bytes = ReadFileBytes(kWindowsBuild / "pellory.exe").value_or("");
  // VS_FIXEDFILEINFO starts with this signature; the file version follows
  // its structure version, as two 32-bit words of two 16-bit parts each.
  size_t at = bytes.find("\xBD\x04\xEF\xFE");
  ASSERT_NE(at, std::string::npos);
  ASSERT_LE(at + 16, bytes.size());
  auto part = [&](size_t offset) {
    return std::to_string(static_cast<unsigned char>(bytes[at + offset]) |
                          static_cast<unsigned char>(bytes[at + offset + 1])
                              << 8);
  };
  EXPECT_EQ(part(10) + "." + part(8) + "." + part(14), PELLORY_VERSION);
  EXPECT_EQ(part(12), "0");
  for (const char* name : {"ProductName", "CompanyName", "InternalName"}) {
    std::string wide;
    for (const char* c = name; *c != '\0'; ++c) wide += {*c, '\0'};
    EXPECT_NE(bytes.find(wide), std::string::npos) << name;
  }
  EXPECT_NE(bytes.find(std::string("P\0e\0l\0l\0o\0r\0y\0", 14)),
            std::string::npos);
}

// The manifest: current common controls, sharp at any display scaling, the
// Windows versions it was made for, and no elevation.
TEST(WindowsProgram, CarriesAManifest) {
  fs::path program = kWindowsBuild / "pellory.exe";
  std::string bytes = ReadFileBytes(program).value_or("");
  for (const char* part :
       {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
        ">PerMonitorV2</dpiAwareness>",
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
        "level=\"asInvoker\""}) {
    EXPECT_NE(bytes.find(part), std::string::npos) << part;
  }
  // Where Windows looks for it: resource type 24 (a manifest), id 1.
  CommandResult dump =
      RunCommand({"x86_64-w64-mingw32-objdump", "-p", program});
  EXPECT_NE(dump.output.find("Entry: ID: 0x000018"), std::string::npos)
      << dump.output;
  // The subsystem version is the first Windows of that kind, not 4.00.
  EXPECT_NE(dump.output.find("MajorSubsystemVersion\t5"), std::string::npos);
}

TEST_F(WineEndToEndTest, SharedCases) {
  // Cases whose words are read back from the screen.
  const std::set<std::string> readBack = {"nothing", "hello", "blanks around"};
  for (const EndToEndCase& c : EndToEndCases()) {
    SCOPED_TRACE(c.name);
    std::ofstream(returnFile(), std::ios::binary) << kEarlier;
    bool read = readBack.count(c.name) > 0;
    WineRun run = Run(u"\"" + Utf16(kProgram) + u"\"" + c.afterName, read);
    ASSERT_TRUE(run.boxSeen);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadFileBytes(returnFile()), WithCrLf(c.returnFile));
    if (read) {
      EXPECT_NE(run.text.caption.find("Pellory"), std::string::npos)
          << run.text.caption;
      // One button, OK, and no way to decline. (OCR reads Cancel in a
      // button row; "OK", two letters, it does not read reliably.)
      std::string buttons = run.text.buttons;
      for (char& c : buttons) c = static_cast<char>(tolower(c));
      EXPECT_EQ(buttons.find("cancel"), std::string::npos) << run.text.buttons;
      for (const std::string& word : Words(c.onScreen)) {
        EXPECT_NE(run.text.body.find(word), std::string::npos)
            << word << " in " << run.text.body;
      }
    }
  }
}

TEST_F(WineEndToEndTest, ProgramNameForms) {
  struct Row {
    const char* name;
    std::u16string commandLine;
    std::string program;
    std::string returnFile;
  };
  const Row rows[] = {
      {"quoted name with blanks",
       u"\"C:\\Program Files\\Pellory Test\\pellory.exe\" hello world",
       "C:\\Program Files\\Pellory Test\\pellory.exe", "Shown:hello world\r\n"},
      {"unquoted name", u"C:\\pellory\\pellory.exe  hi", kProgram,
       "Shown:hi\r\n"},
      {"unclosed quote", u"\"C:\\pellory\\pellory.exe hello", kProgram,
       "Shown:No Data!\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WineRun run = Run(row.commandLine, false, row.program);
    ASSERT_TRUE(run.boxSeen);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadFileBytes(returnFile()), row.returnFile);
  }
}

TEST_F(WineEndToEndTest, LongestCommandLineIsCutInTheFile) {
  // 32,767 units with the terminator: the most CreateProcessW passes.
  std::u16string name = u"\"" + Utf16(kProgram) + u"\" ";
  WineRun run = Run(name + std::u16string(32766 - name.size(), u'z'), false);
  ASSERT_TRUE(run.boxSeen);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(returnFile()),
            "Shown:" + std::string(249, 'z') + "\r\n");
}

// Every way of closing a box with only an OK button acknowledges it (Wine
// answers IDCANCEL for Escape where Windows answers IDOK).
TEST_F(WineEndToEndTest, EnterAndEscapeBothAcknowledge) {
  const char* keys[] = {"Return", "Escape", "space"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    std::ofstream(returnFile(), std::ios::binary) << kEarlier;
    WineRun run =
        Run(u"\"C:\\pellory\\pellory.exe\" Hello", false, kProgram, key);
    ASSERT_TRUE(run.boxSeen);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadFileBytes(returnFile()), "Shown:Hello\r\n");
  }
}

// Another program closing the box, as taskkill without /f, an installer or
// a script host's time-out does, posting or sending its close, is no
// dismissal: exit 1, the file as it was.
TEST_F(WineEndToEndTest, ClosedByAnotherProgramAcknowledgesNothing) {
  const std::vector<std::string> closers[] = {
      {kWine, "taskkill", "/im", "pellory.exe"},
      {kWine, "C:\\pellory\\closer.exe", "close"},
      {kWine, "C:\\pellory\\closer.exe", "syscommand"},
      {kWine, "C:\\pellory\\closer.exe", "quit"},
      {kWine, "C:\\pellory\\closer.exe", "send-close"},
      {kWine, "C:\\pellory\\closer.exe", "send-syscommand"},
      {kWine, "C:\\pellory\\closer.exe", "notify-close"},
      {kWine, "C:\\pellory\\closer.exe", "callback-close"},
  };
  for (const std::vector<std::string>& closer : closers) {
    SCOPED_TRACE(closer[1] + " " + closer[2]);
    std::ofstream(returnFile(), std::ios::binary) << kEarlier;
    int exitCode = RunActing([&](const std::string&, pid_t) {
      usleep(kArmedAfterMicroseconds);
      EXPECT_EQ(
          RunCommand(closer, kStartSeconds, g_wine->driveC().string()).exitCode,
          0);
      return kNotEnded;
    });
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(ReadFileBytes(returnFile()), kEarlier);
  }
}

// Another program's answer (any button's id, posted, sent, notified or sent
// with a callback), input it posts to the box (what automation's "send
// keys" does), or Close on a window menu it opened is refused: the box
// stays up and the user can still answer it. The user's own harmless keys
// before (Tab, F4) license none of it.
TEST_F(WineEndToEndTest, AnotherProgramsAnswersAndPostedInputAreRefused) {
  const std::vector<std::string> actions = {
      "post-ok",       "post-cancel",       "send-ok",      "notify-ok",
      "callback-ok",   "post-yes",          "send-abort",   "notify-retry",
      "post-ignore",   "callback-no",       "post-close",   "post-tryagain",
      "send-continue", "post-click",        "post-enter",   "post-mouse",
      "post-alt-f4",   "send-down-post-up", "menu-keymenu", "menu-syschar",
      "menu-popup"};
  int exitCode = RunActing([&](const std::string& window, pid_t pid) {
    WaitArmed();
    Key(window, "Tab");
    usleep(500000);
    Key(window, "F4");
    std::vector<std::string> closer = {kWine, "C:\\pellory\\closer.exe"};
    closer.insert(closer.end(), actions.begin(), actions.end());
    int done =
        RunCommand(closer, kStartSeconds, g_wine->driveC().string()).exitCode;
    EXPECT_EQ(done, 0) << (done >= 10 && done - 10 < int(actions.size())
                               ? "the box ended after " + actions[done - 10]
                               : "");
    return StillUpThenAnswered(window, pid, "another program's answers");
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(ReadFileBytes(returnFile()), "Shown:Hello\r\n");
}

// A click another program posts while the user holds the mouse button down
// elsewhere is no press: the button went down once.
TEST_F(WineEndToEndTest, APostedClickWhileTheUserHoldsTheButtonIsNoPress) {
  int exitCode = RunActing([&](const std::string& window, pid_t pid) {
    WindowGeometry box = GetWindowGeometry(window);
    usleep(100000);
    // On the text, before the box has armed.
    RunCommand({"xdotool", "mousemove", std::to_string(box.x + box.width / 2),
                std::to_string(box.y + 40), "mousedown", "1"},
               10);
    WaitArmed();
    EXPECT_EQ(Closer("post-mouse"), 0);
    int ended = kNotEnded;
    bool answered = EndedWithin(pid, 1, &ended);
    RunCommand({"xdotool", "mouseup", "1"}, 10);
    if (answered) {
      ADD_FAILURE() << "the posted click answered";
      return ended;
    }
    return StillUpThenAnswered(window, pid, "the button let go");
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(ReadFileBytes(returnFile()), "Shown:Hello\r\n");
}

// A box another window covers is not seen, even while it stays the active
// window: Enter is refused while it is covered, and it arms anew once in
// view again (the closer watches OK). Covered means more than three
// quarters of its text or of OK hidden, as by a cover with holes where a
// program could expect the box to look; a window transparent to clicks (an
// overlay) covers nothing. So is a box moved up off the screen until only a
// few pixel rows of its text show, with OK: no letter can be read.
TEST_F(WineEndToEndTest, ACoveredBoxTakesNoAnswerAndArmsAnewInView) {
  struct Row {
    const char* cover;
    bool answered;  // Enter while covered answers
  };
  const Row rows[] = {
      {"cover-screen", false}, {"cover-text", false},
      {"cover-ok", false},     {"cover-from-above", false},
      {"cover-saver", false},  {"cover-click-through", true},
      {"cover-holes", false},  {"move-off", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cover);
    std::ofstream(returnFile(), std::ios::binary) << kEarlier;
    int exitCode = RunActing([&](const std::string& window, pid_t pid) {
      WaitArmed();
      int top = GetWindowGeometry(window).y;
      pid_t closer = StartCloser(row.cover);
      if (std::string(row.cover) == "move-off") {
        for (int i = 0;
             i < kStartSeconds * 10 && GetWindowGeometry(window).y >= top;
             ++i) {
          usleep(100000);
        }
        EXPECT_LT(GetWindowGeometry(window).y, top);
      } else {
        EXPECT_FALSE(FindWindow("Cover", kStartSeconds, true).empty());
      }
      // The box keeps the keyboard: keys go to it, not to the cover.
      RunCommand({"xdotool", "key", "Return"}, 10);
      int ended = kNotEnded;
      if (row.answered) {
        EXPECT_TRUE(EndedWithin(pid, kStartSeconds, &ended));
        WaitWithTimeout(closer, kStartSeconds);
        return ended;
      }
      if (EndedWithin(pid, 1, &ended)) {
        ADD_FAILURE() << "answered while covered";
        WaitWithTimeout(closer, kStartSeconds);
        return ended;
      }
      EXPECT_EQ(WaitWithTimeout(closer, kStartSeconds), 0);
      return StillUpThenAnswered(window, pid, "Enter under the cover");
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(ReadFileBytes(returnFile()), "Shown:Hello\r\n");
  }
}

// OK is unavailable while the box takes no answer, then available, whatever
// another program makes of it; an accessibility tool's press of OK (UI
// Automation's Invoke sends BM_CLICK) is refused before that and counts
// after.
TEST_F(WineEndToEndTest,
       OkIsUnavailableUntilArmedAndThenAnAccessibilityPressCounts) {
  // Running before the box appears, so that they meet it as it does.
  pid_t watcher = StartCloser("watch-arming");
  pid_t early = StartCloser("invoke-at-once");
  pid_t enabler = StartCloser("enable-ok-at-once");
  int exitCode = RunActing([&](const std::string&, pid_t) {
    EXPECT_EQ(WaitWithTimeout(watcher, kStartSeconds), 0);
    EXPECT_EQ(WaitWithTimeout(early, kStartSeconds), 0);
    EXPECT_EQ(WaitWithTimeout(enabler, kStartSeconds), 0);
    EXPECT_EQ(ReadFileBytes(returnFile()), kEarlier);
    WaitArmed();
    EXPECT_EQ(Closer("disable-ok"), 0);
    EXPECT_EQ(Closer("invoke"), 0);
    return kNotEnded;
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(ReadFileBytes(returnFile()), "Shown:Hello\r\n");
}

// A harmless key of the user's (F4 alone, the window menu opened and
// cancelled, Move chosen from it and cancelled, Alt+F4 before the box
// armed) does not make a close another program posts later the user's.
TEST_F(WineEndToEndTest, HarmlessKeysDoNotMakeALaterCloseTheUsers) {
  struct Row {
    const char* name;
    bool armed;
    std::vector<std::string> keys;  // 0.4 s apart
  };
  const Row rows[] = {
      {"F4 alone", true, {"F4"}},
      {"window menu cancelled", true, {"alt+space", "Escape"}},
      {"Move chosen and cancelled", true, {"alt+space", "m", "Escape"}},
      {"Alt+F4 before arming", false, {"alt+F4"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::ofstream(returnFile(), std::ios::binary) << kEarlier;
    int exitCode = RunActing([&](const std::string& window, pid_t) {
      if (row.armed) {
        WaitArmed();
      } else {
        usleep(100000);
      }
      for (const std::string& key : row.keys) {
        Key(window, key);
        usleep(400000);
      }
      usleep(600000);
      EXPECT_EQ(Closer("syscommand"), 0);
      return kNotEnded;
    });
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(ReadFileBytes(returnFile()), kEarlier);
  }
}

// The window menu the person opened, worked by another program (Close's
// mnemonic posted as a character or as C's key) picks nothing: the box
// stays up. The person's own C then answers it where the menu is still
// open; where the posted key's pick closed it (as it may on a busy
// machine), their Enter does.
TEST_F(WineEndToEndTest, OnlyThePersonPicksCloseFromTheWindowMenu) {
  for (const char* action : {"post-char-c", "post-key-c"}) {
    SCOPED_TRACE(action);
    std::ofstream(returnFile(), std::ios::binary) << kEarlier;
    int exitCode = RunActing([&](const std::string& window, pid_t pid) {
      WaitArmed();
      Key(window, "alt+space");
      usleep(600000);
      EXPECT_EQ(Closer(action), 0);
      int ended = kNotEnded;
      if (EndedWithin(pid, 1, &ended)) {
        ADD_FAILURE() << "the posted pick ended it with " << ended;
        return ended;
      }
      EXPECT_EQ(ReadFileBytes(returnFile()), kEarlier);
      RunCommand({"xdotool", "key", "c"}, 10);
      if (!EndedWithin(pid, 2, &ended)) {
        RunCommand({"xdotool", "key", "Return"}, 10);
        return kNotEnded;
      }
      return ended;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(ReadFileBytes(returnFile()), "Shown:Hello\r\n");
  }
}

// The user's own ways of closing the box dismiss it: Alt+F4, the close
// button, Close on the window menu, and a click on OK.
TEST_F(WineEndToEndTest, UsersOwnClosesDismissTheBox) {
  const char* ways[] = {"Alt+F4", "close button", "window menu", "OK clicked"};
  for (const char* way : ways) {
    SCOPED_TRACE(way);
    std::ofstream(returnFile(), std::ios::binary) << kEarlier;
    int exitCode = RunActing([&](const std::string& window, pid_t pid) {
      WaitArmed();
      int ended = kNotEnded;
      for (int attempt = 0; attempt < kStartSeconds / 10; ++attempt) {
        if (std::string(way) == "Alt+F4") {
          Key(window, "alt+F4");
        } else if (std::string(way) == "OK clicked") {
          // OK is centred in the bottom row.
          WindowGeometry box = GetWindowGeometry(window);
          RunCommand(
              {"xdotool", "mousemove", std::to_string(box.x + box.width / 2),
               std::to_string(box.y + box.height - 22), "click", "1"},
              10);
        } else if (std::string(way) == "close button") {
          // Wine draws the title bar itself, the close button at its right.
          WindowGeometry box = GetWindowGeometry(window);
          RunCommand(
              {"xdotool", "mousemove", std::to_string(box.x + box.width - 9),
               std::to_string(box.y + 9), "click", "1"},
              10);
        } else {
          Key(window, "alt+space");
          usleep(500000);
          RunCommand({"xdotool", "key", "c"}, 10);
        }
        if (EndedWithin(pid, 10, &ended)) break;
      }
      return ended;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(ReadFileBytes(returnFile()), "Shown:Hello\r\n");
  }
}

// A key or click a moment after the box appears, before anyone could have
// read it, does not dismiss it, nor does Enter just short of 0.7 s after it
// is on screen; a key pressed once it has armed does.
TEST_F(WineEndToEndTest, InputRightAfterTheBoxAppearsIsNoDismissal) {
  struct Row {
    const char* name;
    useconds_t after;
    std::function<void(const std::string& window)> press;
  };
  auto click = [](const std::string& window, bool closeButton) {
    WindowGeometry box = GetWindowGeometry(window);
    // OK is centred in the bottom row; Wine's own title bar has its close
    // button at the right.
    int x = closeButton ? box.x + box.width - 9 : box.x + box.width / 2;
    int y = closeButton ? box.y + 9 : box.y + box.height - 22;
    RunCommand({"xdotool", "mousemove", std::to_string(x), std::to_string(y),
                "click", "1"},
               10);
  };
  const Row rows[] = {
      {"Enter at 0.1 s", 100000,
       [](const std::string& w) { Key(w, "Return"); }},
      {"Enter at 0.55 s", 550000,
       [](const std::string& w) { Key(w, "Return"); }},
      {"click on OK at 0.1 s", 100000,
       [&](const std::string& w) { click(w, false); }},
      {"click on the close button at 0.1 s", 100000,
       [&](const std::string& w) { click(w, true); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::ofstream(returnFile(), std::ios::binary) << kEarlier;
    int exitCode = RunActing([&](const std::string& window, pid_t pid) {
      usleep(row.after);
      row.press(window);
      return StillUpThenAnswered(window, pid, row.name);
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(ReadFileBytes(returnFile()), "Shown:Hello\r\n");
  }
}

// A user who presses too early and again at a human pace is answered: the
// second press, 0.65 s after the first and past 0.7 s on screen, counts.
TEST_F(WineEndToEndTest, AUserWhoPressesEarlyIsAnsweredAtTheNextPress) {
  int exitCode = RunActing([&](const std::string& window, pid_t pid) {
    usleep(200000);
    Key(window, "Return");
    usleep(650000);
    Key(window, "Return");
    int ended = kNotEnded;
    EXPECT_TRUE(EndedWithin(pid, 2, &ended));
    return ended;
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(ReadFileBytes(returnFile()), "Shown:Hello\r\n");
}

// A key held down never answers, whatever the keyboard's repeat delay: its
// first repeat, a second after the press, is no press.
TEST_F(WineEndToEndTest, AHeldKeyNeverAnswers) {
  for (const char* delay : {"1000", "750"}) {
    SCOPED_TRACE(delay);
    std::ofstream(returnFile(), std::ios::binary) << kEarlier;
    RunCommand({"xset", "r", "rate", delay, "25"}, 10);
    int exitCode = RunActing([&](const std::string& window, pid_t pid) {
      usleep(100000);
      RunCommand(
          {"xdotool", "windowfocus", "--sync", window, "keydown", "Return"},
          10);
      usleep(2500000);
      RunCommand({"xdotool", "keyup", "Return"}, 10);
      return StillUpThenAnswered(window, pid, "the held key");
    });
    RunCommand({"xset", "r", "rate", "660", "25"}, 10);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(ReadFileBytes(returnFile()), "Shown:Hello\r\n");
  }
}

// While the display is powered off the box is not seen: Enter (the key that
// wakes the screen) is refused, and the box arms anew once the display is
// on again (the closer watches OK).
TEST_F(WineEndToEndTest, WhileTheDisplayIsOffTheBoxTakesNoAnswer) {
  int exitCode = RunActing([&](const std::string& window, pid_t pid) {
    WaitArmed();
    EXPECT_EQ(Closer("display-off"), 0);
    Key(window, "Return");
    int ended = kNotEnded;
    if (EndedWithin(pid, 1, &ended)) {
      ADD_FAILURE() << "Enter answered with the display off";
      return ended;
    }
    EXPECT_EQ(Closer("display-on"), 0);
    return StillUpThenAnswered(window, pid, "the display back on");
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(ReadFileBytes(returnFile()), "Shown:Hello\r\n");
}

// Minimised and restored, or left for another window and activated again,
// the box arms anew (the closer watches OK), then answers.
TEST_F(WineEndToEndTest, BackInViewItArmsAnew) {
  for (const char* action : {"minimize-restore", "switch-away"}) {
    SCOPED_TRACE(action);
    std::ofstream(returnFile(), std::ios::binary) << kEarlier;
    int exitCode = RunActing([&](const std::string& window, pid_t pid) {
      WaitArmed();
      EXPECT_EQ(Closer(action), 0);
      return StillUpThenAnswered(window, pid, "being back in view");
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(ReadFileBytes(returnFile()), "Shown:Hello\r\n");
  }
}

TEST_F(WineEndToEndTest, MissingReturnFolderCreatesNothingAndExitsZero) {
  fs::remove_all(g_wine->driveC() / "IPSM");
  WineRun run = Run(u"\"C:\\pellory\\pellory.exe\" Hello", false);
  ASSERT_TRUE(run.boxSeen);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(fs::exists(g_wine->driveC() / "IPSM"));
}

// With no display no box can be made: nothing is acknowledged. Last: the
// Wine prefix's desktop process, started without a display, fails the next
// program that makes a window.
TEST_F(WineEndToEndTest, NoDisplayAcknowledgesNothing) {
  std::string display = getenv("DISPLAY");
  unsetenv("DISPLAY");
  pid_t pid = Start(u"\"C:\\pellory\\pellory.exe\" Hi", kProgram);
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_EQ(WaitWithTimeout(pid, kStartSeconds), 1);
  EXPECT_EQ(ReadFileBytes(returnFile()), kEarlier);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  g_wine = new WineEnvironment;
  ::testing::AddGlobalTestEnvironment(g_wine);
  return RUN_ALL_TESTS();
}
