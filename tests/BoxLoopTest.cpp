// The terminal box's loop on a scripted terminal and clock: when a key
// answers the box, drawn at time 0 on a 24 by 80 screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoxLoop.h"
#include "FakeTerminal.h"

namespace {

struct Outcome {
  TerminalBoxResult result;
  Milliseconds at;  // when the loop returned
};

Outcome RunLoop(FakeTerminal& terminal, bool screenMode = true) {
  TerminalBoxResult result = RunBoxLoop(terminal, u"Hello", u"Pellory",
                                        screenMode, TerminalCharset("UTF-8"));
  return {result, terminal.Now()};
}

// A key held down since before the box: its repeats from first, every
// interval, until last.
std::vector<Happening> Held(const std::string& key, Milliseconds first,
                            Milliseconds interval, Milliseconds last) {
  std::vector<Happening> script;
  for (Milliseconds at = first; at <= last; at += interval) {
    script.push_back(Typed(at, key));
  }
  return script;
}

// Each of keys typed one at a time from first, every interval.
std::vector<Happening> Every(const std::string& keys, Milliseconds first,
                             Milliseconds interval) {
  std::vector<Happening> script;
  for (size_t i = 0; i < keys.size(); ++i) {
    script.push_back(Typed(first + static_cast<Milliseconds>(i) * interval,
                           keys.substr(i, 1)));
  }
  return script;
}

std::vector<Happening> Then(std::vector<Happening> first,
                            const std::vector<Happening>& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

const Milliseconds kNever = -1;

struct Row {
  const char* name;
  std::vector<Happening> script;
  Milliseconds answeredAt;  // kNever: the script ran out unanswered
  // When the terminal's answer to the query after the first drawing comes
  // (a link's round trip); -1: never.
  Milliseconds answerDelay = 0;
  // What a multiplexer says of the box's pane from each time on.
  std::vector<std::pair<Milliseconds, PaneSight>> panes = {};
};

void Check(const Row& row, bool screenMode) {
  SCOPED_TRACE(row.name);
  FakeTerminal terminal(row.script);
  terminal.answerDelay = row.answerDelay;
  terminal.panes = row.panes;
  Outcome outcome = RunLoop(terminal, screenMode);
  if (row.answeredAt == kNever) {
    EXPECT_EQ(outcome.result, TerminalBoxResult::kTerminalGone);
  } else {
    EXPECT_EQ(outcome.result, TerminalBoxResult::kDismissed);
    EXPECT_EQ(outcome.at, row.answeredAt);
  }
}

// The box arms 700 ms after it is drawn; a press that answers waits 120 ms
// for a held key's next repeat, or 420 ms where it comes within 1.1 s of the
// box or of the key before, as a slow first repeat may.
TEST(BoxLoop, AnswersAtAHumanPaceNeverToHeldKeysOrBursts) {
  const Row rows[] = {
      {"Enter long after the box", {Typed(1500, "\r")}, 1620},
      {"Space", {Typed(1500, " ")}, 1620},
      {"Escape, once no sequence follows it", {Typed(1500, "\x1b")}, 2120},
      {"another key", {Typed(1500, "x")}, kNever},
      {"Enter just armed, within a slow repeat's delay",
       {Typed(800, "\r")},
       1220},
      {"Enter before the box arms", {Typed(699, "\r")}, kNever},
      {"an early key, then Enter after a pause",
       {Typed(300, "\r"), Typed(800, "\r")},
       1220},
      {"an early key, then Enter too soon",
       {Typed(300, "\r"), Typed(750, "\r")},
       kNever},
      {"Enter held, repeating 30 a second", Held("\r", 30, 33, 3000), kNever},
      {"Enter held, repeating 10 a second", Held("\r", 0, 100, 1900), kNever},
      {"typing that runs on, 110 ms apart",
       Every("the quick brown fox", 0, 110), kNever},
      // Held since 50 ms before the box appeared, under the slow repeat
      // settings desktops offer: the first repeat after the delay, then at
      // the rate. Slower than 2.5 a second a repeat cannot be told from a
      // person pressing every 0.48 s or more.
      {"Enter held, first repeat after 1 s, then 2.5 a second",
       Held("\r", 950, 400, 3000), kNever},
      {"Enter held, first repeat after 1 s, then 3 a second",
       Held("\r", 950, 333, 3000), kNever},
      {"Enter held, first repeat after 0.8 s, then 4 a second",
       Held("\r", 750, 250, 3000), kNever},
      {"Enter held, first repeat after 1 s, then 10 a second",
       Held("\r", 950, 100, 3000), kNever},
      {"Enter pressed as the box appeared, held: 1 s delay, 25 a second",
       Then({Typed(0, "\r")}, Held("\r", 1000, 40, 1960)), kNever},
      {"Enter pressed as the box appeared, held: 1 s delay, 3 a second",
       Then({Typed(0, "\r")}, Held("\r", 1000, 333, 3000)), kNever},
      // The link stalls for a second while the key repeats; what was held
      // back comes in one read.
      {"Enter held across a stalled link",
       Then(Then(Held("\r", 0, 33, 990), {Typed(2000, std::string(30, '\r'))}),
            Held("\r", 2033, 33, 2500)),
       kNever},
      {"Enter followed by another key",
       {Typed(1500, "\r"), Typed(1550, "x")},
       kNever},
      {"typing that runs on into Enter, in one read",
       {Typed(1500, "ab\r")},
       kNever},
      {"CR LF in one read is one Enter", {Typed(1500, "\r\n")}, 1620},
      {"CR NUL in one read is one Enter",
       {Typed(1500, std::string("\r\0", 2))},
       1620},
      {"CR and LF in two reads, as a serial line sends them, is one Enter",
       {Typed(1500, "\r"), Typed(1530, "\n")},
       1620},
      {"CR LF in two reads, pressed twice",
       {Typed(1500, "\r"), Typed(1505, "\n"), Typed(2000, "\r"),
        Typed(2005, "\n")},
       1620},
      {"pasted Enter", {Typed(1500, "\x1b[200~\r\x1b[201~")}, kNever},
      {"focus lost: Enter answers nothing; back, it arms anew",
       {Typed(1000, "\x1b[O"), Typed(1500, "\r"), Typed(2000, "\x1b[I"),
        Typed(2600, "\r"), Typed(3200, "\r")},
       3620},
      {"focus lost, Enter long after",
       {Typed(1000, "\x1b[O"), Typed(2500, "\r")},
       kNever},
      {"back in focus, Enter within a slow repeat's delay of it",
       {Typed(1000, "\x1b[O"), Typed(2000, "\x1b[I"), Typed(2800, "\r")},
       3220},
      {"the focus reported gained with no loss before it arms anew",
       {Typed(1000, "\x1b[I"), Typed(1500, "\r"), Typed(2100, "\r")},
       2520},
      {"an answer waiting for the verdict when the screen shrinks",
       {Typed(1500, "\r"), Resized(1550, 1, 1)},
       kNever},
      {"an answer waiting for the verdict when the focus goes",
       {Typed(1500, "\r"), Typed(1550, "\x1b[O")},
       kNever},
      {"an answer waiting for the verdict when stopped",
       {Typed(1500, "\r"), Event(1550, Happening::kStop)},
       kNever},
      {"too small to show OK, then back to size",
       {Resized(1000, 1, 1), Typed(1500, "\r"), Resized(2000, 24, 80),
        Typed(2600, "\r"), Typed(3200, "\r")},
       3620},
      {"stopped and continued, it arms anew",
       {Event(1000, Happening::kStop), Typed(1500, "\r"), Typed(2000, "\r")},
       2420},
      {"a terminal that marks events: a press answers at once",
       {Typed(10, "\x1b[?11u"), Typed(1500, "\x1b[13u")},
       1500},
      {"a terminal that marks events: a held key's repeat",
       {Typed(10, "\x1b[?11u"), Typed(1500, "\x1b[13;1:2u")},
       kNever},
      // Flags 1 and 2 without 8: Enter still comes as a plain CR, so its
      // repeats are told by the wait, as on any terminal.
      {"a terminal that marks events but not Enter's: held from before",
       Then({Typed(10, "\x1b[?3u")}, Held("\r", 950, 33, 3000)), kNever},
      {"a terminal that marks events but not Enter's: a press",
       {Typed(10, "\x1b[?3u"), Typed(1500, "\r")},
       1620},
      {"a terminal that marks events: a press right after a repeat",
       {Typed(10, "\x1b[?11u"), Typed(1500, "\x1b[13;1:2u"),
        Typed(1550, "\x1b[13u")},
       kNever},
  };
  for (const Row& row : rows) Check(row, true);
}

// Without cursor addressing only Enter answers, under the same rule.
TEST(BoxLoop, LineModeAnswersEnterOnly) {
  const Row rows[] = {
      {"Enter", {Typed(1500, "\r")}, 1620},
      {"Space", {Typed(1500, " ")}, kNever},
      {"Enter before the box arms", {Typed(600, "\r")}, kNever},
      {"CR and NUL in two reads",
       {Typed(1500, "\r"), Typed(1505, std::string("\0", 1))},
       1620},
  };
  for (const Row& row : rows) Check(row, false);
}

// OK is drawn faint until the box arms, and the loop wakes to draw it
// available at that moment, with no input; faint again after a key that
// answers nothing, for the gap.
TEST(BoxLoop, DrawsOkAvailableTheMomentItArms) {
  {
    FakeTerminal terminal({Typed(1500, "x"), Typed(3000, "\r")});
    RunLoop(terminal);
    std::vector<Milliseconds> times;
    for (const auto& write : terminal.writes) times.push_back(write.first);
    EXPECT_EQ(times, (std::vector<Milliseconds>{0, 0, kArmingDelay, 1500,
                                                1500 + kPressGap}));
  }
  for (bool screenMode : {true, false}) {
    SCOPED_TRACE(screenMode ? "screen" : "line mode");
    FakeTerminal terminal({Typed(2000, "\r")});
    RunLoop(terminal, screenMode);
    std::vector<Milliseconds> times;
    for (const auto& write : terminal.writes) times.push_back(write.first);
    ASSERT_GE(times.size(), 2u);
    EXPECT_EQ(times[0], 0);
    EXPECT_EQ(times[times.size() - (screenMode ? 1 : 2)], kArmingDelay);
  }
}

// Over a slow link the box reaches the person's screen a round trip after
// it is drawn; the terminal's answer to the query that follows the drawing
// says when. A key that comes before it was pressed before the box could be
// seen; the box arms from the answer. A terminal that never answers is
// judged as if it had at once, a press held back until 1.5 s.
TEST(BoxLoop, ArmsFromWhenTheBoxReachedTheTerminal) {
  const Row rows[] = {
      {"a round trip of 0.9 s: Enter pressed before the box showed there",
       {Typed(800, "\r")},
       kNever,
       900},
      {"a round trip of 0.9 s: Enter before it is armed from the answer",
       {Typed(1550, "\r")},
       kNever,
       900},
      {"a round trip of 0.9 s: Enter once armed from the answer",
       {Typed(1700, "\r")},
       2120,
       900},
      {"a round trip of 0.9 s: held from before the box",
       Held("\r", 500, 33, 3000), kNever, 900},
      {"never answers: Enter once armed, judged at 1.5 s",
       {Typed(800, "\r")},
       1500,
       -1},
      {"never answers: Enter too soon, judged at 1.5 s",
       {Typed(600, "\r")},
       kNever,
       -1},
      {"never answers: Enter later", {Typed(2000, "\r")}, 2120, -1},
  };
  for (const Row& row : rows) Check(row, true);
}

// What the terminal still owes when the box ends (answers to its queries
// that a slow link holds back) is read first, so none of it is typed into
// the next program; for at most 1.5 s after the box asked.
TEST(BoxLoop, AnswersStillOwedAreReadBeforeTheEnd) {
  struct Case {
    const char* name;
    Milliseconds answerDelay;
    Milliseconds endedAt;
  };
  const Case cases[] = {
      {"the answer comes 0.9 s after the box", 900, 900},
      {"a terminal that never answers", -1, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal({Event(300, Happening::kSignal)});
    terminal.answerDelay = c.answerDelay;
    EXPECT_THROW(RunLoop(terminal), EndedBySignal);
    EXPECT_EQ(terminal.Now(), c.endedAt);
    EXPECT_EQ(terminal.Unread(), 0u);
  }
  {
    SCOPED_TRACE("answered long ago: the end waits for nothing");
    FakeTerminal terminal({Typed(2000, "\r")});
    terminal.answerDelay = 100;
    Outcome outcome = RunLoop(terminal);
    EXPECT_EQ(outcome.at, 2120);
    EXPECT_EQ(terminal.Now(), 2120);
  }
}

// Inside tmux or screen, the box is seen only while a client shows its
// pane, as the multiplexer says when asked: when the box appears, when it
// is due to arm, at every press, and twice a second while nobody is shown
// it. Where it cannot be asked, the box goes by focus reports alone.
TEST(BoxLoop, InsideAMultiplexerSeenOnlyWhileAClientShowsThePane) {
  const auto hidden = kPaneHidden, shown = kPaneShown;
  const Row rows[] = {
      {"a detached session: Enter answers nothing",
       {Typed(1500, "\r"), Typed(3000, "\r")},
       kNever,
       0,
       {{0, hidden}}},
      {"shown from 2 s: it arms from then",
       {Typed(2600, "\r"), Typed(3800, "\r")},
       3920,
       0,
       {{0, hidden}, {2000, shown}}},
      {"another window chosen just before the key (send-keys -t)",
       {Typed(1500, "\r")},
       kNever,
       0,
       {{0, shown}, {1400, hidden}}},
      {"the key that brought the pane into view answers nothing",
       {Typed(1150, "\r"), Typed(2500, "\r")},
       2620,
       0,
       {{0, hidden}, {1000, shown}}},
      {"shown throughout", {Typed(1500, "\r")}, 1620, 0, {{0, shown}}},
  };
  for (const Row& row : rows) Check(row, true);
  {
    SCOPED_TRACE("a multiplexer that cannot be asked is asked once");
    FakeTerminal terminal({Typed(1500, "\r")});
    EXPECT_EQ(RunLoop(terminal).at, 1620);
    EXPECT_EQ(terminal.paneAsks, 1);
  }
  {
    SCOPED_TRACE("shown: asked when it appears, when it arms, at the press");
    FakeTerminal terminal({Typed(9000, "\r")});
    terminal.panes = {{0, shown}};
    EXPECT_EQ(RunLoop(terminal).at, 9120);
    EXPECT_LE(terminal.paneAsks, 4);
  }
  {
    SCOPED_TRACE("nobody shown it for 9 s: twice a second");
    FakeTerminal terminal({Event(9000, Happening::kHangUp)});
    terminal.panes = {{0, hidden}};
    RunLoop(terminal);
    EXPECT_GE(terminal.paneAsks, 18);
    EXPECT_LE(terminal.paneAsks, 20);
  }
}

TEST(BoxLoop, EndsAsTheTerminalAndSignalsSay) {
  {
    SCOPED_TRACE("hung up");
    FakeTerminal terminal({Event(900, Happening::kHangUp)});
    Outcome outcome = RunLoop(terminal);
    EXPECT_EQ(outcome.result, TerminalBoxResult::kTerminalGone);
    EXPECT_EQ(outcome.at, 900);
  }
  {
    SCOPED_TRACE("Ctrl-C as a key, then the signal");
    FakeTerminal terminal({Typed(1500, "\x1b[99;5u"), Typed(1510, "\r"),
                           Event(1600, Happening::kSignal)});
    EXPECT_THROW(RunLoop(terminal), EndedBySignal);
    EXPECT_EQ(terminal.interrupts, 1);
  }
  {
    SCOPED_TRACE("the terminal's modes it reported, to put back");
    FakeTerminal terminal({Typed(10, "\x1b[?1004;1$y"), Typed(1500, "\r")});
    RunLoop(terminal);
    bool focusBack = false;
    for (const auto& restore : terminal.restores) {
      focusBack |= restore.first == Terminal::kFocusEvents &&
                   restore.second == "\x1b[?1004h";
    }
    EXPECT_TRUE(focusBack);
  }
}

}  // namespace
