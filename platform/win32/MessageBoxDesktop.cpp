// The message box on desktop Windows: the platform's own MessageBoxW, whose
// window this thread takes over the moment it is made, so that every way
// the box can end is judged in one place (Judge, below), at the moment it
// would end it:
//
//  - the user's own answer to an armed box (a key or click of theirs,
//    Alt+F4, the close button, the window menu's Close) ends it, and the
//    run acknowledges it;
//  - another program's close (taskkill without /f, a WM_CLOSE or SC_CLOSE
//    sent or posted, WM_QUIT) ends it, and the run acknowledges nothing;
//  - another program's answer (an IDOK or IDCANCEL sent or posted, keys or
//    clicks posted to the box) is refused, and the box stays up;
//  - an accessibility tool's press of OK (a BM_CLICK sent to it, as UI
//    Automation's Invoke does) counts once the box has armed.
//
// Who asked is read from what Windows records of each message: whether it
// came through the thread's queue (posted), was sent by another thread, or
// was sent by this thread's own handling of the input before it; whether a
// key or button is down in the thread's key state, which only real input
// changes; the repeat bit of a key. Input is judged by the arming rule as it
// is taken from the queue: a press dropped there never reaches the box, so
// nothing the box does in answer to it can follow.
#define UNICODE
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "Arming.h"
#include "Platform.h"

namespace {

const UINT_PTR kArmingTimer = 0x5045;

// What the box's thread knows while the box is up. The program's own entry
// point runs no static constructors, so this lives on the stack of the call
// that shows the box.
struct Watch {
  Arming arming;
  HWND box;
  HWND ok;
  WNDPROC boxProcedure;
  WNDPROC okProcedure;
  // The last press taken from the queue was taken as an answer: what the
  // box's own handling of it does next is the user's.
  bool answering;
  // The window menu has just closed (at that tick): the SC_CLOSE its Close
  // posts is the next message in the queue.
  bool menuClosed;
  DWORD menuClosedAt;
  bool inMenu;
  // An accessibility tool's press of OK, accepted, is being carried out.
  bool accessibilityPress;
  bool painted;
  bool okEnabled;
  bool closedFromOutside;
};
Watch* g_watch;

enum Origin { kQueued, kSentByAnotherThread, kOwnThread };
enum Verdict { kLetThrough, kRefuse, kEndAsAnswer, kEndFromOutside };

bool IsDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// Whether a close or answer came from the user, another program, or
// neither; the one place that decides how the box may end.
Verdict Judge(UINT message, Origin origin) {
  const Watch& watch = *g_watch;
  if (message == WM_QUIT) return kEndFromOutside;
  bool ownInput = origin == kOwnThread && watch.answering;
  if (message == WM_CLOSE) {
    if (origin != kOwnThread) return kEndFromOutside;
    return ownInput ? kEndAsAnswer : kRefuse;
  }
  if (message == WM_SYSCOMMAND) {
    if (origin == kSentByAnotherThread) return kEndFromOutside;
    if (origin == kOwnThread) return ownInput ? kEndAsAnswer : kRefuse;
    // Alt+F4 and the window menu's Close post it: while F4 and Alt are
    // still down from the press the box took, or as the menu closes.
    bool altF4 = watch.answering && IsDown(VK_F4) && IsDown(VK_MENU);
    bool menu = watch.menuClosed && GetTickCount() - watch.menuClosedAt < 250;
    return altF4 || menu ? kEndAsAnswer : kEndFromOutside;
  }
  // WM_COMMAND with IDOK or IDCANCEL.
  if (origin == kQueued) return kRefuse;
  if (origin == kSentByAnotherThread) {
    return watch.accessibilityPress ? kLetThrough : kRefuse;
  }
  return ownInput ? kLetThrough : kRefuse;
}

bool Ends(UINT message, WPARAM wParam) {
  switch (message) {
    case WM_CLOSE:
    case WM_QUIT:
      return true;
    case WM_SYSCOMMAND:
      return (wParam & 0xFFF0) == SC_CLOSE;
    case WM_COMMAND:
      return LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL;
    default:
      return false;
  }
}

// Carries out a verdict on a close; true when the message is dealt with.
bool Carry(Verdict verdict) {
  if (verdict == kEndFromOutside) g_watch->closedFromOutside = true;
  if (verdict == kEndAsAnswer || verdict == kEndFromOutside) {
    // A window menu still being tracked would keep its own loop running.
    SendMessageW(g_watch->box, WM_CANCELMODE, 0, 0);
    EndDialog(g_watch->box, IDOK);
  }
  return verdict != kLetThrough;
}

// OK is unavailable while the box takes no answer, and comes back, with
// the focus and Enter, once it does.
void ShowArming() {
  Watch& watch = *g_watch;
  if (watch.ok == NULL) return;
  DWORD now = GetTickCount();
  bool armed = watch.answering || watch.arming.IsArmed(now);
  if (watch.okEnabled != armed) {
    watch.okEnabled = armed;
    EnableWindow(watch.ok, armed);
    if (armed) SendMessageW(watch.box, WM_NEXTDLGCTL, (WPARAM)watch.ok, TRUE);
  }
  long wait = watch.arming.UntilArmed(now);
  if (!armed && wait > 0) SetTimer(watch.box, kArmingTimer, wait, NULL);
}

// The box is usable while it is shown, not minimised, active and drawn:
// it arms from then, anew each time.
void Track() {
  Watch& watch = *g_watch;
  HWND box = watch.box;
  bool shown = IsWindowVisible(box) && !IsIconic(box);
  if (!shown) watch.painted = false;
  bool usable = shown && watch.painted && GetActiveWindow() == box;
  if (usable != watch.arming.IsShown()) {
    if (usable) {
      watch.arming.Shown(GetTickCount());
    } else {
      watch.arming.Hidden();
    }
    ShowArming();
  }
}

LRESULT CALLBACK ButtonProcedure(HWND, UINT, WPARAM, LPARAM);

Origin OriginOfSent() {
  return (InSendMessageEx(NULL) & ISMEX_SEND) != 0 ? kSentByAnotherThread
                                                   : kOwnThread;
}

LRESULT CALLBACK BoxProcedure(HWND window, UINT message, WPARAM wParam,
                              LPARAM lParam) {
  Watch& watch = *g_watch;
  if (Ends(message, wParam) && Carry(Judge(message, OriginOfSent()))) {
    return 0;
  }
  if (message == WM_TIMER && wParam == kArmingTimer) {
    KillTimer(window, kArmingTimer);
    ShowArming();
    return 0;
  }
  if (message == WM_ENTERMENULOOP) watch.inMenu = true;
  if (message == WM_EXITMENULOOP) {
    watch.inMenu = false;
    watch.menuClosed = true;
    watch.menuClosedAt = GetTickCount();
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
    ShowArming();
  }
  // Whether it is usable may change with any message it handles (shown,
  // drawn, activated, minimised, restored): it is checked after each.
  if (message == WM_PAINT) watch.painted = true;
  Track();
  return result;
}

// OK's own procedure: an accessibility tool presses it with a BM_CLICK sent
// from its own thread, which counts once the box has armed.
LRESULT CALLBACK ButtonProcedure(HWND window, UINT message, WPARAM wParam,
                                 LPARAM lParam) {
  Watch& watch = *g_watch;
  if (message != BM_CLICK || OriginOfSent() != kSentByAnotherThread) {
    return CallWindowProcW(watch.okProcedure, window, message, wParam, lParam);
  }
  if (!watch.arming.IsArmed(GetTickCount())) return 0;
  watch.accessibilityPress = true;
  LRESULT result =
      CallWindowProcW(watch.okProcedure, window, message, wParam, lParam);
  watch.accessibilityPress = false;
  return result;
}

// The key or button a press message is about.
int KeyOf(const MSG& message) {
  switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      return message.wParam == VK_SHIFT || message.wParam == VK_CONTROL ||
                     message.wParam == VK_MENU
                 ? 0  // modifiers only modify
                 : static_cast<int>(message.wParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      return VK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
      return VK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      return VK_MBUTTON;
    default:
      return 0;
  }
}

// Every message the thread takes from its queue, before it is handled.
LRESULT CALLBACK OnQueuedMessage(int code, WPARAM removed, LPARAM data) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the message's address
  MSG* message = reinterpret_cast<MSG*>(data);
  Watch& watch = *g_watch;
  if (code == HC_ACTION && removed == PM_REMOVE && watch.box != NULL) {
    int key = KeyOf(*message);
    if (key != 0) {
      // Real input changes the thread's key state as it is taken; a key or
      // click another program posted does not, and is no one's press.
      if (!IsDown(key)) {
        message->message = WM_NULL;
      } else if (!watch.inMenu) {
        // Bit 30 marks a key's auto-repeat. Dropped, the press never
        // reaches the box, so neither does what it would have done.
        bool repeat = message->message <= WM_SYSKEYDOWN &&
                      (message->lParam & 0x40000000) != 0;
        watch.answering = watch.arming.Press(message->time, repeat);
        if (!watch.answering) message->message = WM_NULL;
        ShowArming();
      }
    } else if (message->message == WM_QUIT) {
      watch.closedFromOutside = true;  // the box's loop ends by itself
    } else if (Ends(message->message, message->wParam) &&
               Carry(Judge(message->message, kQueued))) {
      message->message = WM_NULL;
    }
    // Only the message right after the menu closed can be its Close.
    watch.menuClosed = false;
  }
  return CallNextHookEx(NULL, code, removed, data);
}

// The box's window as it is made: taken over before it handles anything.
LRESULT CALLBACK OnWindowEvent(int code, WPARAM window, LPARAM data) {
  Watch& watch = *g_watch;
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
  Watch watch = Watch();  // every member zero, null or false but arming
  watch.okEnabled = true;
  g_watch = &watch;
  DWORD thread = GetCurrentThreadId();
  HHOOK hooks[] = {
      SetWindowsHookExW(WH_GETMESSAGE, OnQueuedMessage, NULL, thread),
      SetWindowsHookExW(WH_CBT, OnWindowEvent, NULL, thread)};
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
