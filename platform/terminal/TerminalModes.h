// The controlling terminal while the box is up: its modes, the signals that
// concern it (resize, hang-up, stop and continue, the ending signals), and
// waiting for input.
#ifndef PELLORY_TERMINAL_MODES_H
#define PELLORY_TERMINAL_MODES_H

#include <signal.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>

#include "KeyReader.h"

// Now, on the clock the key reader's times are on.
Milliseconds MonotonicNow();

enum class TerminalEntry {
  kEntered,
  kNotATerminal,
  // The terminal belongs to another job and this one, orphaned, may not
  // take it over (a job control shell would stop it instead).
  kBackground,
};

enum class TerminalEvent {
  kNothing,        // the wait ran out, or a signal of no concern came
  kInput,          // bytes were read
  kResized,        // the window changed size
  kStopRequested,  // asked to suspend (Ctrl-Z, SIGTSTP)
  kContinued,      // continued after being stopped
  kHungUp,         // the terminal hung up or went away
  kBackground,     // the terminal is now another job's and may not be read
  kEnding,         // an interrupt, quit or termination signal came
};

class Terminal {
 public:
  explicit Terminal(int fd) : fd_(fd) {}
  int fd() const { return fd_; }
  ~Terminal() { Leave(); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Waits, as a job control shell makes a background job wait, until this
  // process is in the terminal's foreground: before the box takes its turn
  // on the terminal, so that a box that cannot be drawn never holds it.
  // Reads nothing and changes no mode; a signal meanwhile acts as it would
  // on any program. kBackground for an orphaned job, which would wait for
  // ever.
  TerminalEntry AwaitForeground() const;
  // Whether this process's group is the terminal's foreground now, or the
  // terminal is not this process's controlling one, where there is none.
  bool InForeground() const;

  // Saves the terminal's modes and the process's signal handling, then puts
  // the terminal into the box's modes: keys unechoed and read as they come,
  // what was typed before discarded. A background job waits here until it
  // is in the foreground; an ending signal meanwhile ends the process. In
  // screen mode output goes out as it is, for a box that places everything
  // itself; otherwise line feeds still start new lines. enter is written once
  // the modes are set, leave before they are put back (both string literals).
  TerminalEntry Enter(bool screenMode, const char* enter, const char* leave);

  // Puts back the modes and signal handling that Enter found. Does nothing
  // when not entered; allocates nothing.
  void Leave();

  // What the terminal said, in answer to the box's queries, of a setting
  // that enter changes: the bytes that put it back, written before leave
  // (at most kRestoreSize). One of each kind; allocates nothing.
  enum Setting { kModifyOtherKeys, kKeypad, kFocusEvents, kSettings };
  static constexpr size_t kRestoreSize = 16;
  void SetRestore(Setting setting, std::string_view bytes);

  // Restores the terminal as Leave does, but keeps the signal handling,
  // runs once_left (which allocates nothing), and stops the process.
  // Returns once it is continued; the terminal is then to be set up again
  // by Resume. Returns false, having changed nothing, where nothing could
  // continue the process. Stopped again before Resume, it only stops.
  bool Suspend(const std::function<void()>& once_left = nullptr);

  // While suspended: waits up to timeout milliseconds for a signal, reading
  // nothing, for a box waiting for its turn again; kNothing, kStopRequested,
  // kEnding, kHungUp or kResized.
  TerminalEvent Pause(Milliseconds timeout);

  // After a stop: the box's modes again, and what was typed while the box
  // was away discarded, since the user did not see it.
  void Resume();

  // The window's size; 24 by 80 when the terminal does not say.
  void Size(int* rows, int* columns) const;

  void Write(std::string_view bytes) const;

  // Waits up to timeout milliseconds (-1: without limit) for input or a
  // signal; bytes holds what was read for kInput.
  TerminalEvent Wait(Milliseconds timeout, std::string* bytes);

  // After kEnding: restores the terminal and ends the process by that
  // signal, as its default handling would have.
  [[noreturn]] void EndBySignal();

 private:
  static constexpr int kHandledSignals[] = {SIGWINCH, SIGHUP,  SIGINT, SIGTERM,
                                            SIGQUIT,  SIGTSTP, SIGCONT};

  int fd_;
  bool entered_ = false;
  bool modesSet_ = false;
  const char* leave_ = "";
  const char* enter_ = "";
  void WriteLeave() const;

  char restore_[kSettings][kRestoreSize + 1] = {};
  struct termios saved_ = {};
  struct termios box_ = {};
  struct sigaction savedActions_[std::size(kHandledSignals)] = {};
  sigset_t savedMask_ = {};
};

#endif
