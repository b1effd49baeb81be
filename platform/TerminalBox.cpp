#include "TerminalBox.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "HostText.h"

namespace {

struct Range {
  char32_t first, last;
};

constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},
    {0x064B, 0x065F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xE0100, 0xE01EF},
};

constexpr Range kDoubleWidth[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},
    {0x23E9, 0x23EC},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},
    {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F5},   {0x26FA, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x2753, 0x2755},   {0x2795, 0x2797},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x18CFF},
    {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F2FF},
    {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB},
    {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x3FFFD},
};

template <size_t N>
bool InRanges(const Range (&ranges)[N], char32_t c) {
  for (const Range& r : ranges) {
    if (c >= r.first && c <= r.last) return true;
  }
  return false;
}

int LineWidth(std::u32string_view line) {
  int width = 0;
  for (char32_t c : line) width += ColumnWidth(c);
  return width;
}

std::string Repeat(std::string_view piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

std::string MoveTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// Signals that arrive while the box is up. They are blocked except inside
// ppoll, so none can slip in between a check of these flags and the wait.
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_hungUp = 0;
volatile sig_atomic_t g_ending = 0;

void OnSignal(int signal) {
  if (signal == SIGWINCH) {
    g_resized = 1;
  } else if (signal == SIGHUP) {
    g_hungUp = 1;
  } else {
    g_ending = signal;
  }
}

constexpr int kHandledSignals[] = {SIGWINCH, SIGHUP, SIGINT, SIGTERM, SIGQUIT};

class Terminal {
 public:
  explicit Terminal(int fd) : fd_(fd) {}

  // Puts the terminal into the box's modes; false when fd is no terminal.
  bool Enter() {
    if (tcgetattr(fd_, &saved_) != 0) return false;
    struct termios raw = saved_;
    raw.c_iflag &= ~(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_oflag &= ~OPOST;
    raw.c_cflag |= CS8;
    // Interrupt and quit keys still end the program, unacknowledged; a
    // suspended box would leave the terminal in its raw mode, so no suspend.
    raw.c_lflag &= ~(ECHO | ICANON | IEXTEN);
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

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
    sigprocmask(SIG_BLOCK, &handled, &savedMask_);
    g_resized = g_hungUp = g_ending = 0;

    tcsetattr(fd_, TCSAFLUSH, &raw);
    Write("\x1b[?1049h\x1b[?25l");
    entered_ = true;
    return true;
  }

  // Puts back the modes, screen and signal handling found by Enter.
  void Leave() {
    if (!entered_) return;
    entered_ = false;
    Write("\x1b[0m\x1b[?25h\x1b[?1049l");
    tcsetattr(fd_, TCSAFLUSH, &saved_);
    // A hang-up comes to the session leader and the foreground group alike,
    // so a second one may be pending: it has been dealt with, and must not
    // end the process once the old handling is back. Ignoring a pending
    // signal discards it.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, nullptr);
    sigaction(SIGWINCH, &ignore, nullptr);
    for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
      sigaction(kHandledSignals[i], &savedActions_[i], nullptr);
    }
    sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
  }

  void Size(int* rows, int* columns) const {
    struct winsize size = {};
    ioctl(fd_, TIOCGWINSZ, &size);
    *rows = size.ws_row > 0 ? size.ws_row : 24;
    *columns = size.ws_col > 0 ? size.ws_col : 80;
  }

  void Write(std::string_view bytes) const {
    while (!bytes.empty()) {
      ssize_t written = write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;  // a terminal gone away shows up in Read
      bytes.remove_prefix(static_cast<size_t>(written));
    }
  }

  // Waits for input or a signal. Stores the bytes read, none after a
  // signal; returns false once the terminal has gone.
  bool Read(std::string* bytes) const {
    bytes->clear();
    struct pollfd wait = {fd_, POLLIN, 0};
    if (ppoll(&wait, 1, nullptr, &savedMask_) < 0) {
      return errno == EINTR;
    }
    char buffer[64];
    ssize_t count = read(fd_, buffer, sizeof buffer);
    if (count < 0) return errno == EINTR || errno == EAGAIN;
    if (count == 0) return false;
    bytes->assign(buffer, static_cast<size_t>(count));
    return true;
  }

 private:
  int fd_;
  bool entered_ = false;
  struct termios saved_ = {};
  struct sigaction savedActions_[std::size(kHandledSignals)] = {};
  sigset_t savedMask_ = {};
};

class BoxView {
 public:
  BoxView(std::u32string text, std::u32string caption)
      : text_(std::move(text)), caption_(std::move(caption)) {}

  // Lays the box out for a screen of rows by columns and draws it whole.
  std::string Draw(int rows, int columns) {
    // Scrolling redraws often; the text is wrapped again only for a new width.
    if (columns != wrappedColumns_) {
      lines_ = WrapText(text_, std::max(1, columns - 4));
      wrappedColumns_ = columns;
    }
    int innerWidth = 6;  // "< OK >"
    innerWidth = std::max(innerWidth, LineWidth(caption_) + 2);
    for (const auto& line : lines_) {
      innerWidth = std::max(innerWidth, LineWidth(line));
    }
    innerWidth = std::min(innerWidth, std::max(1, columns - 4));
    visible_ = std::min(static_cast<int>(lines_.size()), std::max(1, rows - 4));
    first_ = std::clamp(first_, 0, LastFirst());

    int top = std::max(1, (rows - (visible_ + 4)) / 2 + 1);
    int left = std::max(1, (columns - (innerWidth + 4)) / 2 + 1);
    std::string out = "\x1b[0m\x1b[2J";

    std::string caption = Utf8FromCodePoints(caption_);
    int captionRule = innerWidth + 2 - 3 - LineWidth(caption_);
    out += MoveTo(top, left) + "┌─ " + caption + " " +
           Repeat("─", std::max(0, captionRule)) + "┐";
    for (int k = 0; k < visible_; ++k) {
      const std::u32string& line = lines_[first_ + k];
      out += MoveTo(top + 1 + k, left) + "│ " + Utf8FromCodePoints(line) +
             std::string(std::max(0, innerWidth - LineWidth(line)), ' ') + " │";
    }
    int buttonRow = top + 1 + visible_;
    out +=
        MoveTo(buttonRow, left) + "│" + std::string(innerWidth + 2, ' ') + "│";
    out += MoveTo(buttonRow + 1, left) + "│" +
           std::string((innerWidth + 2 - 6) / 2, ' ') + "\x1b[7m< OK >\x1b[0m" +
           std::string(innerWidth + 2 - 6 - (innerWidth + 2 - 6) / 2, ' ') +
           "│";

    std::string position;
    if (static_cast<int>(lines_.size()) > visible_) {
      position = " " + std::to_string(first_ + 1) + "-" +
                 std::to_string(first_ + visible_) + "/" +
                 std::to_string(lines_.size()) + " ";
      if (static_cast<int>(position.size()) + 1 > innerWidth + 2)
        position.clear();
    }
    int rule = innerWidth + 2 - static_cast<int>(position.size());
    out += MoveTo(buttonRow + 2, left) + "└" + Repeat("─", rule - 1) +
           position + "─┘";
    return out;
  }

  // Scrolls by delta lines; true when the view moved.
  bool Scroll(int delta) {
    int first = std::clamp(first_ + delta, 0, LastFirst());
    if (first == first_) return false;
    first_ = first;
    return true;
  }

  int Page() const { return std::max(1, visible_); }

 private:
  int LastFirst() const {
    return std::max(0, static_cast<int>(lines_.size()) - visible_);
  }

  std::u32string text_;
  std::u32string caption_;
  std::vector<std::u32string> lines_;
  int wrappedColumns_ = 0;
  int visible_ = 1;
  int first_ = 0;
};

enum class Key {
  kAcknowledge,
  kUp,
  kDown,
  kPageUp,
  kPageDown,
  kHome,
  kEnd,
  kOther
};

// Takes the first key off input: a single byte, or an escape sequence as
// terminals send for arrow and function keys. Escape on its own, or followed
// by something that starts no sequence, is the Escape key.
Key NextKey(std::string_view* input) {
  char first = input->front();
  input->remove_prefix(1);
  if (first == '\r' || first == '\n' || first == ' ') return Key::kAcknowledge;
  if (first == 'k') return Key::kUp;
  if (first == 'j') return Key::kDown;
  if (first != '\x1b') return Key::kOther;
  if (input->size() < 2 || ((*input)[0] != '[' && (*input)[0] != 'O')) {
    return Key::kAcknowledge;
  }
  size_t end = 1;  // parameters, then a final byte from '@' to '~'
  while (end < input->size() && ((*input)[end] < '@' || (*input)[end] > '~')) {
    ++end;
  }
  std::string_view sequence = input->substr(1, end);
  input->remove_prefix(std::min(end + 1, input->size()));
  if (sequence == "A") return Key::kUp;
  if (sequence == "B") return Key::kDown;
  if (sequence == "H" || sequence == "1~") return Key::kHome;
  if (sequence == "F" || sequence == "4~") return Key::kEnd;
  if (sequence == "5~") return Key::kPageUp;
  if (sequence == "6~") return Key::kPageDown;
  return Key::kOther;
}

}  // namespace

int ColumnWidth(char32_t c) {
  if (InRanges(kZeroWidth, c)) return 0;
  if (InRanges(kDoubleWidth, c)) return 2;
  return 1;
}

std::u32string VisibleText(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    char32_t shown = c;
    if (c == '\t') {
      shown = U' ';
    } else if (c < 0x20 && c != '\n' && c != '\r') {
      shown = 0x2400 + c;  // the control pictures block
    } else if (c == 0x7F) {
      shown = U'\u2421';
    } else if (c >= 0x80 && c < 0xA0) {
      shown = U'\uFFFD';  // C1 controls act in some terminals
    }
    out += shown;
  }
  return out;
}

std::vector<std::u32string> WrapText(std::u32string_view text, int width) {
  std::vector<std::u32string> lines;
  std::u32string current;
  int currentWidth = 0;
  size_t lastBlank = std::u32string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(current);
      current.clear();
      currentWidth = 0;
      lastBlank = std::u32string::npos;
      continue;
    }
    int w = ColumnWidth(c);
    if (!current.empty() && currentWidth + w > width) {
      if (c == ' ') {  // the line breaks at this blank, which is dropped
        lines.push_back(current);
        current.clear();
        currentWidth = 0;
        lastBlank = std::u32string::npos;
        continue;
      }
      if (lastBlank != std::u32string::npos) {
        lines.push_back(current.substr(0, lastBlank));
        current.erase(0, lastBlank + 1);
      } else {
        lines.push_back(current);
        current.clear();
      }
      currentWidth = LineWidth(current);
      lastBlank = std::u32string::npos;
      // What followed the last blank holds no blank and may still not leave
      // room for c.
      if (!current.empty() && currentWidth + w > width) {
        lines.push_back(current);
        current.clear();
        currentWidth = 0;
      }
    }
    if (c == ' ') lastBlank = current.size();
    current += c;
    currentWidth += w;
  }
  lines.push_back(current);
  return lines;
}

TerminalBoxResult ShowTerminalBox(std::u16string_view text,
                                  std::u16string_view caption) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return TerminalBoxResult::kNoTerminal;
  Terminal terminal(fd);
  if (!terminal.Enter()) {
    close(fd);
    return TerminalBoxResult::kNoTerminal;
  }

  BoxView view(VisibleText(CodePointsFromUtf16(text)),
               VisibleText(CodePointsFromUtf16(caption)));
  int rows, columns;
  terminal.Size(&rows, &columns);
  terminal.Write(view.Draw(rows, columns));

  TerminalBoxResult result = TerminalBoxResult::kTerminalGone;
  std::string input;
  while (terminal.Read(&input)) {
    if (g_ending != 0) {
      int signal = g_ending;
      terminal.Leave();
      close(fd);
      ::signal(signal, SIG_DFL);
      raise(signal);
    }
    if (g_hungUp != 0) break;
    if (g_resized != 0) {
      g_resized = 0;
      terminal.Size(&rows, &columns);
      terminal.Write(view.Draw(rows, columns));
    }
    std::string_view keys = input;
    bool moved = false;
    while (!keys.empty() && result != TerminalBoxResult::kDismissed) {
      switch (NextKey(&keys)) {
        case Key::kAcknowledge:
          result = TerminalBoxResult::kDismissed;
          break;
        case Key::kUp:
          moved |= view.Scroll(-1);
          break;
        case Key::kDown:
          moved |= view.Scroll(1);
          break;
        case Key::kPageUp:
          moved |= view.Scroll(-view.Page());
          break;
        case Key::kPageDown:
          moved |= view.Scroll(view.Page());
          break;
        case Key::kHome:
          moved |= view.Scroll(-(1 << 30));
          break;
        case Key::kEnd:
          moved |= view.Scroll(1 << 30);
          break;
        case Key::kOther:
          break;
      }
    }
    if (result == TerminalBoxResult::kDismissed) break;
    if (moved) terminal.Write(view.Draw(rows, columns));
  }
  terminal.Leave();
  close(fd);
  return result;
}
