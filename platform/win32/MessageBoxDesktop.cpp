// The message box on desktop Windows: the platform's own MessageBoxW, whose
// window this thread takes over the moment it is made, so that every way
// the box can end is judged in one place (Judge, below), at the moment it
// would end it:
//
//  - the user's own answer to an armed box (a key or click of theirs,
//    Alt+F4, the close button, Close on a window menu they opened) ends it,
//    and the run acknowledges it;
//  - another program's close (taskkill without /f, a WM_CLOSE or SC_CLOSE
//    sent, notified or posted, WM_QUIT) ends it, and the run acknowledges
//    nothing;
//  - another program's answer (any button's command sent, notified or
//    posted, keys or clicks posted to the box, Close on a window menu it
//    opened) is refused, and the box stays up;
//  - an accessibility tool's press of OK (a BM_CLICK sent to it, as UI
//    Automation's Invoke does) counts once the box has armed.
//
// Who asked is read from what Windows records of each message: whether it
// came through the thread's queue (posted), was sent by another thread (of
// any kind: InSendMessageEx tells), or was sent by this thread while it
// handled the message it took last; whether a key or button went down in
// the thread's key state, which only real input changes. A press licenses
// only its own handling: what the box does while it handles that press, its
// release, or the character made of it. Input is judged by the arming rule
// as it is taken from the queue: a press dropped there never reaches the
// box, so nothing the box does in answer to it can follow.
#define UNICODE
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "AnswerGate.h"
#include "BoxEnding.h"
#include "Platform.h"
#include "Seen.h"

namespace {

const UINT_PTR kTimer = 0x5045;
// How often what no message tells is looked at again (other windows moving
// over the box): below what a person tells apart.
const long kLookMs = 100;
// MessageBoxW's text: the static control every version gives this id.
const int kTextId = 0xFFFF;

// What the box's thread knows while the box is up. The program's own entry
// point runs no static constructors, so this lives on the stack of the call
// that shows the box.
struct BoxWatch {
  AnswerGate gate;
  HWND box;
  HWND ok;
  WNDPROC boxProcedure;
  WNDPROC okProcedure;
  // What the box does while it handles the message taken last is the
  // user's when the gate licenses it: that message is a press taken as an
  // answer, its release, or the character TranslateMessage made of it.
  bool characterDue;
  // The key or button of the press taken last, until it is released.
  int pressHeld;
  // Whose is the SC_CLOSE the message taken next may be, which Alt+F4 and
  // a window menu's Close post.
  NextClose nextClose;
  // Who picks from the window menu while it is open.
  MenuPicks menu;
  // The window menu, or a move or size the system carries out, is running
  // its own loop: the keys and clicks in it are the loop's.
  bool inSystemLoop;
  // An accessibility tool's press of OK, accepted, is being carried out.
  bool accessibilityPress;
  bool painted;
  bool okEnabled;
  bool displayOff;
  bool closedFromOutside;
  // Where the points that tell what of the box is in view lie.
  unsigned long seed;
  // The keys and buttons that went down and have not come up, as the
  // messages taken say: a down of one of them is no new press.
  BYTE held[32];
};
BoxWatch* g_watch;

bool IsDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

Ending EndingOf(UINT message, WPARAM wParam) {
  switch (message) {
    case WM_CLOSE:
      return kCloseMessage;
    case WM_SYSCOMMAND:
      return (wParam & 0xFFF0) == SC_CLOSE ? kSystemClose : kNoEnding;
    case WM_COMMAND:
      // The box ends on any of its buttons' ids, IDOK to IDCONTINUE.
      return LOWORD(wParam) >= IDOK && LOWORD(wParam) <= IDCONTINUE
                 ? kButtonCommand
                 : kNoEnding;
    default:
      return kNoEnding;
  }
}

// Judges a message that may end the box (BoxEnding.h) and carries out the
// verdict; true when the message is dealt with.
bool Settle(UINT message, WPARAM wParam, MessageOrigin origin, NextClose next) {
  Ending ending = EndingOf(message, wParam);
  if (ending == kNoEnding) return false;
  BoxWatch& watch = *g_watch;
  EndingVerdict verdict =
      JudgeEnding(ending, origin, next, watch.accessibilityPress, &watch.gate,
                  GetTickCount());
  if (verdict == kEndClosed) g_watch->closedFromOutside = true;
  if (verdict == kEndAsAnswer || verdict == kEndClosed) {
    // A window menu still being tracked would keep its own loop running.
    SendMessageW(g_watch->box, WM_CANCELMODE, 0, 0);
    EndDialog(g_watch->box, IDOK);
  }
  return verdict != kLetThrough;
}

// OK is unavailable while the box takes no answer, and comes back, with
// the focus and Enter, once it does, whatever another program does to it.
void ShowArming() {
  BoxWatch& watch = *g_watch;
  if (watch.ok == NULL) return;
  long wait = watch.gate.UntilOkAvailable(GetTickCount());
  bool armed = wait == 0;
  if (watch.okEnabled != armed) {
    watch.okEnabled = armed;
    EnableWindow(watch.ok, armed);
    if (armed) SendMessageW(watch.box, WM_NEXTDLGCTL, (WPARAM)watch.ok, TRUE);
  }
  SetTimer(watch.box, kTimer, wait > 0 && wait < kLookMs ? wait : kLookMs,
           NULL);
}

// The window a click at x, y would reach is the box or part of it.
bool BoxAt(int x, int y, void* part) {
  POINT point = {x, y};
  HWND there = WindowFromPoint(point);
  return there == (HWND)part || there == g_watch->box;
}

// Whether some of part (a child of the box) is in view where it lies on
// the screen, minHeight of its rows at least. WindowFromPoint leaves out what
// is under another window above the box, and the box itself while it is hidden,
// minimised or cloaked by the desktop window manager (on another virtual
// desktop); a window that takes no input (an overlay made transparent to
// clicks) counts as none.
bool InView(HWND part, int minHeight) {
  RECT area;
  GetWindowRect(part, &area);
  SightRect screen = {GetSystemMetrics(SM_XVIRTUALSCREEN),
                      GetSystemMetrics(SM_YVIRTUALSCREEN),
                      GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  return PartInView(area.left, area.top, area.right, area.bottom, minHeight,
                    g_watch->seed, screen, BoxAt, part);
}

// Whether the person at the screen can see the box and answer it now: the
// box's seen decision over what Windows tells of it.
bool IsSeen() {
  const BoxWatch& watch = *g_watch;
  HWND box = watch.box;
  HWND text = GetDlgItem(box, kTextId);
  WindowsSightFacts facts = {watch.painted,
                             GetForegroundWindow() == box,
                             watch.displayOff,
                             watch.ok != NULL,
                             false,
                             false};
  if (facts.hasOk) {
    // A line of the box's font is 8 of its dialog units high, OK 14.
    RECT ok;
    GetWindowRect(watch.ok, &ok);
    int okHeight = ok.bottom - ok.top;
    facts.textInView = InView(text != NULL ? text : box, okHeight * 8 / 14);
    facts.okInView = InView(watch.ok, okHeight / 2);
  }
  return WindowsSeen(facts);
}

// The box arms from when it is seen, anew each time. A loop of the
// system's own (the window menu over the box, a move) is left to finish as
// the box stood when it began.
void Track() {
  BoxWatch& watch = *g_watch;
  if (watch.inSystemLoop) return;
  bool seen = IsSeen();
  if (seen != watch.gate.IsSeen()) {
    watch.gate.Seen(seen, GetTickCount());
    // Releases may go to other windows meanwhile.
    if (!seen) ZeroMemory(watch.held, sizeof watch.held);
    ShowArming();
  }
}

LRESULT CALLBACK ButtonProcedure(HWND, UINT, WPARAM, LPARAM);

MessageOrigin OriginOfSent() {
  return InSendMessageEx(NULL) != ISMEX_NOSEND ? kSentByAnotherThread
                                               : kOwnThread;
}

// Turns the display's power state into displayOff as Windows reports it:
// at once when asked, then at each change. Windows 8 on reports the
// console's display, Windows 7 the monitor; XP neither.
void AskForDisplayPower(HWND box) {
  typedef HANDLE(WINAPI * Register)(HANDLE, LPCGUID, DWORD);
  static const GUID kDisplayStates[] = {
      // GUID_CONSOLE_DISPLAY_STATE, GUID_MONITOR_POWER_ON
      {0x6fe69556,
       0x704a,
       0x47a0,
       {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}},
      {0x02731015,
       0x4510,
       0x4526,
       {0x99, 0xe6, 0xe5, 0xa1, 0x7e, 0xbd, 0x1a, 0xea}}};
  Register power = reinterpret_cast<Register>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"),
                     "RegisterPowerSettingNotification")));
  for (int i = 0; power != NULL && i < 2; ++i)
    power(box, &kDisplayStates[i], 0);
}

LRESULT CALLBACK BoxProcedure(HWND window, UINT message, WPARAM wParam,
                              LPARAM lParam) {
  BoxWatch& watch = *g_watch;
  if (Settle(message, wParam, OriginOfSent(), kAnyones)) {
    return 0;
  }
  if (message == WM_TIMER && wParam == kTimer) {
    Track();
    ShowArming();
    return 0;
  }
  if (message == WM_POWERBROADCAST && wParam == PBT_POWERSETTINGCHANGE) {
    // NOLINTBEGIN(performance-no-int-to-ptr): the setting's address
    watch.displayOff =
        reinterpret_cast<POWERBROADCAST_SETTING*>(lParam)->Data[0] == 0;
    // NOLINTEND(performance-no-int-to-ptr)
  }
  if (message == WM_ENTERMENULOOP) {
    watch.inSystemLoop = true;
    watch.menu.Opened();
  }
  if (message == WM_EXITMENULOOP) {
    watch.inSystemLoop = false;
    watch.nextClose = watch.menu.Closed();
  }
  if (message == WM_ENTERSIZEMOVE || message == WM_EXITSIZEMOVE) {
    watch.inSystemLoop = message == WM_ENTERSIZEMOVE;
  }
  LRESULT result =
      CallWindowProcW(watch.boxProcedure, window, message, wParam, lParam);
  if (message == WM_INITDIALOG) {
    watch.ok = GetDlgItem(window, IDOK);
    if (watch.ok != NULL) {
      // NOLINTNEXTLINE(performance-no-int-to-ptr): the procedure it had
      watch.okProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
          watch.ok, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ButtonProcedure)));
    }
    AskForDisplayPower(window);
    ShowArming();
  }
  // Whether it is seen changes as it is shown, drawn, activated, minimised
  // or restored; hidden or minimised, it is drawn anew when it comes back.
  if (message == WM_PAINT) watch.painted = true;
  if ((message == WM_SHOWWINDOW && wParam == FALSE) ||
      (message == WM_SIZE && wParam == SIZE_MINIMIZED)) {
    watch.painted = false;
  }
  if (message == WM_PAINT || message == WM_ACTIVATE ||
      message == WM_WINDOWPOSCHANGED) {
    Track();
  }
  return result;
}

// OK's own procedure: an accessibility tool presses it with a BM_CLICK sent
// from its own thread, which counts once the box has armed.
LRESULT CALLBACK ButtonProcedure(HWND window, UINT message, WPARAM wParam,
                                 LPARAM lParam) {
  BoxWatch& watch = *g_watch;
  bool accessibility =
      message == BM_CLICK && InSendMessageEx(NULL) == ISMEX_SEND;
  if (accessibility) {
    if (watch.gate.Press(GetTickCount(), kAssistivePress, kFromPerson, false) !=
        kTakeAsAnswer) {
      return 0;
    }
    watch.accessibilityPress = true;
  }
  // The press is carried out through messages OK sends itself.
  LRESULT result =
      CallWindowProcW(watch.okProcedure, window, message, wParam, lParam);
  if (accessibility) watch.accessibilityPress = false;
  // What another program makes of OK's state goes back to the box's.
  if (message == WM_ENABLE && (wParam != FALSE) != watch.okEnabled) {
    EnableWindow(window, watch.okEnabled);
  }
  return result;
}

// The key or button a press message is about; with up, the one a release
// is about.
int KeyOf(const MSG& message, bool up) {
  UINT kind = message.message;
  if (kind >= WM_KEYDOWN && kind <= WM_SYSKEYUP && kind != WM_CHAR &&
      kind != WM_DEADCHAR) {
    bool release = kind == WM_KEYUP || kind == WM_SYSKEYUP;
    WPARAM key = message.wParam;
    return release != up || key == VK_SHIFT || key == VK_CONTROL ||
                   key == VK_MENU
               ? 0  // modifiers only modify
               : static_cast<int>(key);
  }
  // Client and title-bar mouse messages, down, up and double click, in
  // the same order for each button.
  UINT first = kind >= WM_NCMOUSEMOVE && kind <= WM_NCMBUTTONDBLCLK
                   ? WM_NCLBUTTONDOWN
                   : WM_LBUTTONDOWN;
  UINT step = kind - first;
  if (step > WM_MBUTTONDBLCLK - WM_LBUTTONDOWN || (step % 3 == 1) != up) {
    return 0;
  }
  static const int kButtons[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  return kButtons[step / 3];
}

// Every message the thread takes from its queue, before it is handled.
LRESULT CALLBACK OnQueuedMessage(int code, WPARAM removed, LPARAM data) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the message's address
  MSG* message = reinterpret_cast<MSG*>(data);
  BoxWatch& watch = *g_watch;
  if (code == HC_ACTION && removed == PM_REMOVE && watch.box != NULL) {
    UINT kind = message->message;
    NextClose next = watch.nextClose;
    watch.nextClose = kAnyones;
    if (!watch.characterDue || (kind != WM_CHAR && kind != WM_SYSCHAR)) {
      watch.gate.EndLicence();
    }
    watch.characterDue = false;
    int key = KeyOf(*message, false);
    int released = KeyOf(*message, true);
    if (key != 0) {
      // Real input changes the thread's key state as it is taken; a key or
      // click another program posted does not, and is no one's press. Nor
      // is a second down with no release between (bit 30 marks a key's
      // auto-repeat; a posted one may not).
      BYTE bit = static_cast<BYTE>(1 << (key & 7));
      bool held = (watch.held[key >> 3] & bit) != 0 ||
                  (kind >= WM_KEYDOWN && kind <= WM_SYSKEYDOWN &&
                   (message->lParam & 0x40000000) != 0);
      if (!IsDown(key)) {
        message->message = WM_NULL;
      } else {
        watch.held[key >> 3] |= bit;
        if (!watch.inSystemLoop) {
          Track();  // as the box stands at the press
          PressKind press =
              key == VK_LBUTTON || key == VK_RBUTTON || key == VK_MBUTTON
                  ? kClick
                  : kKeyPress;
          bool taken = watch.gate.Press(message->time, press, kFromPerson,
                                        held) == kTakeAsAnswer;
          // Dropped, the press never reaches the box, so neither does what
          // it would have done.
          if (!taken) message->message = WM_NULL;
          watch.characterDue = taken;
          watch.pressHeld = taken ? key : 0;
          if (taken && key == VK_F4 && IsDown(VK_MENU))
            watch.nextClose = kUsers;
          ShowArming();
        }
      }
    } else if (released != 0 && !IsDown(released)) {
      watch.held[released >> 3] &= static_cast<BYTE>(~(1 << (released & 7)));
      // Another key let go meanwhile leaves the press's own release to come.
      if (released == watch.pressHeld) {
        watch.gate.ResumeLicence();
        watch.pressHeld = 0;
      }
    } else if (kind == WM_QUIT) {
      watch.closedFromOutside = true;  // the box's loop ends by itself
    } else if (Settle(kind, message->wParam, kQueued, next)) {
      message->message = WM_NULL;
    }
  }
  return CallNextHookEx(NULL, code, removed, data);
}

// What a key, character or mouse message means to the window menu, which
// tracks the mouse with client messages only.
MenuInput MenuInputOf(const MSG& message) {
  UINT kind = message.message;
  WPARAM key = message.wParam;
  if (kind == WM_CHAR || kind == WM_SYSCHAR) return kMenuCharacter;
  if (kind == WM_KEYDOWN || kind == WM_SYSKEYDOWN) {
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU)
      return kMenuOtherInput;
    return key == VK_RETURN ? kMenuEnter : kMenuKey;
  }
  // Down, up and double click, in the same order for each button.
  if (kind >= WM_LBUTTONDOWN && kind <= WM_MBUTTONDBLCLK)
    return (kind - WM_LBUTTONDOWN) % 3 == 1 ? kMenuButtonUp : kMenuButton;
  bool input = (kind >= WM_KEYFIRST && kind <= WM_KEYLAST) ||
               (kind >= WM_MOUSEFIRST && kind <= WM_MOUSELAST);
  return input ? kMenuOtherInput : kMenuNoInput;
}

// Every message the window menu's own loop is about to act on: it acts on
// one before the thread takes it from its queue, before the thread's key
// state says whether it is real. The thread's queue gives what was posted
// before input from a device, so the message is posted when the posted
// part of the queue holds one of its kind.
LRESULT CALLBACK OnMenuMessage(int code, WPARAM wParam, LPARAM data) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the message's address
  const MSG* message = reinterpret_cast<MSG*>(data);
  BoxWatch& watch = *g_watch;
  if (code == MSGF_MENU) {
    MSG posted;
    bool isPosted =
        PeekMessageW(&posted, NULL, message->message, message->message,
                     PM_NOREMOVE | PM_QS_POSTMESSAGE) != FALSE;
    if (!watch.menu.Allow(MenuInputOf(*message), isPosted,
                          static_cast<long>(message->lParam), message->time,
                          &watch.gate)) {
      return TRUE;  // the menu drops it
    }
  }
  return CallNextHookEx(NULL, code, wParam, data);
}

// The box's window as it is made: taken over before it handles anything.
LRESULT CALLBACK OnWindowEvent(int code, WPARAM window, LPARAM data) {
  BoxWatch& watch = *g_watch;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the window's handle
  HWND made = reinterpret_cast<HWND>(window);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the window's creation data
  const CBT_CREATEWNDW* creation = reinterpret_cast<CBT_CREATEWNDW*>(data);
  // The box is a dialog made from a template, of the dialog class.
  if (code == HCBT_CREATEWND && watch.box == NULL &&
      creation->lpcs->lpszClass == WC_DIALOG) {
    watch.box = made;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the procedure it had
    watch.boxProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        made, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BoxProcedure)));
  }
  return CallNextHookEx(NULL, code, window, data);
}

}  // namespace

bool PlatformMessageBox(const WideChar* text, const WideChar* caption) {
  BoxWatch watch = BoxWatch();  // all zero, null or false but the gate
  watch.okEnabled = true;
  // Known to no other program: when the box began, and where in memory.
  watch.seed = GetTickCount() ^
               static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(&watch));
  g_watch = &watch;
  DWORD thread = GetCurrentThreadId();
  HHOOK hooks[] = {
      SetWindowsHookExW(WH_GETMESSAGE, OnQueuedMessage, NULL, thread),
      SetWindowsHookExW(WH_CBT, OnWindowEvent, NULL, thread),
      SetWindowsHookExW(WH_MSGFILTER, OnMenuMessage, NULL, thread)};
  // A button's id means the box was closed; 0 means no box was shown.
  int answer = MessageBoxW(NULL, text, caption, MB_OK);
  for (unsigned i = 0; i < sizeof hooks / sizeof hooks[0]; ++i) {
    if (hooks[i] != NULL) UnhookWindowsHookEx(hooks[i]);
  }
  g_watch = NULL;
  // The box's loop puts a WM_QUIT it met back for the caller to see.
  MSG quit;
  if (PeekMessageW(&quit, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    watch.closedFromOutside = true;
  }
  return answer > 0 && !watch.closedFromOutside;
}
