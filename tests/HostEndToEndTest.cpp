// Runs the real host program on a pseudo-terminal, as a user at a terminal
// would meet it, and with no terminal at all.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DeviceFolder.h"
#include "EndToEndCases.h"
#include "HostText.h"
#include "Processes.h"
#include "ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

const char kEarlier[] = "Shown:an earlier, longer line from another run\n";
// The button as the box draws it once it has armed and takes an answer.
const char kArmedButton[] = "\x1b[7m< OK >";
const uid_t kNobody = 65534;
// Microseconds after a press before the next one counts: the pause a
// person makes between deliberate presses.
const useconds_t kAfterAPress = 600000;

struct RunOptions {
  // Runs the program as an unprivileged user when the tests run as root, so
  // that file permissions hold for it.
  bool dropPrivileges = false;
  bool closeStandardStreams = false;
  unsigned short rows = 24, columns = 80;
  // Set (or, with a null value, unset) on top of an xterm in a UTF-8 locale.
  std::vector<std::pair<const char*, const char*>> environment;
  // Run as a job control shell runs a command: in a process group of its
  // own, in the terminal's foreground, under a parent that waits for it.
  bool asJob = false;
  // Runs this with sh -c instead, the program named in $PELLORY.
  std::string shellCommand;
  // Typed on the terminal before the program starts.
  std::string typedAhead;
  // Started with hang-ups ignored, as nohup starts a program.
  bool ignoreHangUp = false;
};

RunOptions DroppingPrivileges() {
  RunOptions options;
  options.dropPrivileges = true;
  return options;
}

// The program running on a fresh pseudo-terminal, outside any desktop.
class TerminalRun {
 public:
  explicit TerminalRun(std::vector<std::string> arguments,
                       RunOptions options = {}) {
    std::string program = PELLORY_UNDER_TEST;
    if (options.dropPrivileges) {
      // The build tree may be closed to other users; the device folder is not.
      program = (DeviceFolder() / "pellory").string();
      fs::copy_file(PELLORY_UNDER_TEST, program,
                    fs::copy_options::overwrite_existing);
    }
    arguments.insert(arguments.begin(), program);
    if (!options.shellCommand.empty()) {
      setenv("PELLORY", program.c_str(), 1);
      arguments = {"/bin/sh", "-c", options.shellCommand};
    }
    auto argv = Argv(arguments);
    struct winsize size = {options.rows, options.columns, 0, 0};
    int jobPid[2] = {-1, -1};
    if (options.asJob && pipe(jobPid) != 0) abort();
    // The modes the terminal starts with, known before the program can
    // change them: read back after the fork, they may already be the box's.
    int probeMaster = -1, probeSlave = -1;
    if (openpty(&probeMaster, &probeSlave, nullptr, nullptr, &size) != 0 ||
        tcgetattr(probeSlave, &before_) != 0) {
      abort();
    }
    close(probeSlave);
    close(probeMaster);
    pid_ = forkpty(&master_, nullptr, &before_, &size);
    if (pid_ == 0) {
      if (!options.typedAhead.empty()) {
        // Until what the test typed has reached the terminal's input.
        int queued = 0;
        for (int i = 0; i < 1000 && queued == 0; ++i) {
          if (ioctl(0, FIONREAD, &queued) != 0 || queued == 0) usleep(2000);
        }
      }
      if (options.asJob) RunAsJob(jobPid[1]);
      if (options.ignoreHangUp) signal(SIGHUP, SIG_IGN);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      setenv("TERM", "xterm", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      for (const auto& [name, value] : options.environment) {
        if (value != nullptr) {
          setenv(name, value, 1);
        } else {
          unsetenv(name);
        }
      }
      if (chdir(DeviceFolder().c_str()) != 0) _exit(125);
      if (options.dropPrivileges && geteuid() == 0 &&
          (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
           setuid(kNobody) != 0)) {
        _exit(126);
      }
      if (options.closeStandardStreams) {
        close(0);
        close(1);
        close(2);
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (!options.typedAhead.empty()) Type(options.typedAhead);
    program_ = pid_;
    if (options.asJob) {
      close(jobPid[1]);
      if (read(jobPid[0], &program_, sizeof program_) !=
          static_cast<ssize_t>(sizeof program_)) {
        program_ = pid_;
      }
      close(jobPid[0]);
    }
  }
  ~TerminalRun() {
    if (master_ >= 0) close(master_);
    if (pid_ > 0 && !Ended()) {
      kill(program_, SIGKILL);
      kill(pid_, SIGKILL);
      WaitWithTimeout(pid_, 10);
    }
  }

  // Reads the screen until it holds needle (after the first `from` bytes);
  // false after ten seconds or once the program has ended.
  bool WaitFor(const std::string& needle, size_t from = 0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (screen_.find(needle, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (Ended()) {
        // What it wrote last may still be on its way.
        while (ReadSome(0)) {
        }
        return screen_.find(needle, from) != std::string::npos;
      }
      // While no process holds the terminal open, as between closing the
      // standard streams and opening /dev/tty, the master reads nothing.
      if (!ReadSome(50)) usleep(10000);
    }
    return true;
  }

  // A person types on what the terminal shows by then: it has answered
  // what it was asked first.
  void Type(const std::string& keys) {
    while (ReadSome(0)) {
    }
    ASSERT_EQ(write(master_, keys.data(), keys.size()),
              static_cast<ssize_t>(keys.size()));
  }

  // Reads what is left and waits for the program to end; after ten seconds
  // ends it and returns -1.
  int Finish() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Ended() && std::chrono::steady_clock::now() < deadline) {
      ReadSome(50);
    }
    while (ReadSome(0)) {
    }
    return Ended() ? exitCode_ : -1;
  }

  void Kill() { kill(program_, SIGKILL); }
  void Signal(int signal) { kill(program_, signal); }

  // Reads the screen for the given time; false once the program has ended.
  bool StillRunningAfter(int milliseconds) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < deadline) ReadSome(10);
    return !Ended();
  }

  // Whether the process is stopped now (by a signal).
  bool Stopped() const {
    std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() &&
           line[close + 2] == 'T';
  }

  void Resize(unsigned short rows, unsigned short columns) {
    struct winsize size = {rows, columns, 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // The terminal's modes are those it had before the program started.
  // Whether the modes are as before within milliseconds: a box the shell
  // started in a pipeline may still be putting them back as the shell ends
  // (Ctrl-C ends xargs at once, the box on screen a moment later).
  bool ModesComeBack(int milliseconds) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(milliseconds);
    while (!ModesAsBefore() && std::chrono::steady_clock::now() < deadline) {
      ReadSome(10);
    }
    return ModesAsBefore();
  }

  bool ModesAsBefore() const {
    struct termios now = {};
    tcgetattr(master_, &now);
    return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag &&
           now.c_lflag == before_.c_lflag &&
           now.c_cc[VMIN] == before_.c_cc[VMIN];
  }

  // Puts the terminal in the modes a shell uses for its prompt.
  void MakeCooked() {
    struct termios cooked = before_;
    cooked.c_lflag |= ICANON | ECHO;
    cooked.c_iflag |= ICRNL;
    tcsetattr(master_, TCSANOW, &cooked);
  }
  // Waits until what was typed has reached the terminal's input queue: the
  // kernel passes it on from the master side a little later.
  bool InputQueued() const {
    int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave < 0) return false;
    int queued = 0;
    for (int i = 0; i < 500 && queued == 0; ++i) {
      if (ioctl(slave, FIONREAD, &queued) != 0) break;
      if (queued == 0) usleep(2000);
    }
    close(slave);
    return queued > 0;
  }

  bool KeysAreRaw() const {
    struct termios now = {};
    tcgetattr(master_, &now);
    return (now.c_lflag & (ICANON | ECHO)) == 0;
  }

  void HangUp() {
    close(master_);
    master_ = -1;
  }

  const std::string& screen() const { return screen_; }

 private:
  // In the child that forkpty made, the session leader: runs the rest of
  // the child in a job of its own in the terminal's foreground, and stays to
  // wait for it, ending as it ends. Tells the test the job's process id.
  static void RunAsJob(int tellPid) {
    pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(0, getpgrp());
      signal(SIGTTOU, SIG_DFL);
      return;  // on to exec the program
    }
    setpgid(job, job);
    if (write(tellPid, &job, sizeof job) != static_cast<ssize_t>(sizeof job)) {
      _exit(126);
    }
    int status = 0;
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
      signal(WTERMSIG(status), SIG_DFL);
      raise(WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
  }

  // Whether the program has ended; its exit code is then in exitCode_.
  bool Ended() {
    int status = 0;
    if (!finished_ && waitpid(pid_, &status, WNOHANG) == pid_) {
      finished_ = true;
      exitCode_ = ExitCodeOf(status);
    }
    return finished_;
  }

  bool ReadSome(int timeoutMs) {
    struct pollfd wait = {master_, POLLIN, 0};
    if (master_ < 0 || poll(&wait, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) return false;
    screen_.append(buffer, static_cast<size_t>(count));
    // Says what it is, as xterm does, when asked.
    for (size_t at = screen_.find("\x1b[c", asked_); at != std::string::npos;
         at = screen_.find("\x1b[c", asked_)) {
      asked_ = at + 3;
      const char kAnswer[] = "\x1b[?62;22c";
      if (write(master_, kAnswer, sizeof kAnswer - 1) < 0) return false;
    }
    return true;
  }

  pid_t pid_ = -1;      // the child: the program, or a shell that runs it
  pid_t program_ = -1;  // the program's own process
  int master_ = -1;
  bool finished_ = false;
  int exitCode_ = -1;
  std::string screen_;
  size_t asked_ = 0;  // screen_ answered up to here
  struct termios before_ = {};
};

class HostEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(ReturnFolder());
    WriteFileBytes(ReturnFilePath(), kEarlier);
  }
  void TearDown() override { std::filesystem::remove_all(ReturnFolder()); }
};

std::vector<std::string> ArgumentsFor(const EndToEndCase& c) {
  if (c.afterName.empty()) return {};
  std::u32string tail = CodePointsFromUtf16(c.afterName.substr(1));
  return {Utf8FromCodePoints(tail)};
}

TEST_F(HostEndToEndTest, SharedCasesShowTheTextAndWriteTheFile) {
  for (const EndToEndCase& c : EndToEndCases()) {
    if (!HostCanPass(c)) continue;
    SCOPED_TRACE(c.name);
    WriteFileBytes(ReturnFilePath(), kEarlier);
    TerminalRun run(ArgumentsFor(c));
    ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
    EXPECT_NE(run.screen().find("\xE2\x94\x8C\xE2\x94\x80 Pellory "),
              std::string::npos);
    EXPECT_NE(run.screen().find(c.onScreen), std::string::npos) << run.screen();
    // Until the box is dismissed, the earlier line stays.
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
    run.Type("\r");
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), c.returnFile);
  }
}

TEST_F(HostEndToEndTest, BytesThatAreNotUtf8ComeBackUnchanged) {
  TerminalRun run({"a\xFF\xC3(\xE2\x82", "\xE9t\xE9"});
  ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
  run.Type(" ");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()),
            "Shown:a\xFF\xC3(\xE2\x82 \xE9t\xE9\n");
}

TEST_F(HostEndToEndTest, EnterSpaceAndEscapeAcknowledgeOtherKeysDoNot) {
  const char* keys[] = {"\r", " ", "\x1b"};
  for (const char* key : keys) {
    SCOPED_TRACE(static_cast<int>(key[0]));
    std::filesystem::remove(ReturnFilePath());
    TerminalRun run({"Hello"});
    ASSERT_TRUE(run.WaitFor(kArmedButton));
    // Keys that do not acknowledge: a letter, an arrow key, a function key.
    run.Type("x");
    run.Type("\x1b[B");
    run.Type("\x1bOP");
    usleep(kAfterAPress);
    run.Type(key);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello\n");
    // The alternate screen is left and the terminal's modes are back; the
    // cursor was shown before the box, whatever an earlier program left,
    // and never hidden, so screen readers could follow it. Pastes are
    // asked to come bracketed.
    EXPECT_NE(run.screen().rfind("\x1b[?1049l"), std::string::npos);
    EXPECT_TRUE(run.ModesAsBefore());
    EXPECT_LT(run.screen().find("\x1b[?25h"), run.screen().find("< OK >"));
    EXPECT_EQ(run.screen().find("\x1b[?25l"), std::string::npos);
    EXPECT_LT(run.screen().find("\x1b[?2004h"), run.screen().find("< OK >"));
  }
}

// A terminal left in a mouse mode (a full-screen program killed, tmux with
// its mouse on) reports clicks; no report is a key. The box turns reporting
// off, and reads the reports still on their way as one unit each, in every
// encoding, with 7-bit or 8-bit introducers.
TEST_F(HostEndToEndTest, MouseReportsAcknowledgeNothing) {
  struct Row {
    const char* name;
    const char* locale;
    std::string reports;
  };
  const Row rows[] = {
      {"X10 press and release at 1,1", "C.UTF-8", "\x1b[M !!\x1b[M#!!"},
      {"SGR press and release", "C.UTF-8", "\x1b[<0;1;1M\x1b[<0;1;1m"},
      {"urxvt", "C.UTF-8", "\x1b[32;1;1M"},
      {"8-bit CSI in UTF-8", "C.UTF-8", "\xC2\x9BM !!"},
      {"8-bit CSI raw, outside UTF-8", "C", "\x9BM !!"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFileBytes(ReturnFilePath(), kEarlier);
    RunOptions options;
    options.environment = {{"LC_ALL", row.locale}};
    TerminalRun run({"Hello"}, options);
    ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
    EXPECT_NE(run.screen().find("\x1b[?1000l"), std::string::npos);
    EXPECT_NE(run.screen().find("\x1b[?1006l"), std::string::npos);
    run.Type(row.reports);
    EXPECT_TRUE(run.StillRunningAfter(900));
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
    run.Type("\r");
    EXPECT_EQ(run.Finish(), 0);
  }
}

// Input that was already coming when the box appeared does not answer it: a
// key held since the command line that started it (auto-repeat every 33 to
// 100 ms, after a repeat delay up to a second; its repeats bunched in one
// read after a stalled link), or typing meant for another window (every 110
// ms). Once it stops and the box has armed, a deliberate key does.
TEST_F(HostEndToEndTest, HeldKeysAndTypingThatRunsOnAcknowledgeNothing) {
  struct Write {
    std::string bytes;
    int thenMs;  // pause after it
  };
  auto every = [](const std::string& keys, int ms) {
    std::vector<Write> writes;
    for (char key : keys) writes.push_back({std::string(1, key), ms});
    return writes;
  };
  auto then = [](std::vector<Write> first, const std::vector<Write>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
  };
  // A key that went down 50 ms before the box appeared, repeating after
  // delayMs at perSecond until three seconds in.
  auto heldFromBefore = [&](int delayMs, int perSecond) {
    int interval = 1000 / perSecond;
    int count = (3000 - (delayMs - 50)) / interval + 1;
    return then({{"", delayMs - 50}},
                every(std::string(static_cast<size_t>(count), '\r'), interval));
  };
  struct Row {
    const char* name;
    std::vector<Write> writes;  // from when the box appears
  };
  // Every rate, delay and burst is a row of the loop's own table
  // (BoxLoopTest); here the fastest and the slowest held key go through a
  // real terminal.
  const Row rows[] = {
      {"Enter held, 30 a second", every(std::string(45, '\r'), 33)},
      // Held since before the box appeared (50 ms before), under the
      // slowest repeat settings desktops offer: the first repeat after the
      // delay, then at the rate, for three seconds.
      {"Enter held, 1000 ms delay, 3 a second", heldFromBefore(1000, 3)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFileBytes(ReturnFilePath(), kEarlier);
    TerminalRun run({"Hello"});
    ASSERT_TRUE(run.WaitFor("< OK >"));
    for (const Write& write : row.writes) {
      run.Type(write.bytes);
      usleep(write.thenMs * 1000);
    }
    EXPECT_TRUE(run.StillRunningAfter(300));
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
    // Armed again once the key has stopped: drawn so after it was last
    // drawn faint.
    size_t faint = run.screen().rfind("\x1b[2m< OK >");
    ASSERT_TRUE(
        run.WaitFor(kArmedButton, faint == std::string::npos ? 0 : faint))
        << run.screen();
    run.Type("\r");
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello\n");
  }
}

// A user who presses too early and again at a human pace is answered: at
// the first press 0.7 s after the box appeared, once presses are 0.5 s
// apart. Until then the button is faint, then highlighted.
TEST_F(HostEndToEndTest,
       AUserWhoPressesEarlyIsAnsweredAtTheNextDeliberatePress) {
  TerminalRun run({"Hello"});
  ASSERT_TRUE(run.WaitFor("\x1b[2m< OK >")) << run.screen();
  usleep(200000);
  run.Type("\r");  // too early: dropped
  EXPECT_TRUE(run.StillRunningAfter(300));
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
  usleep(250000);
  run.Type("\r");  // 0.75 s in, 0.55 s after the last: nothing else comes
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello\n");
}

// Boxes started together on one terminal (xargs -P, make -j) take turns:
// one is on screen and answered, then the other, and the terminal is the
// shell's again once both are done. Ctrl-C ends them all.
TEST_F(HostEndToEndTest, TwoBoxesOnOneTerminalTakeTurns) {
  RunOptions options;
  options.shellCommand =
      "printf 'first\\nsecond\\n' | xargs -P2 -n1 \"$PELLORY\"";
  {
    TerminalRun run({}, options);
    std::vector<std::string> answered;
    size_t seen = 0;
    for (int turn = 0; turn < 2; ++turn) {
      SCOPED_TRACE(turn);
      ASSERT_TRUE(run.WaitFor(kArmedButton, seen)) << run.screen();
      // Only one box is on screen: only its text has been drawn.
      std::string drawn = run.screen().substr(seen);
      bool first = drawn.find("first") != std::string::npos;
      bool second = drawn.find("second") != std::string::npos;
      ASSERT_NE(first, second) << drawn;
      answered.push_back(first ? "first" : "second");
      seen = run.screen().size();
      run.Type("\r");
      // The answer went to the box on screen.
      for (int i = 0; i < 500 && ReadFileBytes(ReturnFilePath()) !=
                                     "Shown:" + answered.back() + "\n";
           ++i) {
        usleep(10000);
      }
      EXPECT_EQ(ReadFileBytes(ReturnFilePath()),
                "Shown:" + answered.back() + "\n");
    }
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_NE(answered[0], answered[1]);
    // The box that waited said so, once.
    size_t line = run.screen().find("comes next");
    EXPECT_NE(line, std::string::npos) << run.screen();
    EXPECT_EQ(run.screen().find("comes next", line + 1), std::string::npos);
    EXPECT_TRUE(run.ModesAsBefore());
  }
  WriteFileBytes(ReturnFilePath(), kEarlier);
  TerminalRun run({}, options);
  ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
  run.Type("\x03");
  EXPECT_NE(run.Finish(), -1);
  EXPECT_TRUE(run.ModesComeBack(5000));
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
}

// Boxes on different terminals never wait for each other, whatever name
// reached the terminal: each runs on its own pseudo-terminal, through
// /dev/tty, at once.
TEST_F(HostEndToEndTest, BoxesOnDifferentTerminalsNeverWait) {
  TerminalRun first({"first"});
  ASSERT_TRUE(first.WaitFor(kArmedButton)) << first.screen();
  TerminalRun second({"second"});
  ASSERT_TRUE(second.WaitFor(kArmedButton)) << second.screen();
  EXPECT_EQ(second.screen().find("comes next"), std::string::npos);
  second.Type("\r");
  EXPECT_EQ(second.Finish(), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:second\n");
  first.Type("\r");
  EXPECT_EQ(first.Finish(), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:first\n");
}

// A box killed outright on screen leaves the terminal in its raw modes; the
// box that takes the terminal next, and so the last to leave, puts back
// the modes the shell had.
TEST_F(HostEndToEndTest, AfterABoxIsKilledTheNextLeavesTheShellsModes) {
  fs::path pidFile = DeviceFolder() / "first.pid";
  fs::remove(pidFile);
  RunOptions options;
  options.shellCommand = "\"$PELLORY\" first & echo $! >'" + pidFile.string() +
                         "'; sleep 0.3; \"$PELLORY\" second; wait";
  TerminalRun run({}, options);
  ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
  EXPECT_NE(run.screen().find("first"), std::string::npos);
  // The second says, once, that it waits; the first is drawn again over it.
  ASSERT_TRUE(run.WaitFor("comes next")) << run.screen();
  size_t line = run.screen().find("comes next");
  ASSERT_TRUE(run.WaitFor("< OK >", line)) << run.screen();
  pid_t first = std::stoi(ReadFileBytes(pidFile).value_or("0"));
  fs::remove(pidFile);
  size_t seen = run.screen().size();
  kill(first, SIGKILL);
  ASSERT_TRUE(run.WaitFor(kArmedButton, seen)) << run.screen();
  EXPECT_NE(run.screen().find("second", seen), std::string::npos);
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:second\n");
  EXPECT_TRUE(run.ModesAsBefore());
}

// An earlier program may leave the terminal sending keys in another form:
// the kitty keyboard protocol, modifyOtherKeys, the application keypad.
// The box asks for the forms it wants, and still reads those: Enter, Space
// and Escape answer, Ctrl-C interrupts, and the modes come back as before.
TEST_F(HostEndToEndTest, EveryKeyboardModeStillAnswersAndInterrupts) {
  struct Row {
    const char* name;
    std::string key;
    int exitCode;
  };
  const Row rows[] = {
      {"kitty Enter", "\x1b[13u", 0},
      {"kitty Space", "\x1b[32u", 0},
      {"kitty Escape", "\x1b[27u", 0},
      {"kitty keypad Enter", "\x1b[57414u", 0},
      {"application keypad Enter", "\x1bOM", 0},
      {"kitty Ctrl-C", "\x1b[99;5u", 1000 + SIGINT},
      {"modifyOtherKeys Ctrl-C", "\x1b[27;5;99~", 1000 + SIGINT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFileBytes(ReturnFilePath(), kEarlier);
    TerminalRun run({"Hello"});
    ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
    size_t button = run.screen().find("< OK >");
    // On the alternate screen, before the box: the kitty flags pushed,
    // modifyOtherKeys and the application keypad off.
    size_t alternate = run.screen().find("\x1b[?1049h");
    for (const char* setting : {"\x1b[>11u", "\x1b[>4m", "\x1b>"}) {
      size_t at = run.screen().find(setting);
      EXPECT_GT(at, alternate) << setting;
      EXPECT_LT(at, button) << setting;
    }
    run.Type(row.key);
    EXPECT_EQ(run.Finish(), row.exitCode);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()),
              row.exitCode == 0 ? "Shown:Hello\n" : kEarlier);
    // Popped on the alternate screen, where it was pushed.
    EXPECT_LT(run.screen().rfind("\x1b[<u"), run.screen().rfind("\x1b[?1049l"));
    EXPECT_TRUE(run.ModesAsBefore());
  }
}

// What the terminal says modifyOtherKeys and the keypad were is what the
// box puts back on leaving.
TEST_F(HostEndToEndTest, KeyboardSettingsTheTerminalReportedArePutBack) {
  TerminalRun run({"Hello"});
  ASSERT_TRUE(run.WaitFor("\x1b[?66$p")) << run.screen();
  run.Type("\x1b[>4;2m\x1b[?66;1$y");  // the terminal's answers
  ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 0);
  size_t leave = run.screen().rfind("\x1b[?1049l");
  size_t button = run.screen().rfind("< OK >");
  size_t modify = run.screen().rfind("\x1b[>4;2m");
  size_t keypad = run.screen().rfind("\x1b=");
  EXPECT_GT(modify, button);
  EXPECT_LT(modify, leave);
  EXPECT_GT(keypad, button);
  EXPECT_LT(keypad, leave);
}

// A terminal that says it reports key events (kitty, foot, WezTerm...)
// tells a repeat for certain: a lone repeat, as a held key's first after a
// long delay, never answers, however long after the last press it comes.
TEST_F(HostEndToEndTest, ATerminalThatReportsKeyEventsTellsRepeatsForCertain) {
  TerminalRun run({"Hello"});
  ASSERT_TRUE(run.WaitFor("\x1b[?u")) << run.screen();
  run.Type("\x1b[?11u");  // the terminal's answer: flags 1, 2 and 8
  ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
  run.Type("\x1b[13;1:3u");  // a release alone is no press
  EXPECT_TRUE(run.StillRunningAfter(400));
  run.Type("\x1b[13;1:2u");
  EXPECT_TRUE(run.StillRunningAfter(400));
  run.Type("\x1b[13;1:3u");  // released
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
  size_t seen = run.screen().size();
  ASSERT_TRUE(run.WaitFor(kArmedButton, seen)) << run.screen();
  run.Type("\x1b[13u");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello\n");
}

// Flow control is off: Ctrl-S, typed while the box arms, stops nothing.
TEST_F(HostEndToEndTest, CtrlSStopsNothing) {
  TerminalRun run({"Hello"});
  ASSERT_TRUE(run.WaitFor("< OK >")) << run.screen();
  run.Type("\x13");
  ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello\n");
}

// timeout(1) runs its command as a background job; on its time-out it
// sends SIGTERM, then SIGCONT. The box, waiting for the foreground, ends
// then, and the script goes on.
TEST_F(HostEndToEndTest, TimeoutInAScriptEndsTheRun) {
  RunOptions options;
  options.shellCommand = "timeout 2 \"$PELLORY\" Hello; echo \"rc=$?\"";
  TerminalRun run({}, options);
  EXPECT_EQ(run.Finish(), 0) << run.screen();
  EXPECT_NE(run.screen().find("rc=124"), std::string::npos) << run.screen();
  EXPECT_TRUE(run.ModesAsBefore());
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
}

// Started in a session of its own (setsid, su -c, setpriv with setsid), the
// box has no terminal of its own to open, yet its standard input and output
// are the terminal the person is at: it runs there, takes their Enter, and
// reads their Ctrl-C itself, as the interrupt goes to the other session's
// job. As another user, after whiptail's box in the same command, as a
// user of su meets it.
TEST_F(HostEndToEndTest, InASessionOfItsOwnItRunsOnTheTerminalItWasGiven) {
  struct Start {
    const char* name;
    const char* wrapper;  // followed by a command for sh -c
    bool otherUser;
    bool whiptailFirst;
  } const starts[] = {
      {"setsid", "setsid -w sh -c", false, false},
      {"su -c", "su nobody -s /bin/sh -c", true, false},
      {"setpriv and setsid",
       "setpriv --reuid=nobody --regid=nogroup --clear-groups setsid -w sh -c",
       true, false},
      {"su -c after whiptail", "su nobody -s /bin/sh -c", true, true},
  };
  struct Row {
    const char* keys;
    const char* ended;
    const char* file;
  } const rows[] = {
      {"\r", "ended 0", "Shown:Hello\n"},
      {"\x03", "ended 130", kEarlier},
  };
  // Where another user can run it and write the answer.
  const fs::path program = DeviceFolder() / "pellory";
  fs::copy_file(PELLORY_UNDER_TEST, program,
                fs::copy_options::overwrite_existing);
  for (const Start& start : starts) {
    SCOPED_TRACE(start.name);
    if (start.otherUser && geteuid() != 0) continue;
    if (start.whiptailFirst && system("command -v whiptail >/dev/null") != 0) {
      ADD_FAILURE() << "whiptail is not installed";
      continue;
    }
    for (const Row& row : rows) {
      SCOPED_TRACE(row.ended);
      WriteFileBytes(ReturnFilePath(), kEarlier);
      fs::permissions(ReturnFilePath().parent_path(), fs::perms::all,
                      fs::perm_options::add);
      fs::permissions(ReturnFilePath(),
                      fs::perms::owner_write | fs::perms::group_write |
                          fs::perms::others_write,
                      fs::perm_options::add);
      std::string command =
          std::string(start.whiptailFirst ? "whiptail --msgbox Hi 8 30; "
                                          : "") +
          "\"" + program.string() + "\" Hello; echo \"ended $?\"";
      RunOptions options;
      options.shellCommand =
          "exec " + std::string(start.wrapper) + " '" + command + "'";
      TerminalRun run({}, options);
      if (start.whiptailFirst) {
        ASSERT_TRUE(run.WaitFor("<Ok>")) << run.screen();
        run.Type("\r");
      }
      ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
      run.Type(row.keys);
      ASSERT_TRUE(run.WaitFor(row.ended)) << run.screen();
      EXPECT_EQ(run.Finish(), 0);
      EXPECT_TRUE(run.ModesAsBefore());
      EXPECT_EQ(ReadFileBytes(ReturnFilePath()), row.file);
    }
  }
}

// What was typed before the box took the terminal is discarded, even a
// paste left open that would swallow every later key.
TEST_F(HostEndToEndTest, TypedAheadIsDiscarded) {
  RunOptions options;
  options.typedAhead = "\x1b[200~";
  TerminalRun run({"Hello"}, options);
  ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello\n");
}

// Started with hang-ups ignored (nohup), the box leaves them ignored.
TEST_F(HostEndToEndTest, HangUpsIgnoredByTheCallerStayIgnored) {
  RunOptions options;
  options.ignoreHangUp = true;
  TerminalRun run({"Hello"}, options);
  ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
  run.Signal(SIGHUP);
  EXPECT_TRUE(run.StillRunningAfter(300));
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello\n");
}

// Escape sequences never acknowledge, however the terminal splits or bunches
// them, and neither does pasted text.
TEST_F(HostEndToEndTest, KeyBurstsSplitSequencesAndPastesAcknowledgeNothing) {
  struct Row {
    const char* name;
    std::vector<std::string> writes;  // 50 ms apart
  };
  std::string burst;
  for (int i = 0; i < 40; ++i) burst += "\x1b[B";
  // An empty write stands for 600 ms of nothing, more than the Escape key
  // waits for the rest of a sequence.
  const Row rows[] = {
      {"40 Down keys at once", {burst}},
      {"Down split after ESC", {"\x1b", "[B"}},
      {"Page Down split", {"\x1b[6", "~"}},
      {"pasted line", {"\x1b[200~pasted text\r\x1b[201~"}},
      {"paste marker stalled", {"\x1b[20", "", "0~x y\r", "\x1b[201~"}},
  };
  std::string text;
  for (int i = 1; i <= 80; ++i) text += "line" + std::to_string(i) + "\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFileBytes(ReturnFilePath(), kEarlier);
    TerminalRun run({text});
    ASSERT_TRUE(run.WaitFor(kArmedButton));
    for (const std::string& bytes : row.writes) {
      run.Type(bytes);
      usleep(bytes.empty() ? 600000 : 50000);
    }
    // Longer than a lone ESC waits for the rest of its sequence.
    EXPECT_TRUE(run.StillRunningAfter(900));
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
    run.Type("\r");
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()),
              "Shown:" + text.substr(0, 249) + "\n");
  }
}

// At any size the box is drawn without a crash; too small a screen takes no
// acknowledgement until it is large enough again.
TEST_F(HostEndToEndTest, SmallTerminalsAndResizes) {
  struct Row {
    unsigned short rows, columns;
    bool showsButton;
  };
  // 0x0: a terminal that does not say its size (serial consoles) is taken
  // as 24x80. Every size from 1x1 is a row of BoxLayoutTest; here the
  // smallest without and with the button.
  const Row rows[] = {{1, 1, false}, {2, 6, true}, {0, 0, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.rows) + "x" + std::to_string(row.columns));
    WriteFileBytes(ReturnFilePath(), kEarlier);
    RunOptions options;
    options.rows = row.rows;
    options.columns = row.columns;
    TerminalRun run({"Hello world"}, options);
    if (row.showsButton) {
      ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
      EXPECT_NE(run.screen().find("Hello"), std::string::npos);
    } else {
      ASSERT_TRUE(run.WaitFor("T")) << run.screen();
      run.Type("\r");
      EXPECT_TRUE(run.StillRunningAfter(300)) << run.screen();
      EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
      size_t seen = run.screen().size();
      run.Resize(24, 80);
      ASSERT_TRUE(run.WaitFor(kArmedButton, seen)) << run.screen();
    }
    // Shrinking and growing again while it is up: too small, it takes no
    // answer; large enough again, it arms anew.
    size_t seen = run.screen().size();
    run.Resize(2, 3);
    ASSERT_TRUE(run.WaitFor("Too", seen)) << run.screen();
    run.Type("\r");
    EXPECT_TRUE(run.StillRunningAfter(kAfterAPress / 1000)) << run.screen();
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
    seen = run.screen().size();
    run.Resize(4, 12);
    ASSERT_TRUE(run.WaitFor(kArmedButton, seen)) << run.screen();
    EXPECT_LT(run.screen().find("\x1b[2m< OK >", seen),
              run.screen().find(kArmedButton, seen));
    run.Type("\r");
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello world\n");
    EXPECT_TRUE(run.ModesAsBefore());
  }
}

// Stopped from outside, or by Ctrl-Z as a job of a shell, and continued as
// the shell's fg does: the terminal is the shell's while stopped, the box
// takes it back and arms anew, and neither what was typed meanwhile nor a
// paste left open before the stop acknowledges anything. Ctrl-Z puts the
// terminal back each time, the second as the first.
TEST_F(HostEndToEndTest, StopAndContinueDrawAgainAndDiscardWhatWasTyped) {
  const int stops[] = {SIGSTOP, SIGTSTP};
  for (int stop : stops) {
    SCOPED_TRACE(stop);
    WriteFileBytes(ReturnFilePath(), kEarlier);
    RunOptions options;
    options.asJob = true;
    TerminalRun run({"Hello"}, options);
    ASSERT_TRUE(run.WaitFor(kArmedButton));
    size_t seen = 0;
    for (int round = 1; round <= (stop == SIGTSTP ? 2 : 1); ++round) {
      SCOPED_TRACE(round);
      run.Type("\x1b[200~pasted");  // a paste whose end never came
      usleep(100000);
      if (stop == SIGTSTP) {
        run.Type("\x1a");  // Ctrl-Z
      } else {
        run.Signal(stop);
      }
      size_t beforeStop = run.screen().size();
      for (int i = 0; i < 200 && !run.Stopped(); ++i) usleep(10000);
      ASSERT_TRUE(run.Stopped());
      run.StillRunningAfter(100);  // what it drew before it stopped
      if (stop == SIGTSTP) {
        EXPECT_TRUE(run.ModesAsBefore());  // put back before it stopped
        // The kitty flags popped, focus reports off, the shell's screen
        // back.
        for (const char* leave : {"\x1b[<u", "\x1b[?1004l", "\x1b[?1049l"}) {
          EXPECT_NE(run.screen().find(leave, beforeStop), std::string::npos)
              << ::testing::PrintToString(std::string(leave));
        }
      }
      run.MakeCooked();
      run.Type("\r");
      ASSERT_TRUE(run.InputQueued());
      seen = run.screen().size();
      run.Signal(SIGCONT);
      ASSERT_TRUE(run.WaitFor("< OK >", seen)) << run.screen();
      EXPECT_EQ(run.screen().find(kArmedButton, seen), std::string::npos);
      EXPECT_NE(run.screen().find("\x1b[?1049h\x1b[>11u", seen),
                std::string::npos);
      EXPECT_TRUE(run.KeysAreRaw());
      ASSERT_TRUE(run.WaitFor(kArmedButton, seen)) << run.screen();
    }
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
    run.Type(" ");
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello\n");
  }
}

// Started straight by a terminal emulator (xterm -e), the program leads its
// session and nothing could continue it: Ctrl-Z is ignored, as the kernel
// ignores it for any program there, instead of stopping it for good.
TEST_F(HostEndToEndTest, CtrlZWhereNothingCanContinueItIsIgnored) {
  TerminalRun run({"Hello"});
  ASSERT_TRUE(run.WaitFor(kArmedButton));
  run.Type("\x1a");
  EXPECT_TRUE(run.StillRunningAfter(300));
  EXPECT_FALSE(run.Stopped());
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello\n");
}

// Inside tmux as it comes (focus reports off), a box in a detached session
// or in a window nobody has chosen takes no answer from send-keys; once a
// client shows its pane, it arms and Enter answers.
TEST_F(HostEndToEndTest, InsideTmuxOnlyAPaneAClientShowsAnswers) {
  std::string missing;
  ASSERT_TRUE(ProgramsAvailable({"tmux"}, &missing)) << missing;
  const std::string socket = "pellory-test-" + std::to_string(getpid());
  auto tmux = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {"env", "-u", "TMUX", "tmux", "-L", socket});
    return RunCommand(arguments, 10).exitCode;
  };
  auto boxUp = [&] { return tmux({"list-panes", "-t", "box:0"}) == 0; };
  ASSERT_EQ(tmux({"-f", "/dev/null", "new-session", "-d", "-s", "box", "-x",
                  "80", "-y", "24", "-c", DeviceFolder().string(),
                  "env LC_ALL=C.UTF-8 '" + std::string(PELLORY_UNDER_TEST) +
                      "' Hello"}),
            0);
  usleep(1500000);
  tmux({"send-keys", "-t", "box:0", "Enter"});
  usleep(1000000);
  EXPECT_TRUE(boxUp()) << "answered in a detached session";
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
  {
    RunOptions options;
    options.shellCommand =
        "exec env -u TMUX tmux -L '" + socket + "' attach -t box";
    TerminalRun client({}, options);
    // Another window chosen: the box's is not shown.
    tmux({"new-window", "-t", "box:1"});
    client.StillRunningAfter(1500);
    tmux({"send-keys", "-t", "box:0", "Enter"});
    client.StillRunningAfter(1000);
    EXPECT_TRUE(boxUp()) << "answered in a window nobody was shown";
    // Its window chosen: it arms, and Enter answers.
    tmux({"select-window", "-t", "box:0"});
    client.StillRunningAfter(1500);
    tmux({"send-keys", "-t", "box:0", "Enter"});
    for (int i = 0; i < 50 && boxUp(); ++i) client.StillRunningAfter(100);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello\n");
  }
  tmux({"kill-server"});
}

// Inside GNU screen, a box in a detached session takes no answer from
// `screen -X stuff`; attached, it arms and Enter answers.
TEST_F(HostEndToEndTest, InsideScreenOnlyAnAttachedSessionAnswers) {
  std::string missing;
  ASSERT_TRUE(ProgramsAvailable({"screen"}, &missing)) << missing;
  const std::string session = "pellory-test-" + std::to_string(getpid());
  auto screen = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {"env", "-u", "STY", "screen", "-S", session});
    return RunCommand(arguments, 10, DeviceFolder().string()).exitCode;
  };
  auto boxUp = [&] {
    return RunCommand({"screen", "-ls", session}, 10).output.find(session) !=
           std::string::npos;
  };
  ASSERT_EQ(screen({"-d", "-m", "env", "LC_ALL=C.UTF-8", "TERM=screen",
                    PELLORY_UNDER_TEST, "Hello"}),
            0);
  usleep(1500000);
  screen({"-X", "stuff", "\r"});
  usleep(1000000);
  EXPECT_TRUE(boxUp()) << "answered in a detached session";
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
  {
    RunOptions options;
    options.shellCommand = "exec env -u STY screen -r '" + session + "'";
    TerminalRun client({}, options);
    client.StillRunningAfter(1500);
    screen({"-X", "stuff", "\r"});
    for (int i = 0; i < 50 && boxUp(); ++i) client.StillRunningAfter(100);
    EXPECT_FALSE(boxUp()) << "not answered once attached";
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello\n");
  }
  screen({"-X", "quit"});
}

// Where the terminal reports focus (xterm, kitty, tmux with focus-events
// on), a box whose window or pane the user has left takes no answer, and
// one brought back into view arms anew: the key that switched to it, or a
// key right after, answers nothing. Focus reporting goes back as it was.
TEST_F(HostEndToEndTest, ABoxOutOfFocusTakesNoAnswerAndArmsAnewInFocus) {
  struct Row {
    const char* name;
    const char* reply;  // the terminal's word on focus reporting
    const char* leftAs;
  };
  const Row rows[] = {
      {"reporting was off", "\x1b[?1004;2$y", "\x1b[?1004l"},
      {"reporting was on", "\x1b[?1004;1$y", "\x1b[?1004h"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFileBytes(ReturnFilePath(), kEarlier);
    TerminalRun run({"Hello"});
    ASSERT_TRUE(run.WaitFor("\x1b[?1004h")) << run.screen();
    run.Type(row.reply);
    ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
    size_t seen = run.screen().size();
    run.Type("\x1b[O");  // another window or pane is shown
    ASSERT_TRUE(run.WaitFor("\x1b[2m< OK >", seen)) << run.screen();
    usleep(900000);
    run.Type("\r");
    EXPECT_TRUE(run.StillRunningAfter(600));
    usleep(kAfterAPress);
    seen = run.screen().size();
    run.Type("\x1b[I");  // back: tmux's C-b 2, a window raised
    usleep(150000);
    run.Type("\r");
    EXPECT_TRUE(run.StillRunningAfter(600));
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
    ASSERT_TRUE(run.WaitFor(kArmedButton, seen)) << run.screen();
    run.Type("\r");
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello\n");
    const std::string& screen = run.screen();
    size_t leaving = screen.rfind("\x1b[?1049l");
    ASSERT_NE(leaving, std::string::npos);
    EXPECT_EQ(screen.rfind("\x1b[?1004", leaving),
              screen.rfind(row.leftAs, leaving))
        << screen;
  }
}

// Telnet sends Enter as CR NUL or CR LF, and serial terminal programs may
// send CR LF: each is one Enter, on a full terminal and in line mode alike.
TEST_F(HostEndToEndTest, EnterAsCrLfOrCrNulAnswers) {
  struct Row {
    const char* term;
    std::string enter;
  };
  const Row rows[] = {
      {"xterm", "\r\n"},
      {"xterm", std::string("\r\0", 2)},
      {"dumb", "\r\n"},
      {"dumb", std::string("\r\0", 2)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.term) +
                 (row.enter[1] == '\n' ? " CR LF" : " CR NUL"));
    WriteFileBytes(ReturnFilePath(), kEarlier);
    RunOptions options;
    options.environment = {{"TERM", row.term}};
    TerminalRun run({"Hello"}, options);
    ASSERT_TRUE(run.WaitFor(std::string(row.term) == "dumb" ? "Press Enter"
                                                            : kArmedButton))
        << run.screen();
    run.Type(row.enter);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello\n");
  }
}

// The turn on a terminal goes to a box that can be drawn: one started in
// the background of an interactive shell, or stopped with Ctrl-Z, holds
// none, so the box in the foreground is drawn and answered at once, with no
// line saying it waits; the stopped box takes its turn again on fg.
TEST_F(HostEndToEndTest, ABoxThatCannotBeDrawnHoldsNoTurn) {
  RunOptions background;
  background.shellCommand =
      "exec bash -c 'set -m; \"$PELLORY\" \"box A\" & sleep 1; "
      "\"$PELLORY\" \"box B\"; echo \"B ended $?\"; kill -TERM %1; "
      "kill -CONT %1; wait'";
  {
    TerminalRun run({}, background);
    ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
    EXPECT_NE(run.screen().find("box B"), std::string::npos) << run.screen();
    EXPECT_EQ(run.screen().find("\xE2\x94\x82 box A"), std::string::npos)
        << run.screen();
    run.Type("\r");
    ASSERT_TRUE(run.WaitFor("B ended 0")) << run.screen();
    run.Finish();
    EXPECT_EQ(run.screen().find("comes next"), std::string::npos)
        << run.screen();
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:box B\n");
  }
  RunOptions stopped;
  stopped.shellCommand =
      "exec bash -c 'set -m; \"$PELLORY\" \"box A\"; echo \"A stopped $?\"; "
      "\"$PELLORY\" \"box B\"; echo \"B ended $?\"; fg; echo \"A ended $?\"'";
  TerminalRun run({}, stopped);
  ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
  run.Type("\x1a");  // Ctrl-Z
  ASSERT_TRUE(run.WaitFor("A stopped 148")) << run.screen();
  size_t seen = run.screen().size();
  ASSERT_TRUE(run.WaitFor(kArmedButton, seen)) << run.screen();
  EXPECT_NE(run.screen().find("box B", seen), std::string::npos);
  run.Type("\r");
  ASSERT_TRUE(run.WaitFor("B ended 0", seen)) << run.screen();
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:box B\n");
  seen = run.screen().size();
  ASSERT_TRUE(run.WaitFor(kArmedButton, seen)) << run.screen();
  EXPECT_NE(run.screen().find("box A", seen), std::string::npos);
  run.Type("\r");
  ASSERT_TRUE(run.WaitFor("A ended 0", seen)) << run.screen();
  run.Finish();
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:box A\n");
  EXPECT_EQ(run.screen().find("comes next"), std::string::npos) << run.screen();
}

// A box that waits for its turn says so only where the box on screen can be
// told to draw itself again over the line: one in another PID namespace
// cannot, and its screen must not be left spoiled. Once the box on screen
// has armed, it draws itself again over such a line.
TEST_F(HostEndToEndTest, TheWaitingLineNeverSpoilsTheBoxOnScreen) {
  {
    RunOptions options;
    options.shellCommand =
        "\"$PELLORY\" 'box A' & sleep 1.2; \"$PELLORY\" 'box B'; wait";
    TerminalRun run({}, options);
    ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
    ASSERT_TRUE(run.WaitFor("comes next")) << run.screen();
    size_t line = run.screen().find("comes next");
    ASSERT_TRUE(run.WaitFor("\x1b[2J", line)) << run.screen();
    ASSERT_TRUE(run.WaitFor("box A", line)) << run.screen();
    run.Type("\r");
    size_t seen = run.screen().size();
    ASSERT_TRUE(run.WaitFor("box B", seen)) << run.screen();
    ASSERT_TRUE(run.WaitFor(kArmedButton, seen)) << run.screen();
    run.Type("\r");
    EXPECT_EQ(run.Finish(), 0);
  }
  if (geteuid() != 0) {
    GTEST_SKIP() << "another PID namespace needs root";
  }
  RunOptions options;
  options.shellCommand =
      "\"$PELLORY\" 'box A' & sleep 1.2; "
      "unshare --pid --fork --mount-proc \"$PELLORY\" 'box B'; wait";
  TerminalRun run({}, options);
  ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
  EXPECT_TRUE(run.StillRunningAfter(1500));
  EXPECT_EQ(run.screen().find("comes next"), std::string::npos) << run.screen();
  run.Type("\r");
  ASSERT_TRUE(run.WaitFor("box B")) << run.screen();
  size_t seen = run.screen().find("box B");
  ASSERT_TRUE(run.WaitFor(kArmedButton, seen)) << run.screen();
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:box B\n");
}

// Another user's boxes on our terminal cannot open its device; they take
// turns through the terminal their standard streams hold open.
TEST_F(HostEndToEndTest, AnotherUsersBoxesOnOurTerminalTakeTurns) {
  if (geteuid() != 0) GTEST_SKIP() << "another user needs root";
  RunOptions options = DroppingPrivileges();
  options.shellCommand = "\"$PELLORY\" first & \"$PELLORY\" second; wait";
  fs::permissions(ReturnFolder(), fs::perms::all, fs::perm_options::add);
  TerminalRun run({}, options);
  ASSERT_TRUE(run.WaitFor("comes next")) << run.screen();
  for (int turn = 0; turn < 2; ++turn) {
    SCOPED_TRACE(turn);
    size_t seen = turn == 0 ? 0 : run.screen().size();
    ASSERT_TRUE(run.WaitFor(kArmedButton, seen)) << run.screen();
    std::string drawn = run.screen().substr(seen);
    if (turn == 1) {
      EXPECT_NE(drawn.find("first") == std::string::npos,
                drawn.find("second") == std::string::npos)
          << drawn;
    }
    run.Type("\r");
    usleep(kAfterAPress);
  }
  EXPECT_EQ(run.Finish(), 0);
}

// The terminal's modes come back as the caller had them: a script's own raw
// modes exactly as it set them, and after a box killed outright, the modes
// the shell had before it.
TEST_F(HostEndToEndTest, TheCallersModesComeBackExactly) {
  struct Row {
    const char* name;
    std::string script;
  };
  const std::string before = (DeviceFolder() / "before").string();
  const std::string after = (DeviceFolder() / "after").string();
  const Row rows[] = {
      {"a script's raw modes",
       "stty -echo -icanon -iexten -icrnl -ixon; stty -g >'" + before +
           "'; \"$PELLORY\" x; stty -g >'" + after + "'"},
      {"after a killed box",
       "stty -g >'" + before +
           "'; \"$PELLORY\" killed & sleep 1; kill -KILL $!; "
           "\"$PELLORY\" x; stty -g >'" +
           after + "'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(before);
    fs::remove(after);
    RunOptions options;
    options.shellCommand = row.script;
    TerminalRun run({}, options);
    ASSERT_TRUE(run.WaitFor("x ")) << run.screen();
    ASSERT_TRUE(run.WaitFor(kArmedButton, run.screen().find("x ")))
        << run.screen();
    run.Type("\r");
    EXPECT_EQ(run.Finish(), 0);
    ASSERT_TRUE(ReadFileBytes(before).has_value());
    EXPECT_EQ(ReadFileBytes(after), ReadFileBytes(before));
  }
}

// Ctrl-C in the key forms a terminal was left in interrupts as the
// terminal's own Ctrl-C would: the script running boxes ends too.
TEST_F(HostEndToEndTest, CtrlCAsAKeyEndsTheScriptAroundTheBox) {
  RunOptions options;
  options.shellCommand =
      "for i in 1 2; do \"$PELLORY\" \"box $i\"; echo \"after $i\"; done";
  TerminalRun run({}, options);
  ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
  run.Type("\x1b[99;5u");  // kitty's Ctrl-C
  EXPECT_EQ(run.Finish(), 1000 + SIGINT);
  EXPECT_EQ(run.screen().find("after 1"), std::string::npos) << run.screen();
  EXPECT_EQ(run.screen().find("box 2"), std::string::npos) << run.screen();
}

// Terminals that cannot place the cursor get plain lines and a prompt.
TEST_F(HostEndToEndTest, LineModeWithoutCursorAddressing) {
  const char* terms[] = {"dumb", nullptr};
  for (const char* term : terms) {
    SCOPED_TRACE(term == nullptr ? "unset" : term);
    WriteFileBytes(ReturnFilePath(), kEarlier);
    RunOptions options;
    options.environment = {{"TERM", term}};
    TerminalRun run({"Hello\nworld"}, options);
    ASSERT_TRUE(run.WaitFor("Press Enter for OK")) << run.screen();
    EXPECT_NE(run.screen().find("Pellory\r\n-------\r\nHello\r\nworld\r\n"),
              std::string::npos)
        << run.screen();
    run.Type(" x\x1b");
    // The Escape key is known 500 ms on, and holds the next press off.
    EXPECT_TRUE(run.StillRunningAfter(500 + 700));
    run.Type("\r");
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello\nworld\n");
    EXPECT_EQ(run.screen().find('\x1b'), std::string::npos) << run.screen();
    EXPECT_TRUE(run.ModesAsBefore());
  }
}

// Outside a UTF-8 locale the frame is ASCII and the text is shown in the
// locale's character set; the return file's bytes stay the same. A UTF-8
// locale that is named but not installed still means a UTF-8 terminal.
TEST_F(HostEndToEndTest, TheLocaleChangesTheDrawingNotTheFile) {
  // An installed Latin-1 locale, made in a scratch folder.
  ScratchFolder locales;
  ASSERT_EQ(RunCommand({"localedef", "-i", "fr_FR", "-f", "ISO-8859-1",
                        (locales.path() / "fr_FR.ISO-8859-1").string()})
                .exitCode,
            0);
  struct Row {
    const char* locale;
    const char* frame;
    std::string text;
  };
  const Row rows[] = {
      {"C", "+- Pellory ", "| caf? ?5"},
      {"fr_FR.ISO-8859-1", "+- Pellory ", "| caf\xE9 ?5"},
      {"xx_XX.UTF-8", "\xE2\x94\x8C\xE2\x94\x80 Pellory ",
       "\xE2\x94\x82 caf\xC3\xA9 \xE2\x82\xAC"
       "5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.locale);
    WriteFileBytes(ReturnFilePath(), kEarlier);
    RunOptions options;
    options.environment = {{"LC_ALL", row.locale},
                           {"LOCPATH", locales.path().c_str()}};
    TerminalRun run({"caf\xC3\xA9 \xE2\x82\xAC"
                     "5"},
                    options);
    ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
    EXPECT_NE(run.screen().find(row.frame), std::string::npos) << run.screen();
    EXPECT_NE(run.screen().find(row.text), std::string::npos) << run.screen();
    run.Type("\r");
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()),
              "Shown:caf\xE9 \xAC"
              "5\n");
  }
}

// A display that is named but cannot be used leaves the terminal box.
TEST_F(HostEndToEndTest, StaleDisplayFallsBackToTheTerminal) {
  RunOptions options;
  options.environment = {{"DISPLAY", ":4093"}};
  TerminalRun run({"Hello"}, options);
  ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello\n");
}

TEST_F(HostEndToEndTest, LongTextWrapsAndScrolls) {
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "line" + std::to_string(i) + "\n";
  text += std::string(200, 'w');
  TerminalRun run({text});
  ASSERT_TRUE(run.WaitFor(kArmedButton));
  EXPECT_NE(run.screen().find(" 1-20/63 "), std::string::npos) << run.screen();
  run.Type("\x1b[6~");  // Page Down
  ASSERT_TRUE(run.WaitFor(" 21-40/63 "));
  run.Type("\x1b[F");  // End: the long token, wrapped to the 76 columns
  ASSERT_TRUE(run.WaitFor(" 44-63/63 "));
  EXPECT_NE(run.screen().find("\xE2\x94\x82 " + std::string(76, 'w') +
                              " \xE2\x94\x82"),
            std::string::npos);
  struct Step {
    const char* keys;
    const char* position;
  };
  const Step steps[] = {
      {"\x1b[5~", " 24-43/63 "},  // Page Up
      {"\x1b[A", " 23-42/63 "},   // Up
      {"k", " 22-41/63 "},       {"j", " 23-42/63 "},
      {"\x1b[B", " 24-43/63 "},  // Down
      {"\x1b[H", " 1-20/63 "},   // Home
      {"\x1bOF", " 44-63/63 "},  // End, as application mode sends it
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.position);
    size_t seen = run.screen().size();
    run.Type(step.keys);
    ASSERT_TRUE(run.WaitFor(step.position, seen)) << run.screen();
  }
  // A taller, wider window: drawn again, the token wrapped to 96 columns.
  size_t seen = run.screen().size();
  run.Resize(30, 100);
  ASSERT_TRUE(run.WaitFor(" 38-63/63 ", seen)) << run.screen().substr(seen);
  EXPECT_NE(run.screen().find(std::string(96, 'w'), seen), std::string::npos);
  // Scrolling holds off an answer as any press does, for a moment.
  ASSERT_TRUE(run.WaitFor(kArmedButton, seen)) << run.screen().substr(seen);
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 0);
}

TEST_F(HostEndToEndTest, TerminalHangingUpAcknowledgesNothing) {
  const bool closeTerminal[] = {true, false};  // or a SIGHUP alone
  for (bool close : closeTerminal) {
    SCOPED_TRACE(close ? "terminal closed" : "SIGHUP");
    TerminalRun run({"Hello"});
    ASSERT_TRUE(run.WaitFor(kArmedButton));
    if (close) {
      run.HangUp();
    } else {
      run.Signal(SIGHUP);
    }
    EXPECT_EQ(run.Finish(), 1);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
    if (!close) {
      EXPECT_TRUE(run.ModesAsBefore());
    }
  }
}

TEST_F(HostEndToEndTest, InterruptEndsTheRunUnacknowledged) {
  TerminalRun run({"Hello"});
  ASSERT_TRUE(run.WaitFor(kArmedButton));
  run.Type("\x03");  // Ctrl-C
  EXPECT_EQ(run.Finish(), 1000 + SIGINT);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
  EXPECT_NE(run.screen().rfind("\x1b[?1049l"), std::string::npos);
  EXPECT_TRUE(run.ModesAsBefore());
}

TEST_F(HostEndToEndTest, KilledWhileTheBoxIsOpenLeavesTheFile) {
  TerminalRun run({"Hello"});
  ASSERT_TRUE(run.WaitFor(kArmedButton));
  run.Kill();
  EXPECT_EQ(run.Finish(), 1000 + SIGKILL);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
}

// Whatever stops the file from being written, the dismissed box still ends
// the run with exit code 0, and nothing crashes.
TEST_F(HostEndToEndTest, UnwritableReturnFileStillEndsWithZero) {
  struct Row {
    const char* name;
    std::function<void()> arrange;
    std::function<void()> check;
    RunOptions options;
  };
  const Row rows[] = {
      {"read-only file",
       [] {
         // Owned by the user the program runs as, so that only the missing
         // write permission stops it.
         if (geteuid() == 0) {
           ASSERT_EQ(chown(ReturnFilePath().c_str(), kNobody, kNobody), 0);
         }
         fs::permissions(ReturnFilePath(), fs::perms::owner_read |
                                               fs::perms::group_read |
                                               fs::perms::others_read);
       },
       [] { EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier); },
       DroppingPrivileges()},
      {"folder in its place",
       [] {
         fs::remove(ReturnFilePath());
         fs::create_directory(ReturnFilePath());
       },
       [] { EXPECT_TRUE(fs::is_directory(ReturnFilePath())); },
       {}},
      {"device full",
       [] {
         fs::remove(ReturnFilePath());
         fs::create_symlink("/dev/full", ReturnFilePath());
       },
       [] { EXPECT_TRUE(fs::is_symlink(ReturnFilePath())); },
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(ReturnFolder());
    WriteFileBytes(ReturnFilePath(), kEarlier);
    row.arrange();
    TerminalRun run({"Hello"}, row.options);
    ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
    run.Type("\r");
    EXPECT_EQ(run.Finish(), 0);
    row.check();
  }
}

TEST_F(HostEndToEndTest, ClosedStandardStreamsChangeNothing) {
  RunOptions options;
  options.closeStandardStreams = true;
  TerminalRun run({"Hello"}, options);
  ASSERT_TRUE(run.WaitFor(kArmedButton));
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello\n");
}

TEST_F(HostEndToEndTest, HugeCommandLinesAreCutInTheFile) {
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
  };
  // The longest command line Windows passes: 32,767 units with the
  // terminator; and over a megabyte of arguments, which only the host takes.
  std::string windowsLimit(
      32766 - (std::string("\"") + PELLORY_UNDER_TEST + "\" ").size(), 'z');
  const Row rows[] = {
      {"32,767 units", {windowsLimit}},
      {"over a megabyte",
       std::vector<std::string>(10, std::string(110000, 'z'))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(ReturnFilePath());
    TerminalRun run(row.arguments);
    ASSERT_TRUE(run.WaitFor(kArmedButton));
    run.Type("\r");
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()),
              "Shown:" + std::string(249, 'z') + "\n");
  }
}

TEST_F(HostEndToEndTest, MissingReturnFolderCreatesNothingAndExitsZero) {
  std::filesystem::remove_all(ReturnFolder());
  TerminalRun run({"Hello"});
  ASSERT_TRUE(run.WaitFor(kArmedButton));
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_FALSE(std::filesystem::exists(ReturnFolder()));
}

// What a program writes to the pipe at fd (its standard error) until it
// ends, given up after 20 s of silence; closes fd.
std::string ReadUntilClosed(int fd) {
  std::string text;
  char buffer[512];
  struct pollfd wait = {fd, POLLIN, 0};
  ssize_t count;
  while (poll(&wait, 1, 20000) > 0 &&
         (count = read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(count));
  }
  close(fd);
  return text;
}

// A job left running in the background after its parent ended (orphaned)
// may not take over the terminal; it says so rather than claim the terminal
// went away.
TEST_F(HostEndToEndTest, OrphanedBackgroundRunSaysWhy) {
  // Orphans come to this process, which can then wait for the program.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int errors[2], started[2];
  ASSERT_EQ(pipe(errors), 0);
  ASSERT_EQ(pipe(started), 0);
  int master = -1;
  pid_t leader = forkpty(&master, nullptr, nullptr, nullptr);
  if (leader == 0) {
    // The session leader, in the terminal's foreground, stays until killed.
    pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);  // a job of its own, in the background
      pid_t run = fork();
      if (run == 0) {
        while (getppid() == job) usleep(1000);  // until orphaned
        dup2(errors[1], 2);
        setenv("TERM", "xterm", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (chdir(DeviceFolder().c_str()) != 0) _exit(125);
        execl(PELLORY_UNDER_TEST, PELLORY_UNDER_TEST, "Hello", nullptr);
        _exit(127);
      }
      if (write(started[1], &run, sizeof run) != sizeof run) _exit(1);
      _exit(0);
    }
    close(errors[1]);
    close(started[1]);
    pause();
    _exit(0);
  }
  close(errors[1]);
  close(started[1]);
  pid_t run = -1;
  ASSERT_EQ(read(started[0], &run, sizeof run),
            static_cast<ssize_t>(sizeof run));
  close(started[0]);
  std::string message = ReadUntilClosed(errors[0]);
  EXPECT_EQ(WaitWithTimeout(run, 1), 1);
  kill(leader, SIGKILL);
  WaitWithTimeout(leader, 10);
  close(master);
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
  EXPECT_NE(message.find("background"), std::string::npos) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}

// A box on screen whose job is put in the background and then orphaned (its
// parent gone, the shell in the foreground) can no longer read its
// terminal: it ends with one line, rather than waiting for ever.
TEST_F(HostEndToEndTest, ABoxOrphanedInTheBackgroundWhileUpSaysWhy) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int errors[2], ids[2];
  ASSERT_EQ(pipe(errors), 0);
  ASSERT_EQ(pipe(ids), 0);
  int master = -1;
  pid_t leader = forkpty(&master, nullptr, nullptr, nullptr);
  if (leader == 0) {
    // The session leader, as a shell: runs a job, and on SIGUSR1 takes the
    // foreground back and ends the job's parent.
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, nullptr);
    pid_t middle = fork();
    if (middle == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(0, getpgrp());
      pid_t box = fork();
      if (box == 0) {
        signal(SIGTTOU, SIG_DFL);
        dup2(errors[1], 2);
        setenv("TERM", "xterm", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (chdir(DeviceFolder().c_str()) != 0) _exit(125);
        execl(PELLORY_UNDER_TEST, PELLORY_UNDER_TEST, "Hello", nullptr);
        _exit(127);
      }
      if (write(ids[1], &box, sizeof box) != sizeof box) _exit(1);
      pause();
      _exit(0);
    }
    setpgid(middle, middle);
    close(errors[1]);
    int signal = 0;
    sigwait(&usr1, &signal);
    ::signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(0, getpgrp());
    kill(middle, SIGKILL);
    waitpid(middle, nullptr, 0);
    pause();
    _exit(0);
  }
  close(errors[1]);
  close(ids[1]);
  pid_t box = -1;
  ASSERT_EQ(read(ids[0], &box, sizeof box), static_cast<ssize_t>(sizeof box));
  close(ids[0]);
  std::string screen;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (screen.find(kArmedButton) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    struct pollfd wait = {master, POLLIN, 0};
    char buffer[4096];
    ssize_t count;
    if (poll(&wait, 1, 50) > 0 &&
        (count = read(master, buffer, sizeof buffer)) > 0) {
      screen.append(buffer, static_cast<size_t>(count));
    }
  }
  ASSERT_NE(screen.find(kArmedButton), std::string::npos) << screen;
  kill(leader, SIGUSR1);
  usleep(300000);
  ASSERT_EQ(write(master, "x", 1), 1);
  std::string message = ReadUntilClosed(errors[0]);
  EXPECT_EQ(WaitWithTimeout(box, 1), 1);
  kill(leader, SIGKILL);
  WaitWithTimeout(leader, 10);
  close(master);
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
  EXPECT_NE(message.find("background"), std::string::npos) << message;
}

// A locale in a language the program is translated into, made once per
// test process in a scratch folder for LOCPATH (a machine need not have it
// installed); that folder.
const fs::path& TranslatedLocale(const std::string& name) {
  static ScratchFolder locales;
  static std::vector<std::string> made;
  if (name.rfind("C", 0) != 0 &&
      std::find(made.begin(), made.end(), name) == made.end()) {
    std::string language = name.substr(0, name.find('.'));
    EXPECT_EQ(RunCommand({"localedef", "-i", language, "-f", "UTF-8",
                          (locales.path() / name).string()})
                  .exitCode,
              0)
        << "localedef " << name;
    made.push_back(name);
  }
  return locales.path();
}

// The program's own words follow the user's language; what it shows and
// writes for the script ("Pellory", "No Data!", "Shown:" and the text) never
// does.
TEST_F(HostEndToEndTest, ItsOwnWordsAreInTheUsersLanguageTheFileIsNot) {
  struct Row {
    const char* locale;
    const char* prompt;
    const char* tooSmall;
  };
  const Row rows[] = {
      {"C.UTF-8", "Press Enter for OK: ", "Terminal too small"},
      {"de_DE.UTF-8",
       "Eingabetaste f\xC3\xBCr OK dr\xC3\xBC"
       "cken: ",
       "Terminal zu klein"},
      {"es_ES.UTF-8",
       "Pulse Intro para aceptar: ", "Terminal demasiado peque\xC3\xB1o"},
      {"fr_FR.UTF-8",
       "Appuyez sur Entr\xC3\xA9"
       "e pour OK : ",
       "Terminal trop petit"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.locale);
    RunOptions lineMode;
    lineMode.environment = {{"LC_ALL", row.locale},
                            {"LOCPATH", TranslatedLocale(row.locale).c_str()},
                            {"TERM", "dumb"}};
    TerminalRun run({}, lineMode);
    ASSERT_TRUE(run.WaitFor(row.prompt)) << run.screen();
    EXPECT_NE(run.screen().find("Pellory\r\n-------\r\nNo Data!"),
              std::string::npos)
        << run.screen();
    run.Type("\r");
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:No Data!\n");

    RunOptions small = lineMode;
    small.environment.back().second = "xterm";
    small.rows = 1;  // no room for the text and the button
    small.columns = 30;
    TerminalRun cramped({"caf\xC3\xA9"}, small);
    ASSERT_TRUE(cramped.WaitFor(row.tooSmall)) << cramped.screen();
    cramped.Type("\x03");  // Ctrl-C
    EXPECT_EQ(cramped.Finish(), 1000 + SIGINT) << cramped.screen();
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:No Data!\n");
  }
}

// This machine's users with root's home field replaced, written to passwd;
// and the shell words that run a command with it as /etc/passwd, in a mount
// namespace of its own: "$0" the file, "$@" the command.
std::string WithRootsHome(const fs::path& passwd, const std::string& home) {
  std::ifstream system("/etc/passwd");
  std::string users, line;
  while (std::getline(system, line)) {
    if (line.rfind("root:", 0) != 0) users += line + "\n";
  }
  users += "root:x:0:0:root:" + home + ":/bin/sh\n";
  WriteFileBytes(passwd, users);
  return "exec unshare --mount sh -c "
         "'mount --bind \"$0\" /etc/passwd && exec \"$@\"' '" +
         passwd.string() + "'";
}

// The installed program answers into the home folder of the user running
// it, as the password database names it: not HOME, which sudo keeps and any
// caller can set. With no home there, nothing is written.
TEST_F(HostEndToEndTest, TheInstalledProgramAnswersInTheUsersOwnHome) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "a password database of the test's own needs root";
  }
  ScratchFolder scratch;
  const fs::path home = scratch.path() / "home";
  const fs::path elsewhere = scratch.path() / "elsewhere";
  const fs::path answer = "IPSM/Halvren Plus/Vintrel.ret";
  struct Row {
    const char* name;
    std::string homeField;
    std::optional<std::string> inHome;
  };
  const Row rows[] = {
      {"home from the password database", home.string(), "Shown:Hello\n"},
      {"no home there", "", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(home);
    fs::remove_all(elsewhere);
    fs::create_directories(home / answer.parent_path());
    fs::create_directories(elsewhere / answer.parent_path());
    RunOptions options;
    options.environment = {{"HOME", elsewhere.c_str()}};
    options.shellCommand =
        WithRootsHome(scratch.path() / "passwd", row.homeField) + " '" +
        PELLORY_HOME_UNDER_TEST + "' Hello";
    TerminalRun run({}, options);
    ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
    run.Type("\r");
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(ReadFileBytes(home / answer), row.inHome);
    EXPECT_FALSE(fs::exists(elsewhere / answer));
    EXPECT_FALSE(fs::exists(DeviceFolder() / answer.filename()));
  }
}

// README's commands as a user copies them: the folder made once, then the
// script, with HOME naming another folder (as sudo may leave it). The
// script must count the answer the program wrote.
TEST_F(HostEndToEndTest, TheReadmesScriptCountsTheAnswerWhereverHomePoints) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "a password database of the test's own needs root";
  }
  std::string readme = ReadFileBytes(PELLORY_README).value_or("");
  const std::string makeFolder = "\n    mkdir -p ";
  size_t mkdir = readme.find(makeFolder);
  size_t script = readme.find("```sh\n", readme.find("**In a script**"));
  ASSERT_NE(mkdir, std::string::npos) << "README makes no folder";
  ASSERT_NE(script, std::string::npos) << "README has no script";
  script += 6;
  size_t scriptEnd = readme.find("```", script);
  ScratchFolder scratch;
  const fs::path home = scratch.path() / "home";
  const fs::path elsewhere = scratch.path() / "elsewhere";
  fs::create_directories(home);
  fs::create_directories(elsewhere);
  fs::create_directories(scratch.path() / "bin");
  fs::create_symlink(PELLORY_HOME_UNDER_TEST, scratch.path() / "bin/pellory");
  WriteFileBytes(
      scratch.path() / "readme.sh",
      readme.substr(mkdir + 5, readme.find('\n', mkdir + 1) - mkdir - 4) +
          readme.substr(script, scriptEnd - script) + "echo script ended\n");

  const std::string path =
      (scratch.path() / "bin").string() + ":" + getenv("PATH");
  RunOptions options;
  options.environment = {{"HOME", elsewhere.c_str()}, {"PATH", path.c_str()}};
  options.shellCommand = WithRootsHome(scratch.path() / "passwd", home) +
                         " sh '" + (scratch.path() / "readme.sh").string() +
                         "'";
  TerminalRun run({}, options);
  ASSERT_TRUE(run.WaitFor(kArmedButton)) << run.screen();
  run.Type("\r");
  ASSERT_TRUE(run.WaitFor("script ended")) << run.screen();
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_NE(run.screen().find("the user has seen it"), std::string::npos)
      << run.screen();
  EXPECT_EQ(ReadFileBytes(home / "IPSM/Halvren Plus/Vintrel.ret"),
            "Shown:Backup finished\n");
  EXPECT_FALSE(fs::exists(elsewhere / "IPSM"));
}

// With nowhere to show the box, one line says why, in the user's language.
TEST_F(HostEndToEndTest, WithoutTerminalOrDisplayNothingIsAcknowledged) {
  struct Row {
    const char* locale;
    const char* line;
  };
  const Row rows[] = {
      {"C",
       "pellory: DISPLAY and WAYLAND_DISPLAY name no display, and neither "
       "/dev/tty nor standard input and output are a terminal; nothing was "
       "acknowledged\n"},
      {"de_DE.UTF-8",
       "pellory: DISPLAY und WAYLAND_DISPLAY nennen keine Anzeige, und weder "
       "/dev/tty noch Standardein- und -ausgabe sind ein Terminal; nichts "
       "wurde best\xC3\xA4tigt\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.locale);
    std::string locales = TranslatedLocale(row.locale).string();
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    pid_t pid = fork();
    if (pid == 0) {
      setsid();  // no controlling terminal
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(errors[1], 2);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      setenv("LC_ALL", row.locale, 1);
      setenv("LOCPATH", locales.c_str(), 1);
      if (chdir(DeviceFolder().c_str()) != 0) _exit(125);
      execl(PELLORY_UNDER_TEST, PELLORY_UNDER_TEST, "Hello", nullptr);
      _exit(127);
    }
    close(errors[1]);
    std::string message;
    char buffer[512];
    ssize_t count;
    while ((count = read(errors[0], buffer, sizeof buffer)) > 0) {
      message.append(buffer, static_cast<size_t>(count));
    }
    close(errors[0]);
    EXPECT_EQ(WaitWithTimeout(pid, 20), 1);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
    EXPECT_EQ(message, row.line);
  }
}

}  // namespace
