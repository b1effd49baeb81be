// The message box on a text terminal, for hosts without a desktop.
#ifndef PELLORY_TERMINAL_BOX_H
#define PELLORY_TERMINAL_BOX_H

#include <string_view>

#include "Arming.h"

enum class TerminalBoxResult {
  kDismissed,     // shown, and the user acknowledged it
  kNoTerminal,    // no controlling terminal to show it on
  kBackground,    // the terminal is another job's, and this orphaned job
                  // may not use it
  kTerminalGone,  // the terminal hung up before the user acknowledged
  kOutOfMemory,   // memory ran out; the terminal was restored
};

// Shows text in a box with caption and an OK button on the controlling
// terminal, whatever standard input is, and waits until the user
// acknowledges it.
//
// Where the terminal can address the cursor, the box is bordered, with the
// caption in its top border, fitted to the screen at any size and redrawn
// when the size changes; Enter, Space or Escape acknowledge it (a lone ESC
// once kEscapeDelay has passed with nothing after it), and arrow keys, Page
// Up/Down, Home and End scroll a text taller than the screen. No escape
// sequence, and nothing pasted, acknowledges it, and nothing does while the
// screen is too small to show the text with the button. With TERM dumb or
// unset, the box is plain lines ending in a prompt, and Enter acknowledges
// it. Outside a UTF-8 locale the frame is ASCII and the text is converted
// to the locale's character set, '?' standing for what it lacks.
//
// Interrupt, quit and termination signals restore the terminal, then end the
// process as they would have. A stop (Ctrl-Z, SIGTSTP) restores the terminal
// first; once continued, the box is set up and drawn again, and what was
// typed meanwhile is discarded. Every way out restores the terminal's modes
// and screen.
TerminalBoxResult ShowTerminalBox(std::u16string_view text,
                                  std::u16string_view caption);

// ShowTerminalBox on the terminal open at fd, which stays open; armingDelay
// other than kArmingDelay only for tests of other things than arming.
TerminalBoxResult ShowTerminalBoxOn(int fd, std::u16string_view text,
                                    std::u16string_view caption,
                                    long armingDelay = kArmingDelay);

#endif
