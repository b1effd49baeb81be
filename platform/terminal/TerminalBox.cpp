#include "TerminalBox.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <optional>

#include "BoxLoop.h"
#include "Multiplexer.h"
#include "TerminalCharset.h"
#include "TerminalLock.h"
#include "TerminalModes.h"

namespace {

// Ends the box as Ctrl-C on the terminal would, for a terminal that sent it
// as a key: the foreground job gets the interrupt.
void InterruptForeground(int fd) {
  pid_t foreground = tcgetpgrp(fd);
  if (foreground > 0 && kill(-foreground, SIGINT) == 0) return;
  kill(getpid(), SIGINT);
}

// With no terminal of its own (su -c and setsid start a new session), the
// terminal that standard input and output (or error) both are, if they are
// one: the person at it reads and types there. Opened anew where the user
// may (its own flags then are the box's own to change); else, as after
// su -c to another user, whose terminal device the new user may not open,
// standard input itself when it is open for reading and writing, as a
// terminal hands it to its shell.
int OpenStandardTerminal() {
  struct stat input, output;
  if (!isatty(0) || fstat(0, &input) != 0) return -1;
  bool same = false;
  for (int fd = 1; fd <= 2 && !same; ++fd) {
    same = isatty(fd) && fstat(fd, &output) == 0 &&
           output.st_rdev == input.st_rdev;
  }
  if (!same) return -1;
  const char* name = ttyname(0);
  int fd = name != nullptr ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (fd < 0 && (fcntl(0, F_GETFL) & O_ACCMODE) == O_RDWR) {
    fd = fcntl(0, F_DUPFD_CLOEXEC, 3);
  }
  return fd;
}

// Terminals that cannot address the cursor get the box as plain lines.
bool CanAddressCursor() {
  const char* term = getenv("TERM");
  return term != nullptr && *term != '\0' && strcmp(term, "dumb") != 0;
}

// Back from a stop: once in the foreground, waits for the turn that a box
// started meanwhile may have taken, reading nothing; stopped again or ended
// meanwhile, as any program would be.
void AwaitTurnAgain(Terminal& terminal, TerminalLock& lock) {
  bool said = false;
  while (true) {
    if (terminal.AwaitForeground() != TerminalEntry::kEntered) return;
    if (lock.TryTake(!said)) return;
    said = true;
    switch (terminal.Pause(100)) {
      case TerminalEvent::kEnding:
        terminal.EndBySignal();
      case TerminalEvent::kStopRequested:
        terminal.Suspend();
        break;
      default:
        break;
    }
  }
}

// The controlling terminal, its turn and the monotonic clock, as the box's
// loop needs them.
class TtyPort : public TerminalPort {
 public:
  TtyPort(Terminal& terminal, TerminalLock& lock)
      : terminal_(terminal), lock_(lock) {}
  Milliseconds Now() const override { return MonotonicNow(); }
  TerminalEntry Enter(bool screenMode, const char* enter,
                      const char* leave) override {
    return terminal_.Enter(screenMode, enter, leave);
  }
  void SetRestore(Terminal::Setting setting, std::string_view bytes) override {
    terminal_.SetRestore(setting, bytes);
  }
  void Size(int* rows, int* columns) const override {
    terminal_.Size(rows, columns);
  }
  void Write(std::string_view bytes) override { terminal_.Write(bytes); }
  TerminalEvent Wait(Milliseconds timeout, std::string* bytes) override {
    return terminal_.Wait(timeout, bytes);
  }
  bool Stop() override {
    // Stopped, the box is not on screen: another may have the turn.
    if (!terminal_.Suspend([this] { lock_.Release(); })) return false;
    AwaitTurnAgain(terminal_, lock_);
    return true;
  }
  void Resume() override { terminal_.Resume(); }
  PaneSight Pane() override { return multiplexer_.Ask(); }
  void Interrupt() override { InterruptForeground(terminal_.fd()); }
  [[noreturn]] void EndBySignal() override { terminal_.EndBySignal(); }

 private:
  Terminal& terminal_;
  TerminalLock& lock_;
  Multiplexer multiplexer_;
};

}  // namespace

TerminalBoxResult ShowTerminalBox(std::u16string_view text,
                                  std::u16string_view caption) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fd = OpenStandardTerminal();
  if (fd < 0) return TerminalBoxResult::kNoTerminal;
  TerminalBoxResult result = ShowTerminalBoxOn(fd, text, caption);
  close(fd);
  return result;
}

TerminalBoxResult ShowTerminalBoxOn(int fd, std::u16string_view text,
                                    std::u16string_view caption,
                                    long armingDelay) {
  // Declared first, so that it is let go once the terminal is put back.
  std::optional<TerminalLock> lock;
  Terminal terminal(fd);
  try {
    // The turn is taken once this box can be drawn: a box stopped in the
    // background must not keep one that can from the screen.
    lock.emplace(fd);
    while (true) {
      TerminalEntry entry = terminal.AwaitForeground();
      if (entry == TerminalEntry::kNotATerminal) {
        return TerminalBoxResult::kNoTerminal;
      }
      if (entry == TerminalEntry::kBackground) {
        return TerminalBoxResult::kBackground;
      }
      lock->Take();
      // Stopped while it waited and sent on in the background (Ctrl-Z, bg),
      // it lets the turn go again until it is in front.
      if (terminal.InForeground()) break;
      lock->Release();
    }
    TtyPort port(terminal, *lock);
    bool screenMode = CanAddressCursor();
    return RunBoxLoop(port, text, caption, screenMode,
                      TerminalCharset::FromEnvironment(), armingDelay);
  } catch (const std::bad_alloc&) {
    // The device ends such a run through its kit's abort path; here the
    // terminal is put back first, so the user's shell is usable again.
    terminal.Leave();
    return TerminalBoxResult::kOutOfMemory;
  }
}
