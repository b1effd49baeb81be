#include "BoxLoop.h"

#include <string>
#include <utility>
#include <vector>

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

// Asked once the box is first drawn: every terminal that can address the
// cursor answers what it is (ESC [ ? ... c), after everything before it,
// so the answer tells when the box reached the person's screen, however
// slow the link, and that the answers to the queries before it are in.
constexpr const char* kAskArrival = "\x1b[c";
// How long after asking the box waits for that answer: longer than the
// round trip of any link a person would answer a box over (1 s seen on
// slow ones). A terminal that never answers gets the box as if it had at
// once, its presses judged when this has passed.
constexpr Milliseconds kArrivalWait = 1500;

// How often a box whose multiplexer pane nobody is shown looks again, so
// that OK lights up soon after the pane comes into view.
constexpr Milliseconds kPaneLookEvery = 500;

bool AnswersArrival(const std::string& reply) {
  return reply.size() >= 4 && reply.compare(0, 3, "\x1b[?") == 0 &&
         reply.back() == 'c';
}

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

// A press held back while the terminal's answer to the box's question was
// owed.
struct EarlyPress {
  Milliseconds at;
  Key key;
  KeyEvent event;
};

// One box on the terminal, from its first drawing to its end. It arms
// each time it comes (back) in sight, able to take an answer; until then
// its button is drawn faint, or in line mode the prompt is not yet
// written. Where the terminal reports focus, a box whose window has lost
// it is out of sight.
class BoxSession {
 public:
  BoxSession(TerminalPort& terminal, std::u32string text,
             std::u32string caption, bool screenMode,
             const TerminalCharset& charset, long armingDelay)
      : terminal_(terminal),
        text_(std::move(text)),
        caption_(std::move(caption)),
        screenMode_(screenMode),
        charset_(charset),
        view_(text_, caption_, charset_),
        gate_(armingDelay, armingDelay == 0 ? 0 : kPressGap),
        repeats_(Now()),
        keys_(charset.IsUtf8()) {}

  // Draws the box and runs until it ends; answers still owed by the
  // terminal are read first, so none reaches the next program.
  TerminalBoxResult Run() {
    Draw(true);
    TerminalBoxResult result = Loop();
    ReadOwedAnswers();
    return result;
  }

 private:
  TerminalBoxResult Loop() {
    std::string input;
    while (true) {
      if (pane_ == kPaneHidden &&
          terminal_.Now() >= paneLookedAt_ + kPaneLookEvery) {
        LookAtPane();
      }
      bool moved = TakeKeys();
      if (!ArrivalOwed() && !early_.empty()) moved |= JudgeEarlyPresses();
      long untilAnswer = repeats_.UntilAnswer(Now());
      if (untilAnswer == 0) {
        if (!screenMode_) terminal_.Write("\n");
        return TerminalBoxResult::kDismissed;
      }
      // About to show OK available: first, the multiplexer's word.
      if (untilAnswer < 0 && !drawnArmed_ && ShowsOk()) LookAtPane();
      if (moved || (untilAnswer < 0 && ShowsOk() != drawnArmed_)) {
        Draw(false);
      }
      TerminalBoxResult result;
      if (Ends(terminal_.Wait(Timeout(untilAnswer), &input), input, &result)) {
        return result;
      }
    }
  }

  unsigned long Now() const {
    return static_cast<unsigned long>(terminal_.Now());
  }

  // The box left sight, if only for a moment: it arms anew when back, and
  // an answer waiting for a held key's verdict stands no more.
  void Away() {
    gate_.Seen(false, Now());
    repeats_.Cancel();
  }

  // What the box just drawn tells of its sight; back in sight, quiet is
  // timed from then.
  void Sight(bool fits) {
    fits_ = fits;
    bool seen = TerminalSeen({focusLost_, fits, pane_});
    if (seen == gate_.IsSeen()) return;
    if (!seen) return Away();
    gate_.Seen(true, Now());
    repeats_.Seen(Now());
  }

  // Inside a multiplexer, asks it whether a client shows the box's pane,
  // and takes its word as a fact of sight.
  void LookAtPane() {
    if (!multiplexed_) return;
    pane_ = terminal_.Pane();
    paneLookedAt_ = terminal_.Now();
    multiplexed_ = pane_ != kNoPaneSight;
    Sight(fits_);
  }

  // again: the box comes back, and arms anew.
  void Draw(bool again) {
    if (again) {
      Away();
      LookAtPane();
    }
    if (!screenMode_) {
      if (again) {
        terminal_.Write(LineModeBox(text_, caption_, charset_));
        Sight(true);
        drawnArmed_ = false;
      } else if (!drawnArmed_ && ShowsOk()) {
        terminal_.Write(LineModePrompt(charset_));
        drawnArmed_ = true;
      }
      return;
    }
    int rows, columns;
    terminal_.Size(&rows, &columns);
    bool ask = askedAt_ < 0;
    if (ask) askedAt_ = terminal_.Now();  // OK is not available before
    drawnArmed_ = ShowsOk();
    BoxDrawing drawing = view_.Draw(rows, columns, drawnArmed_);
    // In the same write, so that the question never comes apart from what
    // it asks about.
    if (ask) drawing.bytes += kAskArrival;
    terminal_.Write(drawing.bytes);
    Sight(drawing.showsButton);
  }

  // Takes the keys read so far; true when the box is to be drawn again.
  bool TakeKeys() {
    bool moved = false;
    KeyEvent event;
    for (Key key = keys_.Next(terminal_.Now(), &event); key != Key::kNone;
         key = keys_.Next(terminal_.Now(), &event)) {
      if (key == Key::kReply) {
        NoteReply(keys_.Reply(), terminal_);
        if (AnswersArrival(keys_.Reply()) && ArrivalOwed()) Arrived();
      } else if (key == Key::kInterrupt) {
        // Nothing after it counts: the signal ends the box at the wait.
        terminal_.Interrupt();
        keys_.Reset();
        repeats_.Cancel();
        break;
      } else if (key == Key::kFocusIn || key == Key::kFocusOut) {
        // Back in view it arms anew, so the key that brought it there (a
        // tmux window switched to, a window raised) answers nothing.
        focusLost_ = key == Key::kFocusOut;
        Away();
        moved = true;
      } else if (event != KeyEvent::kRelease) {
        if (ArrivalOwed()) {
          early_.push_back({terminal_.Now(), key, event});
        } else {
          moved |= Press(key, event, Now());
        }
      }
    }
    return moved;
  }

  // How long the terminal may yet give its answer to the query that
  // followed the first drawing; -1 once it came, or will not.
  Milliseconds UntilArrivalGivenUp() const {
    Milliseconds left = askedAt_ + kArrivalWait - terminal_.Now();
    return askedAt_ >= 0 && !arrived_ && left > 0 ? left : -1;
  }
  bool ArrivalOwed() const { return UntilArrivalGivenUp() > 0; }

  // OK shows available once armed, and not before the box is known to be
  // on the person's screen.
  bool ShowsOk() const { return !ArrivalOwed() && gate_.OkAvailable(Now()); }

  // The box has reached the person's screen: it arms from now, and what
  // came before was typed before the person could see it.
  void Arrived() {
    arrived_ = true;
    early_.clear();
    Away();
    Sight(fits_);
  }

  // The terminal never answered: the presses held back are judged as they
  // came, as on a terminal that is not asked.
  bool JudgeEarlyPresses() {
    bool moved = false;
    for (const EarlyPress& early : early_) {
      moved |=
          Press(early.key, early.event, static_cast<unsigned long>(early.at));
    }
    early_.clear();
    return moved;
  }

  // Reads what the terminal still owes, up to kArrivalWait after asking,
  // and drops it with any key that comes with it.
  void ReadOwedAnswers() {
    std::string input;
    for (Milliseconds left = UntilArrivalGivenUp(); left > 0;
         left = UntilArrivalGivenUp()) {
      TerminalEvent event = terminal_.Wait(left, &input);
      if (event == TerminalEvent::kHungUp || event == TerminalEvent::kEnding) {
        return;
      }
      if (event != TerminalEvent::kInput) continue;
      keys_.Feed(input, terminal_.Now());
      for (Key key = keys_.Next(terminal_.Now()); key != Key::kNone;
           key = keys_.Next(terminal_.Now())) {
        if (key == Key::kReply && AnswersArrival(keys_.Reply())) {
          arrived_ = true;
        }
      }
    }
  }

  // A key went down at a time: the gate judges it, the repeat filter waits
  // on an answer; true when it scrolled the text.
  bool Press(Key key, KeyEvent event, unsigned long at) {
    LookAtPane();
    // A terminal cannot tell who typed a key: the person is assumed.
    bool taken = gate_.Press(at, kKeyPress, kFromUnknown,
                             event == KeyEvent::kRepeat) == kTakeAsAnswer;
    // Whatever the key does, it has done by the next.
    gate_.EndLicence();
    bool acknowledges =
        screenMode_
            ? key == Key::kEnter || key == Key::kSpace || key == Key::kEscape
            : key == Key::kEnter;
    // A terminal that reports key events has said this was no repeat.
    repeats_.Key(at, acknowledges && taken, keys_.ReportsEvents());
    // Scrolling answers nothing, so it needs no arming.
    int delta =
        screenMode_ && gate_.IsSeen() ? ScrollDelta(key, view_.Page()) : 0;
    return delta != 0 && view_.Scroll(delta);
  }

  // How long to wait for the terminal: until a key's sequence is complete,
  // OK is to be drawn available, or an answer stands; -1 for ever.
  Milliseconds Timeout(long untilAnswer) const {
    Milliseconds timeout = keys_.Timeout(terminal_.Now());
    long untilArmed =
        drawnArmed_ || ArrivalOwed() ? -1 : gate_.UntilOkAvailable(Now());
    long untilGivenUp = static_cast<long>(UntilArrivalGivenUp());
    long untilPaneLook =
        pane_ == kPaneHidden
            ? static_cast<long>(paneLookedAt_ + kPaneLookEvery -
                                terminal_.Now())
            : -1;
    for (long until : {untilArmed, untilAnswer, untilGivenUp, untilPaneLook}) {
      if (until >= 0 && (timeout < 0 || until < timeout)) timeout = until;
    }
    return timeout;
  }

  // What the terminal said; true when it ends the box, with *result.
  bool Ends(TerminalEvent event, const std::string& input,
            TerminalBoxResult* result) {
    switch (event) {
      case TerminalEvent::kNothing:
        return false;
      case TerminalEvent::kInput:
        keys_.Feed(input, terminal_.Now());
        return false;
      case TerminalEvent::kResized:
        if (screenMode_) Draw(false);
        return false;
      case TerminalEvent::kStopRequested:
        if (!terminal_.Stop()) return false;
        [[fallthrough]];
      case TerminalEvent::kContinued:
        terminal_.Resume();
        keys_.Reset();
        // No report comes of a focus that did not change meanwhile.
        focusLost_ = false;
        Draw(true);
        return false;
      case TerminalEvent::kHungUp:
        *result = TerminalBoxResult::kTerminalGone;
        return true;
      case TerminalEvent::kBackground:
        *result = TerminalBoxResult::kBackground;
        return true;
      case TerminalEvent::kEnding:
        ReadOwedAnswers();
        terminal_.EndBySignal();
    }
    return false;
  }

  TerminalPort& terminal_;
  const std::u32string text_;
  const std::u32string caption_;
  const bool screenMode_;
  const TerminalCharset& charset_;
  BoxView view_;
  AnswerGate gate_;
  RepeatWait repeats_;
  KeyReader keys_;
  bool drawnArmed_ = false;
  bool focusLost_ = false;
  bool fits_ = true;           // the last drawing showed OK
  Milliseconds askedAt_ = -1;  // when the arrival query went out; -1: never
  bool arrived_ = false;       // its answer came
  std::vector<EarlyPress> early_;
  // Inside a multiplexer that can be asked (or not asked yet), what it said
  // of the box's pane, and when.
  bool multiplexed_ = true;
  PaneSight pane_ = kNoPaneSight;
  Milliseconds paneLookedAt_ = 0;
};

}  // namespace

TerminalBoxResult RunBoxLoop(TerminalPort& terminal, std::u16string_view text,
                             std::u16string_view caption, bool screenMode,
                             const TerminalCharset& charset, long armingDelay) {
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
  BoxSession session(
      terminal, charset.Representable(VisibleText(CodePointsFromUtf16(text))),
      charset.Representable(VisibleText(CodePointsFromUtf16(caption))),
      screenMode, charset, armingDelay);
  return session.Run();
}
