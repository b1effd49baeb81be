// The message box on desktop Windows: the platform's own MessageBoxW, with
// hooks on this thread alone that keep input nobody aimed at the box from
// answering it, and tell the user's close from another program's.
//
// Another program closes a window by posting to it: taskkill without /f,
// and installers and script hosts ending what runs, post WM_CLOSE; others
// post WM_SYSCOMMAND with SC_CLOSE, or WM_QUIT to the thread. The close
// button reaches the box as messages the system sends, which never pass
// through the thread's queue. Alt+F4 and the window menu's Close do post
// SC_CLOSE, but right after the user's key or the menu closing, which the
// hooks see first. Any other close the queue delivers came from outside.
#define UNICODE
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "Arming.h"
#include "Platform.h"

namespace {

// What the hooks learn while the box is up. The program's own entry point
// runs no static constructors, so this lives on the stack of the call that
// shows the box.
struct Watch {
  Arming arming;
  bool closedFromOutside;
  // Set from the user's Alt+F4, or the window menu closing, until the
  // SC_CLOSE that each posts arrives.
  bool closeAskedByUser;
};
Watch* g_watch;

// A key going down or a button pressed: what the arming rule judges. The
// releases that follow are harmless alone, since a button clicks only on
// the release of a press it took; modifier keys only modify.
bool IsPress(const MSG& message) {
  switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      return message.wParam != VK_SHIFT && message.wParam != VK_CONTROL &&
             message.wParam != VK_MENU;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

bool IsClose(const MSG& message) {
  if (message.message == WM_CLOSE || message.message == WM_QUIT) return true;
  return message.message == WM_SYSCOMMAND &&
         (message.wParam & 0xFFF0) == SC_CLOSE && !g_watch->closeAskedByUser;
}

// Every message the box's loop takes from the queue.
LRESULT CALLBACK OnQueuedMessage(int code, WPARAM removed, LPARAM data) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the message's address
  MSG* message = reinterpret_cast<MSG*>(data);
  if (code == HC_ACTION && removed == PM_REMOVE) {
    if (IsPress(*message)) {
      // Dropped, the press never reaches the box, so neither does the
      // release that would complete it. Bit 30 marks a key's auto-repeat.
      bool isKey = message->message == WM_KEYDOWN ||
                   message->message == WM_SYSKEYDOWN;
      bool repeat = isKey && (message->lParam & 0x40000000) != 0;
      bool taken = g_watch->arming.Press(message->time, repeat);
      if (isKey) g_watch->closeAskedByUser = taken && message->wParam == VK_F4;
      if (!taken) message->message = WM_NULL;
    } else if (IsClose(*message)) {
      g_watch->closedFromOutside = true;
    }
    if (message->message == WM_SYSCOMMAND) g_watch->closeAskedByUser = false;
  }
  return CallNextHookEx(NULL, code, removed, data);
}

// Messages sent to the box: the window menu closing, after the user chose
// from it.
LRESULT CALLBACK OnSentMessage(int code, WPARAM sender, LPARAM data) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the message's address
  const CWPSTRUCT* message = reinterpret_cast<const CWPSTRUCT*>(data);
  if (code == HC_ACTION && message->message == WM_EXITMENULOOP) {
    g_watch->closeAskedByUser = true;
  }
  return CallNextHookEx(NULL, code, sender, data);
}

// The box becoming the active window, first or again: it arms anew.
LRESULT CALLBACK OnWindowEvent(int code, WPARAM window, LPARAM data) {
  if (code == HCBT_ACTIVATE) {
    g_watch->arming.Hidden();
    g_watch->arming.Shown(GetTickCount());
  }
  return CallNextHookEx(NULL, code, window, data);
}

}  // namespace

bool PlatformMessageBox(const WideChar* text, const WideChar* caption) {
  Watch watch;
  watch.closedFromOutside = false;
  watch.closeAskedByUser = false;
  g_watch = &watch;
  DWORD thread = GetCurrentThreadId();
  HHOOK hooks[] = {
      SetWindowsHookExW(WH_GETMESSAGE, OnQueuedMessage, NULL, thread),
      SetWindowsHookExW(WH_CALLWNDPROC, OnSentMessage, NULL, thread),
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
