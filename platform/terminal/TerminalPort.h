// What the terminal box's loop needs of its terminal and its clock: the
// controlling terminal with its turn (TerminalBox.cpp) in the program, a
// scripted terminal and clock in tests, as leveldb's code runs on its Env.
#ifndef PELLORY_TERMINAL_PORT_H
#define PELLORY_TERMINAL_PORT_H

#include <string>
#include <string_view>

#include "KeyReader.h"
#include "Seen.h"
#include "TerminalModes.h"

class TerminalPort {
 public:
  virtual ~TerminalPort() = default;

  // Now, in milliseconds on a clock that only moves forward.
  virtual Milliseconds Now() const = 0;

  // As Terminal's (TerminalModes.h).
  virtual TerminalEntry Enter(bool screenMode, const char* enter,
                              const char* leave) = 0;
  virtual void SetRestore(Terminal::Setting setting,
                          std::string_view bytes) = 0;
  virtual void Size(int* rows, int* columns) const = 0;
  virtual void Write(std::string_view bytes) = 0;
  virtual TerminalEvent Wait(Milliseconds timeout, std::string* bytes) = 0;

  // After kStopRequested: puts the terminal back, gives up the turn and
  // stops; returns true once continued with the turn back, to be set up
  // again by Resume; false, having done nothing, where nothing could
  // continue the process.
  virtual bool Stop() = 0;
  virtual void Resume() = 0;

  // Asks the terminal multiplexer the box runs in, if any, whether a client
  // shows the box's pane; kNoPaneSight outside one, or where it cannot be
  // asked.
  virtual PaneSight Pane() = 0;

  // The foreground job gets an interrupt, as Ctrl-C on the terminal would
  // give it: for a terminal that sends Ctrl-C as a key.
  virtual void Interrupt() = 0;

  // After kEnding: restores the terminal and ends the process by that
  // signal.
  [[noreturn]] virtual void EndBySignal() = 0;
};

#endif
