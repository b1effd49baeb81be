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

// Input the window menu's own loop is about to act on: the menu acts on a
// message before the box's thread takes it from its queue.
enum MenuInput {
  kMenuNoInput,     // no key, character or mouse message
  kMenuOtherInput,  // a key or button let go, a modifier, the mouse moved
  kMenuKey,         // a key going down that picks no item: arrows, Escape,
                    // a letter's key (its character picks)
  kMenuEnter,       // Enter going down: picks the highlighted item
  kMenuButton,      // a mouse button going down: highlights an item
  kMenuCharacter,   // a character: picks the item it is the mnemonic of
                    // (Enter's, Space's: the highlighted one)
  kMenuButtonUp     // a mouse button let go: picks the item under it
};

// Who picks from the window menu, whoever opened it. Keys another program
// posts reach the menu (the system itself posts the Enter that drops the
// window menu open), and so do the characters made of them, but what they
// pick is nobody's; characters and button releases posted on their own
// never reach it. The person's presses are judged by the gate as any press
// is: Enter picks only when taken, and the character or button release that
// picks an item only after a press of the person's taken just before it,
// the key the character was made of, the button let go.
class MenuPicks {
 public:
  MenuPicks() : data_(0) { Opened(); }

  // A menu's loop begins: nothing picked yet.
  void Opened() {
    picked_ = false;
    press_ = kNoPress;
  }

  // Whether the menu may act on input at time when. posted: it came
  // through the thread's queue from a program (for a character, always so:
  // TranslateMessage posts it); data: the message's lParam, for a key its
  // repeat bit (30: a held key's) and what the character TranslateMessage
  // makes of the key shares.
  bool Allow(MenuInput input, bool posted, long data, unsigned long when,
             AnswerGate* gate);

  // Whose is the SC_CLOSE the menu may have posted, once its loop ended:
  // the user's when the person's input picked it, nobody's else.
  NextClose Closed() const { return picked_ ? kUsers : kNobodys; }

 private:
  // The key or button press just before, and its lParam.
  enum Press { kNoPress, kKeyTaken, kKeyPosted, kButtonTaken };
  bool picked_;
  Press press_;
  long data_;
};

#endif
