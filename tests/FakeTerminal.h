// A scripted terminal with a clock of its own, for the terminal box's loop:
// what the person types and does comes at set times, and the clock moves
// only while the loop waits. What the loop writes is kept with its time.
#ifndef PELLORY_TESTS_FAKE_TERMINAL_H
#define PELLORY_TESTS_FAKE_TERMINAL_H

#include <string>
#include <utility>
#include <vector>

#include "TerminalPort.h"

struct Happening {
  enum Kind { kBytes, kResize, kStop, kContinue, kHangUp, kSignal };
  Milliseconds at;
  Kind kind;
  std::string bytes;  // kBytes
  int rows = 24;      // kResize
  int columns = 80;
};

// Bytes typed at a time; a resize; the rest.
inline Happening Typed(Milliseconds at, std::string bytes) {
  return {at, Happening::kBytes, std::move(bytes)};
}
inline Happening Resized(Milliseconds at, int rows, int columns) {
  return {at, Happening::kResize, "", rows, columns};
}
inline Happening Event(Milliseconds at, Happening::Kind kind) {
  return {at, kind, ""};
}

// Thrown where the real terminal would end the process by a signal.
struct EndedBySignal {};

class FakeTerminal : public TerminalPort {
 public:
  explicit FakeTerminal(std::vector<Happening> script)
      : script_(std::move(script)) {}

  Milliseconds Now() const override { return now_; }
  TerminalEntry Enter(bool, const char* enter, const char*) override {
    Write(enter);
    return TerminalEntry::kEntered;
  }
  void SetRestore(Terminal::Setting setting, std::string_view bytes) override {
    restores.emplace_back(setting, std::string(bytes));
  }
  void Size(int* rows, int* columns) const override {
    *rows = rows_;
    *columns = columns_;
  }
  // Answers the query that asks what the terminal is, as a terminal does
  // once it has shown everything before it: after answerDelay (a link's
  // round trip); never, when answerDelay is negative.
  void Write(std::string_view bytes) override {
    writes.emplace_back(now_, std::string(bytes));
    if (answerDelay >= 0 && bytes.find("\x1b[c") != std::string_view::npos) {
      Happening answer = Typed(now_ + answerDelay, "\x1b[?62;22c");
      size_t at = next_;
      while (at < script_.size() && script_[at].at <= answer.at) ++at;
      script_.insert(script_.begin() + static_cast<long>(at), answer);
    }
  }
  // The script's next happening if it comes within timeout. Once the
  // script is spent, the terminal hangs up when the loop would wait for
  // ever or past 10 s after the last happening (a box that looks at its
  // pane wakes for ever); and after 100,000 waits, a loop that spins.
  TerminalEvent Wait(Milliseconds timeout, std::string* bytes) override {
    if (++waits_ > 100000) return TerminalEvent::kHungUp;
    if (next_ == script_.size()) {
      Milliseconds horizon = (script_.empty() ? 0 : script_.back().at) + 10000;
      if (timeout < 0 || now_ + timeout > horizon) {
        return TerminalEvent::kHungUp;
      }
      now_ += timeout;
      return TerminalEvent::kNothing;
    }
    const Happening& h = script_[next_];
    if (timeout >= 0 && h.at > now_ + timeout) {
      now_ += timeout;
      return TerminalEvent::kNothing;
    }
    if (h.at > now_) now_ = h.at;
    ++next_;
    switch (h.kind) {
      case Happening::kBytes:
        *bytes = h.bytes;
        return TerminalEvent::kInput;
      case Happening::kResize:
        rows_ = h.rows;
        columns_ = h.columns;
        return TerminalEvent::kResized;
      case Happening::kStop:
        return TerminalEvent::kStopRequested;
      case Happening::kContinue:
        return TerminalEvent::kContinued;
      case Happening::kHangUp:
        return TerminalEvent::kHungUp;
      case Happening::kSignal:
        return TerminalEvent::kEnding;
    }
    return TerminalEvent::kNothing;
  }
  bool Stop() override {
    ++stops;
    return true;
  }
  void Resume() override {}
  PaneSight Pane() override {
    ++paneAsks;
    PaneSight sight = kNoPaneSight;
    for (const auto& pane : panes) {
      if (pane.first <= now_) sight = pane.second;
    }
    return sight;
  }
  void Interrupt() override { ++interrupts; }
  [[noreturn]] void EndBySignal() override { throw EndedBySignal(); }

  Milliseconds answerDelay = 0;
  // What the multiplexer says of the pane from each time on; none: not in
  // one.
  std::vector<std::pair<Milliseconds, PaneSight>> panes;
  int paneAsks = 0;
  std::vector<std::pair<Milliseconds, std::string>> writes;
  std::vector<std::pair<Terminal::Setting, std::string>> restores;
  int stops = 0;
  int interrupts = 0;
  // Happenings of the script the loop has not read.
  size_t Unread() const { return script_.size() - next_; }

 private:
  std::vector<Happening> script_;
  size_t next_ = 0;
  long waits_ = 0;
  Milliseconds now_ = 0;
  int rows_ = 24;
  int columns_ = 80;
};

#endif
