#include "BoxLoop.h"

#include <algorithm>
#include <string>

#include "AnswerGate.h"
#include "BoxLayout.h"
#include "HostText.h"
#include "KeyReader.h"
#include "RepeatWait.h"
#include "Seen.h"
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

// A terminal's answer about a setting the box changed: what puts it back.
void NoteReply(const std::string& reply, TerminalPort& terminal) {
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

}  // namespace

TerminalBoxResult RunBoxLoop(TerminalPort& terminal, std::u16string_view text,
                             std::u16string_view caption, bool screenMode,
                             const TerminalCharset& charset, long armingDelay) {
  auto Now = [&terminal] { return static_cast<unsigned long>(terminal.Now()); };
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

  // The box arms each time it comes (back) in sight, able to take an
  // answer; until then its button is drawn faint, or in line mode the
  // prompt is not yet written. again: it comes back, and arms anew. Where
  // the terminal reports focus, a box whose window has lost it is out of
  // sight.
  AnswerGate gate(armingDelay, armingDelay == 0 ? 0 : kPressGap);
  RepeatWait repeats(Now());
  bool drawnArmed = false;
  bool focusLost = false;
  // The box left sight, if only for a moment: it arms anew when back, and
  // an answer waiting for a held key's verdict stands no more.
  auto away = [&] {
    gate.Seen(false, Now());
    repeats.Cancel();
  };
  // What the box just drawn tells of its sight; back in sight, quiet is
  // timed from then.
  auto sight = [&](bool fits) {
    bool seen = TerminalSeen({focusLost, fits});
    if (seen == gate.IsSeen()) return;
    if (!seen) return away();
    gate.Seen(true, Now());
    repeats.Seen(Now());
  };
  auto draw = [&](bool again) {
    if (again) away();
    if (!screenMode) {
      if (again) {
        terminal.Write(LineModeBox(shownText, shownCaption, charset));
        sight(true);
        drawnArmed = false;
      } else if (!drawnArmed && gate.OkAvailable(Now())) {
        terminal.Write(LineModePrompt(charset));
        drawnArmed = true;
      }
      return;
    }
    int rows, columns;
    terminal.Size(&rows, &columns);
    drawnArmed = gate.OkAvailable(Now());
    BoxDrawing drawing = view.Draw(rows, columns, drawnArmed);
    terminal.Write(drawing.bytes);
    sight(drawing.showsButton);
  };
  draw(true);

  KeyReader keys(charset.IsUtf8());
  std::string input;
  while (true) {
    bool moved = false;
    KeyEvent event;
    for (Key key = keys.Next(terminal.Now(), &event); key != Key::kNone;
         key = keys.Next(terminal.Now(), &event)) {
      if (key == Key::kReply) {
        NoteReply(keys.Reply(), terminal);
        continue;
      }
      if (key == Key::kInterrupt) {
        // Nothing after it counts: the signal ends the box at the wait.
        terminal.Interrupt();
        keys.Reset();
        repeats.Cancel();
        break;
      }
      if (key == Key::kFocusIn || key == Key::kFocusOut) {
        // Back in view it arms anew, so the key that brought it there (a
        // tmux window switched to, a window raised) answers nothing.
        focusLost = key == Key::kFocusOut;
        away();
        moved = true;
        continue;
      }
      if (event == KeyEvent::kRelease) continue;
      // A terminal cannot tell who typed a key: the person is assumed.
      bool taken = gate.Press(Now(), kKeyPress, kFromUnknown,
                              event == KeyEvent::kRepeat) == kTakeAsAnswer;
      // Whatever the key does, it has done by the next.
      gate.EndLicence();
      bool acknowledges =
          screenMode
              ? key == Key::kEnter || key == Key::kSpace || key == Key::kEscape
              : key == Key::kEnter;
      // A terminal that reports key events has said this was no repeat.
      repeats.Key(Now(), acknowledges && taken, keys.ReportsEvents());
      // Scrolling answers nothing, so it needs no arming.
      int delta =
          screenMode && gate.IsSeen() ? ScrollDelta(key, view.Page()) : 0;
      if (delta != 0) moved |= view.Scroll(delta);
    }
    long untilAnswer = repeats.UntilAnswer(Now());
    if (untilAnswer == 0) {
      if (!screenMode) terminal.Write("\n");
      return TerminalBoxResult::kDismissed;
    }
    if (moved || (untilAnswer < 0 && gate.OkAvailable(Now()) != drawnArmed)) {
      draw(false);
    }

    Milliseconds timeout = keys.Timeout(terminal.Now());
    long untilArmed = drawnArmed ? -1 : gate.UntilOkAvailable(Now());
    for (long until : {untilArmed, untilAnswer}) {
      if (until >= 0 && (timeout < 0 || until < timeout)) timeout = until;
    }
    switch (terminal.Wait(timeout, &input)) {
      case TerminalEvent::kNothing:
        break;
      case TerminalEvent::kInput:
        keys.Feed(input, terminal.Now());
        break;
      case TerminalEvent::kResized:
        if (screenMode) draw(false);
        break;
      case TerminalEvent::kStopRequested:
        if (!terminal.Stop()) break;
        [[fallthrough]];
      case TerminalEvent::kContinued:
        terminal.Resume();
        keys.Reset();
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
