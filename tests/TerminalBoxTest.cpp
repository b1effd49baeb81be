// The terminal box on a pseudo-terminal of the test's own, with memory
// running out at every allocation it makes in turn.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <thread>

#include "TerminalBox.h"
#include "TerminalLock.h"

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

  // Reads what the box draws until it holds needle, or done is set.
  bool ReadUntil(const std::string& needle, const std::atomic<bool>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      struct pollfd wait = {master_, POLLIN, 0};
      if (poll(&wait, 1, 10) > 0) {
        char buffer[4096];
        ssize_t count = read(master_, buffer, sizeof buffer);
        if (count > 0) screen_.append(buffer, static_cast<size_t>(count));
      }
      if (screen_.find(needle) != std::string::npos) return true;
      if (done) return false;
    }
    return false;
  }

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
  int master_ = -1;
  int slave_ = -1;
  struct termios before_ = {};
  std::string screen_;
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

}  // namespace
