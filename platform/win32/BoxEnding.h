// How the Windows box may end: what a message that would end it means,
// given who sent it, as Windows records, and what the answer gate makes of
// it. Plain C++03 with no Windows calls, so that its rows are unit-tested
// on any host.
#ifndef PELLORY_WIN32_BOX_ENDING_H
#define PELLORY_WIN32_BOX_ENDING_H

#include "AnswerGate.h"

// The messages that end the box.
enum Ending {
  kNoEnding,
  kButtonCommand,  // WM_COMMAND with one of the box's button ids
  kSystemClose,    // WM_SYSCOMMAND SC_CLOSE: Alt+F4, a window menu's Close
  kCloseMessage    // WM_CLOSE, WM_QUIT
};

// Who the message came from: through the thread's queue (posted), sent by
// another thread (of any kind), or sent by this thread itself while it
// handled the message it took last.
enum MessageOrigin { kQueued, kSentByAnotherThread, kOwnThread };

// Whose a posted SC_CLOSE is: anyone's (another program may post it), the
// user's (Alt+F4 taken, or Close on a window menu the user opened), or
// nobody's (Close on a window menu another program opened).
enum NextClose { kAnyones, kUsers, kNobodys };

// What becomes of it: the gate's verdicts, and a button's command let
// through to end the box (as the answer the licence or an accessibility
// press stands for).
enum EndingVerdict {
  kRefuse = kDrop,
  kEndAsAnswer = kTakeAsAnswer,
  kEndClosed = kEndFromOutside,
  kLetThrough
};

// The one place that decides how the box may end, at now:
// - a button's command stands when sent by this thread under a licence, or
//   by another thread while an accessibility tool's press of OK, taken, is
//   carried out; posted, or otherwise, it is refused;
// - a close sent by another thread, or posted by anyone but Alt+F4 and the
//   window menu, is another program's; one this thread sends while it
//   handles a message is the licence's to judge, and so is the one a press
//   of the user's posted. next tells whose a posted SC_CLOSE is.
EndingVerdict JudgeEnding(Ending ending, MessageOrigin origin, NextClose next,
                          bool accessibilityPress, AnswerGate* gate,
                          unsigned long now);

#endif
