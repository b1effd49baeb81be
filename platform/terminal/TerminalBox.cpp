#include "TerminalBox.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string>

#include "Arming.h"
#include "BoxLayout.h"
#include "HostText.h"
#include "KeyReader.h"
#include "TerminalLock.h"
#include "TerminalModes.h"
#include "VisibleText.h"

namespace {

// Switches to the alternate screen, so the user's screen comes back intact;
// on it, asks for the kitty keyboard protocol's presses, repeats and
// releases (flags 1, 2 and 8, pushed onto that screen's own stack and
// popped on leaving, so what an earlier program left there comes back) and
// whether the terminal speaks it; asks what modifyOtherKeys and the keypad
// were, then turns both off, so keys come in their plain forms; turns on
// bracketed paste, so pasted text can be told from typing; shows the
// cursor, which an earlier program may have hidden, for screen readers and
// braille displays to follow; and turns off every mouse mode an earlier
// program may have left on. The box needs no mouse: it leaves clicks to the
// terminal, which can then select and copy the text as usual. Terminals
// ignore the queries and settings they do not know. Last, it asks whether
// the terminal reports focus (mode 1004), then turns that on: a box in a
// window or tmux pane the user cannot see takes no answer.
constexpr const char* kEnterScreen =
    "\x1b[?1049h\x1b[>11u\x1b[?u\x1b[?4m\x1b[?66$p\x1b[>4m\x1b>"
    "\x1b[?2004h\x1b[?25h"
    "\x1b[?9l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l"
    "\x1b[?1015l\x1b[?1004$p\x1b[?1004h";
constexpr const char* kLeaveScreen =
    "\x1b[<u\x1b[?2004l\x1b[0m\x1b[?25h\x1b[?1049l";

// How long an answer waits for the key's next repeat, on a terminal that
// does not say which keys are repeats: longer than the slowest auto-repeat
// interval of keyboards as they come (10 a second), short enough to feel
// immediate.
constexpr Milliseconds kRepeatWait = 120;
// A key held down repeats first up to kLongestRepeatDelay after it went
// down (the longest delay keyboard settings offer, and what a terminal adds
// on its way), then at intervals a user may slow down to 400 ms (2.5 a
// second). The box sees the key go down unless that was before it came on
// screen. So a press that comes within kLongestRepeatDelay of the box
// coming on screen, or of the key before it, may be such a first repeat,
// and waits kSlowRepeatWait for the next; other presses need not, since a
// held key's later repeats come sooner than kPressGap.
constexpr Milliseconds kLongestRepeatDelay = 1100;
constexpr Milliseconds kSlowRepeatWait = 420;

// A terminal's answer about a setting the box changed: what puts it back.
void NoteReply(const std::string& reply, Terminal& terminal) {
  // modifyOtherKeys: ESC [ > 4 ; LEVEL m.
  if (reply.size() > 6 && reply.compare(0, 5, "\x1b[>4;") == 0 &&
      reply.back() == 'm') {
    terminal.SetRestore(Terminal::kModifyOtherKeys,
                        "\x1b[>4;" + reply.substr(5));
  }
  // The keypad (DECNKM, mode 66): ESC [ ? 66 ; 1 $ y when it was set.
  if (reply == "\x1b[?66;1$y") terminal.SetRestore(Terminal::kKeypad, "\x1b=");
  // Focus reporting, when it was on: left on.
  if (reply == "\x1b[?1004;1$y") {
    terminal.SetRestore(Terminal::kFocusEvents, "\x1b[?1004h");
  }
}

// Ends the box as Ctrl-C on the terminal would, for a terminal that sent it
// as a key: the foreground job gets the interrupt.
void Interrupt(int fd) {
  pid_t foreground = tcgetpgrp(fd);
  if (foreground > 0 && kill(-foreground, SIGINT) == 0) return;
  kill(getpid(), SIGINT);
}

// Terminals that cannot address the cursor get the box as plain lines.
bool CanAddressCursor() {
  const char* term = getenv("TERM");
  return term != nullptr && *term != '\0' && strcmp(term, "dumb") != 0;
}

int ScrollDelta(Key key, int page) {
  constexpr int kAll = 1 << 30;
  switch (key) {
    case Key::kUp:
      return -1;
    case Key::kDown:
      return 1;
    case Key::kPageUp:
      return -page;
    case Key::kPageDown:
      return page;
    case Key::kHome:
      return -kAll;
    case Key::kEnd:
      return kAll;
    default:
      return 0;
  }
}

unsigned long Now() { return static_cast<unsigned long>(MonotonicNow()); }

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

TerminalBoxResult RunBox(Terminal& terminal, TerminalLock& lock,
                         std::u16string_view text, std::u16string_view caption,
                         long armingDelay) {
  bool screenMode = CanAddressCursor();
  TerminalCharset charset = TerminalCharset::FromEnvironment();
  std::u32string shownText =
      charset.Representable(VisibleText(CodePointsFromUtf16(text)));
  std::u32string shownCaption =
      charset.Representable(VisibleText(CodePointsFromUtf16(caption)));
  BoxView view(shownText, shownCaption, charset);

  switch (terminal.Enter(screenMode, screenMode ? kEnterScreen : "",
                         screenMode ? kLeaveScreen : "")) {
    case TerminalEntry::kEntered:
      break;
    case TerminalEntry::kNotATerminal:
      return TerminalBoxResult::kNoTerminal;
    case TerminalEntry::kBackground:
      return TerminalBoxResult::kBackground;
  }

  // Focus reporting is turned off again on leaving, unless the terminal
  // says it was on.
  if (screenMode) terminal.SetRestore(Terminal::kFocusEvents, "\x1b[?1004l");

  // The box arms each time it comes (back) on screen able to take an
  // answer; until then its button is drawn faint, or in line mode the
  // prompt is not yet written. again: it comes back, and arms anew. Where
  // the terminal reports focus, a box whose window has lost it is not on
  // screen for the user.
  Arming arming(armingDelay, armingDelay == 0 ? 0 : kPressGap);
  bool drawnArmed = false;
  bool focusLost = false;
  Milliseconds shownAt = MonotonicNow();
  auto show = [&] {
    arming.Shown(Now());
    shownAt = MonotonicNow();
  };
  auto draw = [&](bool again) {
    if (again) arming.Hidden();
    if (!screenMode) {
      if (again) {
        terminal.Write(LineModeBox(shownText, shownCaption, charset));
        show();
        drawnArmed = false;
      } else if (!drawnArmed && arming.IsArmed(Now())) {
        terminal.Write(LineModePrompt(charset));
        drawnArmed = true;
      }
      return;
    }
    int rows, columns;
    terminal.Size(&rows, &columns);
    drawnArmed = arming.IsArmed(Now());
    BoxDrawing drawing = view.Draw(rows, columns, drawnArmed);
    terminal.Write(drawing.bytes);
    if (!drawing.showsButton || focusLost) {
      arming.Hidden();
    } else if (arming.UntilArmed(Now()) < 0) {
      show();
    }
  };
  draw(true);

  KeyReader keys(charset.IsUtf8());
  std::string input;
  // An answer waiting to be told from a held key's repeat: -1 when none.
  Milliseconds answerAt = -1;
  Milliseconds answerWait = 0;
  Milliseconds lastKeyAt = shownAt;
  while (true) {
    bool moved = false;
    KeyEvent event;
    for (Key key = keys.Next(MonotonicNow(), &event); key != Key::kNone;
         key = keys.Next(MonotonicNow(), &event)) {
      if (key == Key::kReply) {
        NoteReply(keys.Reply(), terminal);
        continue;
      }
      if (key == Key::kInterrupt) {
        // Nothing after it counts: the signal ends the box at the wait.
        Interrupt(terminal.fd());
        keys.Reset();
        answerAt = -1;
        break;
      }
      if (key == Key::kFocusIn || key == Key::kFocusOut) {
        // Back in view it arms anew, so the key that brought it there (a
        // tmux window switched to, a window raised) answers nothing.
        focusLost = key == Key::kFocusOut;
        arming.Hidden();
        answerAt = -1;
        moved = true;
        continue;
      }
      if (event == KeyEvent::kRelease) continue;
      Milliseconds now = MonotonicNow();
      Milliseconds quiet = now - std::max(shownAt, lastKeyAt);
      lastKeyAt = now;
      // Any key while an answer waits was its repeat, or a burst's.
      answerAt = -1;
      bool taken = arming.Press(Now(), event == KeyEvent::kRepeat);
      bool acknowledges =
          screenMode
              ? key == Key::kEnter || key == Key::kSpace || key == Key::kEscape
              : key == Key::kEnter;
      if (acknowledges && taken) {
        answerAt = now;
        // A terminal that reports key events has said this was no repeat.
        answerWait = keys.ReportsEvents()          ? 0
                     : quiet < kLongestRepeatDelay ? kSlowRepeatWait
                                                   : kRepeatWait;
      }
      // Scrolling answers nothing, so it needs no arming.
      int delta =
          screenMode && arming.IsShown() ? ScrollDelta(key, view.Page()) : 0;
      if (delta != 0) moved |= view.Scroll(delta);
    }
    if (answerAt >= 0 && MonotonicNow() - answerAt >= answerWait) {
      if (!screenMode) terminal.Write("\n");
      return TerminalBoxResult::kDismissed;
    }
    if (moved || (answerAt < 0 && arming.IsArmed(Now()) != drawnArmed)) {
      draw(false);
    }

    Milliseconds timeout = keys.Timeout(MonotonicNow());
    long untilArmed = drawnArmed ? -1 : arming.UntilArmed(Now());
    if (untilArmed >= 0 && (timeout < 0 || untilArmed < timeout)) {
      timeout = untilArmed;
    }
    if (answerAt >= 0) {
      Milliseconds untilAnswer =
          std::max<Milliseconds>(0, answerAt + answerWait - MonotonicNow());
      if (timeout < 0 || untilAnswer < timeout) timeout = untilAnswer;
    }
    switch (terminal.Wait(timeout, &input)) {
      case TerminalEvent::kNothing:
        break;
      case TerminalEvent::kInput:
        keys.Feed(input, MonotonicNow());
        break;
      case TerminalEvent::kResized:
        if (screenMode) draw(false);
        break;
      case TerminalEvent::kStopRequested:
        // Stopped, the box is not on screen: another may have the turn.
        if (!terminal.Suspend([&lock] { lock.Release(); })) break;
        AwaitTurnAgain(terminal, lock);
        [[fallthrough]];
      case TerminalEvent::kContinued:
        terminal.Resume();
        keys.Reset();
        answerAt = -1;
        // No report comes of a focus that did not change meanwhile.
        focusLost = false;
        draw(true);
        break;
      case TerminalEvent::kHungUp:
        return TerminalBoxResult::kTerminalGone;
      case TerminalEvent::kBackground:
        return TerminalBoxResult::kBackground;
      case TerminalEvent::kEnding:
        terminal.EndBySignal();
    }
  }
}

}  // namespace

TerminalBoxResult ShowTerminalBox(std::u16string_view text,
                                  std::u16string_view caption) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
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
    TerminalEntry entry = terminal.AwaitForeground();
    if (entry == TerminalEntry::kNotATerminal) {
      return TerminalBoxResult::kNoTerminal;
    }
    if (entry == TerminalEntry::kBackground) {
      return TerminalBoxResult::kBackground;
    }
    lock.emplace(fd);
    lock->Take();
    return RunBox(terminal, *lock, text, caption, armingDelay);
  } catch (const std::bad_alloc&) {
    // The device ends such a run through its kit's abort path; here the
    // terminal is put back first, so the user's shell is usable again.
    terminal.Leave();
    return TerminalBoxResult::kOutOfMemory;
  }
}
