// Runs the real host program on a pseudo-terminal, as a user at a terminal
// would meet it, and with no terminal at all.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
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
const uid_t kNobody = 65534;

struct RunOptions {
  // Runs the program as an unprivileged user when the tests run as root, so
  // that file permissions hold for it.
  bool dropPrivileges = false;
  bool closeStandardStreams = false;
};

// The program running on a fresh 80x24 pseudo-terminal, outside any desktop.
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
    auto argv = Argv(arguments);
    struct winsize size = {24, 80, 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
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
  }
  ~TerminalRun() {
    if (master_ >= 0) close(master_);
    if (pid_ > 0 && !Ended()) {
      kill(pid_, SIGKILL);
      WaitWithTimeout(pid_, 10);
    }
  }

  // Reads the screen until it holds needle; false after ten seconds or once
  // the program has ended.
  bool WaitFor(const std::string& needle) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (screen_.find(needle) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || Ended()) return false;
      // While no process holds the terminal open, as between closing the
      // standard streams and opening /dev/tty, the master reads nothing.
      if (!ReadSome(50)) usleep(10000);
    }
    return true;
  }

  void Type(const std::string& keys) {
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

  void Kill() { kill(pid_, SIGKILL); }

  void HangUp() {
    close(master_);
    master_ = -1;
  }

  const std::string& screen() const { return screen_; }

 private:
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
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool finished_ = false;
  int exitCode_ = -1;
  std::string screen_;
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
    ASSERT_TRUE(run.WaitFor("< OK >")) << run.screen();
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
  ASSERT_TRUE(run.WaitFor("< OK >")) << run.screen();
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
    ASSERT_TRUE(run.WaitFor("< OK >"));
    // Keys that do not acknowledge: a letter, an arrow key, a function key.
    run.Type("x");
    run.Type("\x1b[B");
    run.Type("\x1bOP");
    run.Type(key);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()), "Shown:Hello\n");
    // The alternate screen is left and the cursor shown again.
    EXPECT_NE(run.screen().rfind("\x1b[?25h\x1b[?1049l"), std::string::npos);
  }
}

TEST_F(HostEndToEndTest, LongTextWrapsAndScrolls) {
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "line" + std::to_string(i) + "\n";
  text += std::string(200, 'w');
  TerminalRun run({text});
  ASSERT_TRUE(run.WaitFor("< OK >"));
  EXPECT_NE(run.screen().find(" 1-20/63 "), std::string::npos) << run.screen();
  run.Type("\x1b[6~");  // Page Down
  ASSERT_TRUE(run.WaitFor(" 21-40/63 "));
  run.Type("\x1b[F");  // End: the long token, wrapped to the 76 columns
  ASSERT_TRUE(run.WaitFor(" 44-63/63 "));
  EXPECT_NE(run.screen().find("\xE2\x94\x82 " + std::string(76, 'w') +
                              " \xE2\x94\x82"),
            std::string::npos);
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 0);
}

TEST_F(HostEndToEndTest, TerminalHangingUpAcknowledgesNothing) {
  TerminalRun run({"Hello"});
  ASSERT_TRUE(run.WaitFor("< OK >"));
  run.HangUp();
  EXPECT_EQ(run.Finish(), 1);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
}

TEST_F(HostEndToEndTest, InterruptEndsTheRunUnacknowledged) {
  TerminalRun run({"Hello"});
  ASSERT_TRUE(run.WaitFor("< OK >"));
  run.Type("\x03");  // Ctrl-C
  EXPECT_EQ(run.Finish(), 1000 + SIGINT);
  EXPECT_EQ(ReadFileBytes(ReturnFilePath()), kEarlier);
  EXPECT_NE(run.screen().rfind("\x1b[?1049l"), std::string::npos);
}

TEST_F(HostEndToEndTest, KilledWhileTheBoxIsOpenLeavesTheFile) {
  TerminalRun run({"Hello"});
  ASSERT_TRUE(run.WaitFor("< OK >"));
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
       {true, false}},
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
    ASSERT_TRUE(run.WaitFor("< OK >")) << run.screen();
    run.Type("\r");
    EXPECT_EQ(run.Finish(), 0);
    row.check();
  }
}

TEST_F(HostEndToEndTest, ClosedStandardStreamsChangeNothing) {
  TerminalRun run({"Hello"}, {false, true});
  ASSERT_TRUE(run.WaitFor("< OK >"));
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
    ASSERT_TRUE(run.WaitFor("< OK >"));
    run.Type("\r");
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(ReadFileBytes(ReturnFilePath()),
              "Shown:" + std::string(249, 'z') + "\n");
  }
}

TEST_F(HostEndToEndTest, MissingReturnFolderCreatesNothingAndExitsZero) {
  std::filesystem::remove_all(ReturnFolder());
  TerminalRun run({"Hello"});
  ASSERT_TRUE(run.WaitFor("< OK >"));
  run.Type("\r");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_FALSE(std::filesystem::exists(ReturnFolder()));
}

TEST_F(HostEndToEndTest, WithoutTerminalOrDisplayNothingIsAcknowledged) {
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
  EXPECT_EQ(message.rfind("pellory: ", 0), 0u) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}

}  // namespace
