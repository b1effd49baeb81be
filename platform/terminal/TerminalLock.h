// One box to a terminal at a time. Boxes started together on one terminal
// (xargs -P, make -j, a script's background jobs) would otherwise draw over
// each other, each take the other's keys, and restore each other's modes.
// Boxes on different terminals never wait for each other.
#ifndef PELLORY_TERMINAL_LOCK_H
#define PELLORY_TERMINAL_LOCK_H

class TerminalLock {
 public:
  // Waits until no other box holds the terminal open at fd (the controlling
  // terminal's device when fd is /dev/tty), then holds it. A box that has to
  // wait says so in one line on the terminal, and has the box on screen
  // draw itself again over that line. The wait reads nothing and changes no
  // mode, so a signal that ends the process meanwhile leaves the terminal as
  // it was. The lock goes with the process however it ends, a kill
  // included. Where the terminal's device cannot be opened, nothing is held.
  explicit TerminalLock(int fd);
  // Lets the next box have the terminal: after this box has put it back.
  ~TerminalLock();
  TerminalLock(const TerminalLock&) = delete;
  TerminalLock& operator=(const TerminalLock&) = delete;

 private:
  int lockFd_ = -1;
};

#endif
