// One box to a terminal at a time. Boxes started together on one terminal
// (xargs -P, make -j, a script's background jobs) would otherwise draw over
// each other, each take the other's keys, and restore each other's modes.
// Boxes on different terminals never wait for each other.
#ifndef PELLORY_TERMINAL_LOCK_H
#define PELLORY_TERMINAL_LOCK_H

class TerminalLock {
 public:
  // The turn on the terminal open at fd (the controlling terminal's device
  // when fd is /dev/tty); not taken yet. The lock is on the terminal's
  // device, opened anew, or where that cannot be (another user's terminal,
  // reached through su or setpriv) on a standard stream the box already
  // holds open for writing on that same terminal: never on a file or socket
  // another user could hold. With neither, there is no turn to take.
  explicit TerminalLock(int fd);
  // Lets the next box have the terminal: after this box has put it back.
  ~TerminalLock();
  TerminalLock(const TerminalLock&) = delete;
  TerminalLock& operator=(const TerminalLock&) = delete;

  // Waits until no other box holds the terminal, then holds it. A box that
  // has to wait says so in one line on the terminal, and has the box on
  // screen draw itself again over that line; where that box cannot be told
  // (it is another user's, or in another PID namespace) it says nothing,
  // rather than spoil a screen that is not drawn again. The wait reads
  // nothing and changes no mode. The lock goes with the process however it
  // ends, a kill included.
  void Take();
  // Takes the turn if it is free, or says once that this box waits (when
  // say); true when held.
  bool TryTake(bool say);
  // Gives the turn back, as while this box is stopped.
  void Release();
  bool Held() const { return held_ || lockFd_ < 0; }

 private:
  int fd_;  // the terminal the box draws on
  int lockFd_ = -1;
  bool ownFd_ = false;  // lockFd_ was opened for the lock, and is closed
  bool held_ = false;
};

#endif
