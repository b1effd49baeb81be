// The terminal box on a pseudo-terminal of the test's own, with memory
// running out at every allocation it makes in turn.
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <string>
#include <thread>

#include "TerminalBox.h"
#include "TerminalLock.h"
#include "TerminalModes.h"

// Allocations the current thread may still make before operator new fails;
// -1: no limit. Only the box's thread sets it.
thread_local long t_allocationsLeft = -1;

void* operator new(size_t size) {
  if (t_allocationsLeft == 0) throw std::bad_alloc();
  if (t_allocationsLeft > 0) --t_allocationsLeft;
  void* memory = malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}
void operator delete(void* memory) noexcept { free(memory); }
void operator delete(void* memory, size_t) noexcept { free(memory); }

namespace {

class Pty {
 public:
  Pty() {
    struct winsize size = {24, 80, 0, 0};
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) abort();
    tcgetattr(slave_, &before_);
  }
  ~Pty() {
    close(master_);
    close(slave_);
  }

  int slave() const { return slave_; }
  // In a process forked off the test: it hangs up the terminal once the
  // test is gone.
  void LeaveMasterToTheTest() { close(master_); }

  // Reads what the box draws until it holds needle (from byte from on), or
  // done is set.
  bool ReadUntil(const std::string& needle, const std::atomic<bool>& done,
                 size_t from = 0) {
    return ReadFor(std::chrono::seconds(10), needle, &done, from);
  }
  // Reads what the box draws for that long.
  void ReadFor(std::chrono::milliseconds time) {
    ReadFor(time, std::string(), nullptr, 0);
  }
  const std::string& screen() const { return screen_; }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()),
              static_cast<ssize_t>(keys.size()));
  }

  bool ModesAsBefore() const {
    struct termios now = {};
    tcgetattr(slave_, &now);
    return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag &&
           now.c_cflag == before_.c_cflag && now.c_lflag == before_.c_lflag &&
           now.c_cc[VMIN] == before_.c_cc[VMIN] &&
           now.c_cc[VTIME] == before_.c_cc[VTIME];
  }

 private:
  // Reads for time, or until the screen holds a needle that is not empty,
  // or done is set; true when it holds the needle.
  bool ReadFor(std::chrono::milliseconds time, const std::string& needle,
               const std::atomic<bool>* done, size_t from) {
    auto deadline = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < deadline) {
      struct pollfd wait = {master_, POLLIN, 0};
      if (poll(&wait, 1, 10) > 0) {
        char buffer[4096];
        ssize_t count = read(master_, buffer, sizeof buffer);
        if (count > 0) screen_.append(buffer, static_cast<size_t>(count));
        // Says what it is, as a terminal does, when asked.
        for (size_t at = screen_.find("\x1b[c", asked_);
             at != std::string::npos; at = screen_.find("\x1b[c", asked_)) {
          asked_ = at + 3;
          Type("\x1b[?62;22c");
        }
      }
      if (!needle.empty() && screen_.find(needle, from) != std::string::npos) {
        return true;
      }
      if (done != nullptr && *done) return false;
    }
    return false;
  }

  int master_ = -1;
  int slave_ = -1;
  struct termios before_ = {};
  std::string screen_;
  size_t asked_ = 0;  // screen_ answered up to here
};

// Runs the box with memory running out after allocationsLeft allocations
// (-1: never); scrolls once the box is up, then acknowledges.
TerminalBoxResult RunWithMemoryFor(long allocationsLeft, Pty& pty) {
  std::u16string text;
  for (int i = 1; i <= 60; ++i)
    text += u"line " + std::u16string(i, u'x') + u"\n";
  std::atomic<bool> done{false};
  TerminalBoxResult result = TerminalBoxResult::kNoTerminal;
  std::thread box([&] {
    t_allocationsLeft = allocationsLeft;
    // Armed at once: this is about memory, and runs the box hundreds of times.
    result = ShowTerminalBoxOn(pty.slave(), text, u"Pellory", 0);
    t_allocationsLeft = -1;
    done = true;
  });
  if (pty.ReadUntil("\x1b[7m< OK >", done)) {
    pty.Type("\x1b[6~");  // Page Down: the box draws again
    if (pty.ReadUntil(" 21-40/61 ", done)) pty.Type("\r");
  }
  box.join();
  return result;
}

TEST(TerminalBoxOnPty, OutOfMemoryAnywhereRestoresTheTerminal) {
  setenv("TERM", "xterm", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  {
    Pty pty;
    ASSERT_EQ(RunWithMemoryFor(-1, pty), TerminalBoxResult::kDismissed);
    EXPECT_TRUE(pty.ModesAsBefore());
  }
  long failures = 0;
  for (long limit = 0; limit < 100000; ++limit) {
    SCOPED_TRACE(limit);
    Pty pty;
    TerminalBoxResult result = RunWithMemoryFor(limit, pty);
    if (result == TerminalBoxResult::kDismissed) break;
    ASSERT_EQ(result, TerminalBoxResult::kOutOfMemory);
    ASSERT_TRUE(pty.ModesAsBefore());
    ++failures;
  }
  // Every allocation from converting the text to drawing it again failed
  // once.
  EXPECT_GT(failures, 10);
}

}  // namespace

namespace {

// Milliseconds a new TerminalLock on fd waited for the terminal.
long MillisecondsToLock(int fd) {
  auto start = std::chrono::steady_clock::now();
  TerminalLock lock(fd);
  lock.Take();
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start)
          .count());
}

// Takes the lock on fd in a child process, which holds it for
// microseconds, then ends, by a kill when killed. Returns once it holds it.
pid_t HoldInAnotherProcess(int fd, useconds_t microseconds, bool killed) {
  int ready[2];
  if (pipe(ready) != 0) abort();
  pid_t holder = fork();
  if (holder == 0) {
    TerminalLock lock(fd);
    lock.Take();
    if (write(ready[1], "x", 1) != 1) _exit(1);
    usleep(microseconds);
    if (killed) kill(getpid(), SIGKILL);
    _exit(0);
  }
  char byte;
  if (read(ready[0], &byte, 1) != 1) abort();
  close(ready[0]);
  close(ready[1]);
  return holder;
}

// A box holds its terminal until its process ends, however it ends: a box
// killed outright must not block the next one.
TEST(TerminalLock, HeldUntilItsProcessEndsEvenByAKill) {
  const bool kills[] = {false, true};
  for (bool killed : kills) {
    SCOPED_TRACE(killed ? "killed" : "ended");
    Pty pty;
    pid_t holder = HoldInAnotherProcess(pty.slave(), 600000, killed);
    long waited = MillisecondsToLock(pty.slave());
    EXPECT_GE(waited, 300);
    EXPECT_LT(waited, 5000);
    waitpid(holder, nullptr, 0);
  }
  // Another terminal's box, in another process, does not wait.
  Pty first;
  Pty second;
  pid_t holder = HoldInAnotherProcess(first.slave(), 2000000, false);
  EXPECT_LT(MillisecondsToLock(second.slave()), 300);
  EXPECT_GE(MillisecondsToLock(first.slave()), 300);
  waitpid(holder, nullptr, 0);
}

// A session of its own on a pty, whose leader acts as a job control shell:
// it starts job in a process group of its own in the terminal's foreground,
// then runs shell. Both tell the test what they saw through report; the
// shell hears from the job through ready and from the test through
// fromTest.
struct Session {
  int report = -1, fromTest = -1;
  pid_t leader = -1;
  ~Session() {
    if (leader > 0) {
      kill(leader, SIGKILL);
      waitpid(leader, nullptr, 0);
    }
  }
};
using Job = std::function<void(int ready, int report)>;
using Shell =
    std::function<void(pid_t job, int ready, int report, int fromTest)>;
void StartSession(int slave, const Job& job, const Shell& shell,
                  Session* session) {
  int report[2], ready[2], fromTest[2];
  if (pipe(report) != 0 || pipe(ready) != 0 || pipe(fromTest) != 0) abort();
  session->leader = fork();
  if (session->leader == 0) {
    setsid();
    if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(120);
    signal(SIGTTOU, SIG_IGN);  // as shells do, to move the foreground
    pid_t child = fork();
    if (child == 0) {
      setpgid(0, 0);
      tcsetpgrp(slave, getpgrp());
      signal(SIGTTOU, SIG_DFL);
      job(ready[1], report[1]);
      _exit(0);
    }
    setpgid(child, child);
    shell(child, ready[0], report[1], fromTest[0]);
    kill(-child, SIGKILL);
    _exit(0);
  }
  close(report[1]);
  close(ready[0]);
  close(ready[1]);
  close(fromTest[0]);
  session->report = report[0];
  session->fromTest = fromTest[1];
}

void Say(int fd, char byte) { (void)!write(fd, &byte, 1); }
// The next byte said on fd; 0 when none came within ten seconds.
char Heard(int fd) {
  struct pollfd wait = {fd, POLLIN, 0};
  char byte = 0;
  if (poll(&wait, 1, 10000) <= 0 || read(fd, &byte, 1) != 1) return 0;
  return byte;
}
// In the shell: waits for the job to stop or end, and says which signal
// stopped it, or 'x' and its exit code.
void SayHowTheJobWent(pid_t job, int report) {
  int status = 0;
  waitpid(job, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    Say(report, static_cast<char>(WSTOPSIG(status)));
  } else {
    Say(report, 'x');
    Say(report,
        static_cast<char>(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
  }
}
// In the shell: the job back in front, continued (fg).
void BringToFront(int slave, pid_t job) {
  tcsetpgrp(slave, job);
  kill(-job, SIGCONT);
}

// Ctrl-Z on a box run from a script stops the script's shell too, and the
// user's shell may take the terminal back before the box has put its modes
// back. The box still lets its turn go, and stops as Ctrl-Z stops any
// program (SIGTSTP), not for touching a terminal it no longer has in front.
TEST(TerminalOnPty, StoppedAfterItsShellTookTheTerminalBackLetsTheTurnGo) {
  Pty pty;
  Session session;
  StartSession(
      pty.slave(),
      [&](int ready, int report) {
        Terminal terminal(pty.slave());
        if (terminal.Enter(true, "\x1b[?1049h", "\x1b[?1049l") !=
            TerminalEntry::kEntered) {
          _exit(1);
        }
        Say(ready, 'e');
        raise(SIGSTOP);  // until the user's shell is in front
        terminal.Suspend([&] { Say(report, 'L'); });
        Say(report, 'C');
        _exit(0);
      },
      [&](pid_t job, int ready, int report, int) {
        if (Heard(ready) != 'e') return;
        int status = 0;
        waitpid(job, &status, WUNTRACED);  // stopped by itself
        tcsetpgrp(pty.slave(), getpgrp());
        kill(job, SIGCONT);
        SayHowTheJobWent(job, report);
        BringToFront(pty.slave(), job);
        SayHowTheJobWent(job, report);
      },
      &session);
  EXPECT_EQ(Heard(session.report), 'L');  // the turn let go
  EXPECT_EQ(Heard(session.report), SIGTSTP);
  EXPECT_EQ(Heard(session.report), 'C');  // fg continues it
  EXPECT_EQ(Heard(session.report), 'x');
  EXPECT_EQ(Heard(session.report), 0);
}

// Ctrl-C empties the terminal's input: typed right after a key, it may take
// the key away between the wait seeing it and the read. The wait still ends
// with the interrupt and never blocks in a read with nothing left to read.
TEST(TerminalOnPty, CtrlCRightAfterAKeyEndsTheWait) {
  const int kRounds = 200;
  Pty pty;
  Session session;
  StartSession(
      pty.slave(),
      [&](int, int report) {
        pty.LeaveMasterToTheTest();
        for (int round = 0; round < kRounds; ++round) {
          Terminal terminal(pty.slave());
          if (terminal.Enter(true, "", "") != TerminalEntry::kEntered) {
            _exit(1);
          }
          Say(report, 'e');
          auto deadline =
              std::chrono::steady_clock::now() + std::chrono::seconds(5);
          std::string input;
          TerminalEvent event = TerminalEvent::kNothing;
          while ((event == TerminalEvent::kNothing ||
                  event == TerminalEvent::kInput) &&
                 std::chrono::steady_clock::now() < deadline) {
            event = terminal.Wait(1000, &input);
          }
          Say(report, event == TerminalEvent::kEnding ? 'i' : '?');
        }
        _exit(0);
      },
      [&](pid_t job, int, int report, int) { SayHowTheJobWent(job, report); },
      &session);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Heard(session.report), 'e');
    pty.Type("a");
    pty.Type("\x03");
    ASSERT_EQ(Heard(session.report), 'i');
  }
  EXPECT_EQ(Heard(session.report), 'x');
  EXPECT_EQ(Heard(session.report), 0);
}

// A box that waits for its turn, stopped and sent on in the background
// (Ctrl-Z, bg), never takes the turn there: the box in front would find it
// held by a box that cannot be drawn. Brought to the front, it takes it.
TEST(TerminalOnPty, AWaitingBoxSentToTheBackgroundTakesNoTurnThere) {
  setenv("TERM", "xterm", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  Pty pty;
  pid_t holder = HoldInAnotherProcess(pty.slave(), 30000000, false);
  Session session;
  StartSession(
      pty.slave(),
      [&](int ready, int) {
        Say(ready, 'w');
        TerminalBoxResult result =
            ShowTerminalBoxOn(pty.slave(), u"Hello", u"Pellory", 0);
        _exit(result == TerminalBoxResult::kDismissed ? 0 : 1);
      },
      [&](pid_t job, int ready, int report, int fromTest) {
        if (Heard(ready) != 'w') return;
        usleep(300000);  // waiting for the turn by now
        tcsetpgrp(pty.slave(), getpgrp());
        Say(report, 'b');
        SayHowTheJobWent(job, report);
        if (Heard(fromTest) != 'f') return;
        BringToFront(pty.slave(), job);
        SayHowTheJobWent(job, report);
      },
      &session);
  ASSERT_EQ(Heard(session.report), 'b');
  kill(holder, SIGKILL);  // the box in front is answered
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(Heard(session.report), SIGTTOU);  // waits to be in front
  {
    TerminalLock next(pty.slave());
    EXPECT_TRUE(next.TryTake(false)) << "the turn is held in the background";
  }
  Say(session.fromTest, 'f');
  std::atomic<bool> done{false};
  ASSERT_TRUE(pty.ReadUntil("< OK >", done));
  pty.Type("\r");
  EXPECT_EQ(Heard(session.report), 'x');
  EXPECT_EQ(Heard(session.report), 0);
}

// Back from a stop (fg) while another box has the turn, a box says once
// that it waits, draws nothing, and ends at once when killed; the turn
// free, it draws itself and takes the person's Enter.
TEST(TerminalOnPty, BackFromAStopItWaitsForTheTurnSayingSoOnce) {
  setenv("TERM", "xterm", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  struct Row {
    const char* name;
    char then;   // 't': the box is sent SIGTERM as it waits; 'w': it waits
    char ended;  // its exit code, or -1 when a signal ended it
  } const rows[] = {{"the turn comes", 'w', 0}, {"killed", 't', -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Pty pty;
    Session session;
    StartSession(
        pty.slave(),
        [&](int, int) {
          TerminalBoxResult result =
              ShowTerminalBoxOn(pty.slave(), u"Hello", u"Pellory", 0);
          _exit(result == TerminalBoxResult::kDismissed ? 0 : 1);
        },
        [&](pid_t job, int, int report, int fromTest) {
          SayHowTheJobWent(job, report);
          tcsetpgrp(pty.slave(), getpgrp());
          if (Heard(fromTest) != 'f') return;
          BringToFront(pty.slave(), job);
          if (Heard(fromTest) == 't') kill(job, SIGTERM);
          SayHowTheJobWent(job, report);
        },
        &session);
    std::atomic<bool> done{false};
    ASSERT_TRUE(pty.ReadUntil("< OK >", done));
    pty.Type("\x1a");  // Ctrl-Z
    ASSERT_EQ(Heard(session.report), SIGTSTP);
    // All it wrote before it stopped: a drawing may have crossed the key.
    pty.ReadFor(std::chrono::milliseconds(200));
    pid_t holder = HoldInAnotherProcess(pty.slave(), 30000000, false);
    size_t stopped = pty.screen().size();
    Say(session.fromTest, 'f');
    ASSERT_TRUE(pty.ReadUntil("comes next", done, stopped)) << pty.screen();
    pty.ReadFor(std::chrono::milliseconds(800));
    std::string waiting = pty.screen().substr(stopped);
    EXPECT_EQ(waiting.find("comes next"), waiting.rfind("comes next"))
        << "said more than once: " << waiting;
    EXPECT_EQ(waiting.find("< OK >"), std::string::npos) << waiting;
    size_t waited = pty.screen().size();
    Say(session.fromTest, row.then);
    if (row.then == 'w') {
      kill(holder, SIGKILL);  // the box in front is answered
      EXPECT_TRUE(pty.ReadUntil("< OK >", done, waited)) << pty.screen();
      pty.ReadFor(std::chrono::milliseconds(800));  // until it is armed
      pty.Type("\r");
    }
    EXPECT_EQ(Heard(session.report), 'x');
    EXPECT_EQ(Heard(session.report), row.ended);
    EXPECT_TRUE(pty.ModesAsBefore());
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
  }
}

// A box that must wait says so on the terminal and has the box on screen
// draw itself again over the line. Where that box is another user's, which
// it may not signal, it says nothing rather than spoil a screen that is
// not drawn again.
TEST(TerminalLock, SaysItWaitsOnlyWhereTheBoxOnScreenCanDrawItselfAgain) {
  if (geteuid() != 0) GTEST_SKIP() << "another user needs root";
  setenv("LC_ALL", "C.UTF-8", 1);
  struct Row {
    const char* name;
    bool waiterIsAnotherUser;
    bool says;
  } const rows[] = {
      {"the same user's box", false, true},
      {"another user's box", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Pty pty;
    pid_t holder = HoldInAnotherProcess(pty.slave(), 30000000, false);
    pid_t waiter = fork();
    if (waiter == 0) {
      // Unable to open the device, it holds it as a user reached through
      // su does: on a standard stream.
      if (row.waiterIsAnotherUser &&
          (dup2(pty.slave(), 1) != 1 || setgroups(0, nullptr) != 0 ||
           setgid(65534) != 0 || setuid(65534) != 0)) {
        _exit(2);
      }
      TerminalLock lock(pty.slave());
      _exit(lock.TryTake(true) ? 3 : 0);
    }
    int status = 0;
    waitpid(waiter, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    pty.ReadFor(std::chrono::milliseconds(200));
    EXPECT_EQ(pty.screen().find("comes next") != std::string::npos, row.says)
        << pty.screen();
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
  }
}

}  // namespace
