// The terminal box's loop: draws the box, reads keys, and takes the user's
// answer through the answer gate (AnswerGate.h), the held-key filter
// (RepeatWait.h) and the terminal's seen decision (Seen.h), all told the
// port's times. It runs against any TerminalPort, so tests script the
// terminal and the clock.
#ifndef PELLORY_TERMINAL_BOX_LOOP_H
#define PELLORY_TERMINAL_BOX_LOOP_H

#include <string_view>

#include "TerminalBox.h"
#include "TerminalCharset.h"
#include "TerminalPort.h"

// Shows text with caption on terminal and waits for the answer, as
// ShowTerminalBox describes; screenMode: the terminal can address the
// cursor, else the box is plain lines; charset: the locale's.
TerminalBoxResult RunBoxLoop(TerminalPort& terminal, std::u16string_view text,
                             std::u16string_view caption, bool screenMode,
                             const TerminalCharset& charset,
                             long armingDelay = kArmingDelay);

#endif
