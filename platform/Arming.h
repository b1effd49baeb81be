// When a box may take an answer. The return file tells a script that the
// user saw the text, so a box must not be answered by input nobody aimed at
// it: a key held down from the command line that started the program,
// typing meant for another window that runs on into the box, a click that
// happened to land there. Every box (terminal, desktop, Windows) follows
// this one rule:
//
//   A box is armed once it has been on screen, usable, for kArmingDelay,
//   and no key or click has come for kArmingDelay. Until then keys and
//   clicks are dropped and forgotten. It re-arms from the start each time it
//   comes back on screen.
//
// kArmingDelay is longer than the usual auto-repeat delays (500 ms on most
// desktops and on Windows, 660 ms for an X server's default), so a key held
// since before the box appeared is already repeating, and so keeps the box
// unarmed, before the box could arm; and it is shorter than anyone takes to
// read a box and answer it, so a deliberate answer never waits for it.
//
// Times are milliseconds on a clock that only moves forward; only their low
// 32 bits count, so the clock may wrap as Windows' tick count does after 49
// days. Portable C++03, for every build.
#ifndef PELLORY_ARMING_H
#define PELLORY_ARMING_H

const long kArmingDelay = 700;

class Arming {
 public:
  // Not on screen: nothing is taken until Shown. delay: kArmingDelay, but
  // for tests of other things than arming.
  explicit Arming(long delay = kArmingDelay);

  // The box is on screen and usable from now on (again): it arms anew.
  void Shown(unsigned long now);
  // The box can no longer be seen or used (covered, hidden, too small, its
  // turn not come): nothing is taken until it is Shown again.
  void Hidden();

  // A key press or click came at time when. Returns true when the box was
  // armed then, so that the input is the user's answer; false when it is to
  // be dropped (and it then holds off arming for another kArmingDelay).
  bool Input(unsigned long when);

  // Whether the box is armed at now.
  bool IsArmed(unsigned long now) const;

  // Milliseconds from now until the box arms if no input comes: 0 when it
  // is armed, -1 while it is not on screen.
  long UntilArmed(unsigned long now) const;

 private:
  long delay_;
  bool shown_;
  bool armed_;
  // Arms at quietSince_ + delay_: the later of when it was shown and
  // the last input dropped since.
  unsigned long quietSince_;
};

#endif
