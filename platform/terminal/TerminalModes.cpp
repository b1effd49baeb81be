#include "TerminalModes.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Signals that arrive while the box is up. They are blocked except inside
// ppoll, so none can slip in between a check of these flags and the wait.
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_hungUp = 0;
volatile sig_atomic_t g_stopRequested = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_ending = 0;

void OnSignal(int signal) {
  switch (signal) {
    case SIGWINCH:
      g_resized = 1;
      break;
    case SIGHUP:
      g_hungUp = 1;
      break;
    case SIGTSTP:
      g_stopRequested = 1;
      break;
    case SIGCONT:
      g_continued = 1;
      break;
    default:
      g_ending = signal;
      break;
  }
}

// Takes a flag that a signal set, clearing it.
bool Take(volatile sig_atomic_t* flag) {
  if (*flag == 0) return false;
  *flag = 0;
  return true;
}

// The box's read timer, a mark and nothing more: with VMIN 1 a read returns
// as soon as a byte is there, whatever VTIME says, and raw modes that other
// programs set use 0.
constexpr cc_t kBoxMark = 7;

// Whether modes are what a box sets, mark included: a box killed outright
// leaves them, and the next box must not take them for the shell's, nor
// take a script's own raw modes for a killed box's.
bool AreBoxModes(const struct termios& modes) {
  return (modes.c_lflag & (ECHO | ICANON | IEXTEN)) == 0 &&
         (modes.c_lflag & ISIG) != 0 && (modes.c_iflag & (ICRNL | IXON)) == 0 &&
         modes.c_cc[VMIN] == 1 && modes.c_cc[VTIME] == kBoxMark;
}

}  // namespace

Milliseconds MonotonicNow() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<Milliseconds>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

TerminalEntry Terminal::Enter(bool screenMode, const char* enter,
                              const char* leave) {
  if (tcgetattr(fd_, &saved_) != 0) return TerminalEntry::kNotATerminal;
  if (AreBoxModes(saved_)) {
    // Left by a box that was killed: the shell had what a box turns off.
    saved_.c_iflag |= ICRNL | IXON;
    saved_.c_oflag |= OPOST;
    saved_.c_lflag |= ECHO | ICANON | IEXTEN | ISIG;
    saved_.c_cc[VTIME] = 0;
  }
  box_ = saved_;
  box_.c_iflag &= ~(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  if (screenMode) box_.c_oflag &= ~OPOST;
  box_.c_cflag |= CS8;
  // Interrupt, quit and suspend keys keep working; the signals they send
  // are handled below.
  box_.c_lflag &= ~(ECHO | ICANON | IEXTEN);
  // A terminal of another session (su -c, setsid) sends its interrupt to
  // that session's job, not to the box: the box reads Ctrl-C itself.
  if (tcgetsid(fd_) != getsid(0)) box_.c_lflag &= ~ISIG;
  box_.c_cc[VMIN] = 1;
  box_.c_cc[VTIME] = kBoxMark;

  sigset_t handled;
  sigemptyset(&handled);
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    sigaction(kHandledSignals[i], nullptr, &savedActions_[i]);
    // A signal the caller chose to ignore stays ignored.
    if (savedActions_[i].sa_handler == SIG_IGN) continue;
    sigaddset(&handled, kHandledSignals[i]);
    sigaction(kHandledSignals[i], &action, nullptr);
  }
  sigprocmask(SIG_SETMASK, nullptr, &savedMask_);
  g_resized = g_hungUp = g_stopRequested = g_continued = g_ending = 0;
  enter_ = enter;
  leave_ = leave;
  entered_ = true;

  // From a background job this stops the process until it is brought to
  // the foreground; an orphaned one gets EIO instead. The signals stay
  // unblocked meanwhile: a stopped job can be ended (timeout sends its
  // signal, then a continue), and must not go back to waiting for a
  // terminal it will never get.
  int result;
  while ((result = tcsetattr(fd_, TCSAFLUSH, &box_)) != 0 && errno == EINTR) {
    if (g_ending != 0) EndBySignal();
  }
  int error = errno;
  sigprocmask(SIG_BLOCK, &handled, nullptr);
  if (result != 0) {
    Leave();
    return error == EIO ? TerminalEntry::kBackground
                        : TerminalEntry::kNotATerminal;
  }
  // A continue that ended the wait for the foreground is no news to the box.
  g_continued = 0;
  modesSet_ = true;
  Write(enter_);
  return TerminalEntry::kEntered;
}

void Terminal::Leave() {
  if (!entered_) return;
  entered_ = false;
  if (modesSet_) {
    modesSet_ = false;
    WriteLeave();
    tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  // A hang-up comes to the session leader and the foreground group alike, so
  // a second one may be pending, and so may a resize, a stop or a continue:
  // they have been dealt with, and must not act once the old handling is
  // back. Ignoring a pending signal discards it.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  const int discarded[] = {SIGHUP, SIGWINCH, SIGTSTP, SIGCONT};
  for (int signal : discarded) sigaction(signal, &ignore, nullptr);
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    sigaction(kHandledSignals[i], &savedActions_[i], nullptr);
  }
  sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
}

bool Terminal::InForeground() const {
  // A terminal that is not the controlling one has no foreground to leave.
  pid_t foreground = tcgetpgrp(fd_);
  return foreground < 0 || foreground == getpgrp();
}

TerminalEntry Terminal::AwaitForeground() const {
  struct termios modes = {};
  if (tcgetattr(fd_, &modes) != 0) return TerminalEntry::kNotATerminal;
  // Setting the modes as they are stops a background job with SIGTTOU until
  // it is brought to the foreground.
  while (tcsetattr(fd_, TCSANOW, &modes) != 0) {
    if (errno == EIO) return TerminalEntry::kBackground;
    if (errno != EINTR) return TerminalEntry::kNotATerminal;
  }
  return TerminalEntry::kEntered;
}

bool Terminal::Suspend(const std::function<void()>& once_left) {
  // A session leader's group has no shell to continue it (a program started
  // straight by a terminal emulator): Ctrl-Z is ignored there, as the kernel
  // ignores it for such groups, rather than stopping for good.
  if (getpgrp() == getsid(0)) return false;
  if (modesSet_) {
    // Run from a script, the box may find that the script's shell stopped
    // first and its own shell has taken the terminal back: putting the
    // modes back from the background would stop the box (SIGTTOU) before
    // it let its turn go, and that shell puts back its own modes anyway.
    // The box's sequences are still undone, whatever tostop says.
    sigset_t ttou, mask;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &mask);
    WriteLeave();
    if (InForeground()) tcsetattr(fd_, TCSADRAIN, &saved_);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    modesSet_ = false;
  }
  if (once_left) once_left();
  // Stopped the way Ctrl-Z stops any program, so the shell sees a stop by
  // SIGTSTP; the kernel discards it where nothing could continue the
  // process (an orphaned group).
  struct sigaction stop = {};
  stop.sa_handler = SIG_DFL;
  struct sigaction handler = {};
  sigaction(SIGTSTP, &stop, &handler);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  kill(getpid(), SIGTSTP);  // pending until unblocked just below
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  sigaction(SIGTSTP, &handler, nullptr);
  // Continued by now, or never stopped: the SIGCONT, if any, has nothing
  // more to say.
  sigset_t continued;
  sigemptyset(&continued);
  sigaddset(&continued, SIGCONT);
  struct timespec none = {};
  sigtimedwait(&continued, nullptr, &none);
  g_continued = 0;
  return true;
}

TerminalEvent Terminal::Pause(Milliseconds timeout) {
  struct timespec limit = {};
  limit.tv_sec = static_cast<time_t>(timeout / 1000);
  limit.tv_nsec = static_cast<long>(timeout % 1000) * 1000000;
  ppoll(nullptr, 0, &limit, &savedMask_);
  if (g_ending != 0) return TerminalEvent::kEnding;
  if (Take(&g_hungUp)) return TerminalEvent::kHungUp;
  if (Take(&g_stopRequested)) return TerminalEvent::kStopRequested;
  g_continued = 0;
  if (Take(&g_resized)) return TerminalEvent::kResized;
  return TerminalEvent::kNothing;
}

void Terminal::SetRestore(Setting setting, std::string_view bytes) {
  size_t length = std::min(bytes.size(), kRestoreSize);
  memcpy(restore_[setting], bytes.data(), length);
  restore_[setting][length] = '\0';
}

void Terminal::WriteLeave() const {
  for (const char* restore : restore_) Write(restore);
  Write(leave_);
}

void Terminal::Resume() {
  tcsetattr(fd_, TCSAFLUSH, &box_);
  modesSet_ = true;
  Write(enter_);
}

void Terminal::Size(int* rows, int* columns) const {
  struct winsize size = {};
  ioctl(fd_, TIOCGWINSZ, &size);
  *rows = size.ws_row > 0 ? size.ws_row : 24;
  *columns = size.ws_col > 0 ? size.ws_col : 80;
}

void Terminal::Write(std::string_view bytes) const {
  while (!bytes.empty()) {
    ssize_t written = write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a terminal gone away shows up in Wait
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

TerminalEvent Terminal::Wait(Milliseconds timeout, std::string* bytes) {
  bytes->clear();
  struct timespec limit = {};
  limit.tv_sec = static_cast<time_t>(timeout / 1000);
  limit.tv_nsec = static_cast<long>(timeout % 1000) * 1000000;
  struct pollfd wait = {fd_, POLLIN, 0};
  int ready = ppoll(&wait, 1, timeout < 0 ? nullptr : &limit, &savedMask_);
  int error = errno;
  // ppoll runs a handler only when it returns EINTR: a signal that came
  // together with input (a continue, with a key typed while stopped) would
  // wait behind it. Unblocking for a moment lets it in before the input is
  // read.
  sigset_t boxMask;
  sigprocmask(SIG_SETMASK, &savedMask_, &boxMask);
  sigprocmask(SIG_SETMASK, &boxMask, nullptr);

  if (g_ending != 0) return TerminalEvent::kEnding;
  if (Take(&g_hungUp)) return TerminalEvent::kHungUp;
  if (Take(&g_stopRequested)) return TerminalEvent::kStopRequested;
  if (Take(&g_continued)) return TerminalEvent::kContinued;
  if (Take(&g_resized)) return TerminalEvent::kResized;
  if (ready < 0) {
    return error == EINTR ? TerminalEvent::kNothing : TerminalEvent::kHungUp;
  }
  if (ready == 0) return TerminalEvent::kNothing;

  // Without waiting: an interrupt key empties the input, and may take what
  // the wait saw away before the read, which would then block, deaf to
  // the signal that did it.
  char buffer[4096];
  int flags = fcntl(fd_, F_GETFL);
  if (flags >= 0) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  ssize_t count = read(fd_, buffer, sizeof buffer);
  int readError = errno;
  if (flags >= 0) fcntl(fd_, F_SETFL, flags);
  errno = readError;
  if (count > 0) {
    bytes->assign(buffer, static_cast<size_t>(count));
    return TerminalEvent::kInput;
  }
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
    return TerminalEvent::kNothing;
  }
  // An orphaned job in the background reads EIO from a terminal that is
  // still there; a hung-up terminal has no foreground job to name.
  if (count < 0 && errno == EIO) {
    pid_t foreground = tcgetpgrp(fd_);
    if (foreground > 0 && foreground != getpgrp()) {
      return TerminalEvent::kBackground;
    }
  }
  return TerminalEvent::kHungUp;
}

void Terminal::EndBySignal() {
  int signal = g_ending;
  Leave();
  ::signal(signal, SIG_DFL);
  raise(signal);
  // cppcheck-suppress unreachableCode ; raise returns for a blocked signal
  _exit(128 + signal);
}
