// Test-only: acts on the box titled Pellory the way another program would,
// through messages rather than the user's input. Usage: closer ACTION...
// Actions run in order, 0.3 s apart:
//   close, syscommand      post WM_CLOSE, or WM_SYSCOMMAND with SC_CLOSE
//   quit                   post WM_QUIT to the box's thread
//   send-close, send-syscommand   the same closes, sent
//   notify-close, callback-close  WM_CLOSE by SendNotifyMessage, or by
//                          SendMessageCallback
//   HOW-ID                 WM_COMMAND with a button's id to the box: HOW is
//                          post, send, notify or callback; ID is ok,
//                          cancel, abort, retry, ignore, yes, no, close,
//                          help, tryagain or continue
//   post-click             post BM_CLICK to OK
//   post-enter             post a press and release of Enter to OK
//   post-mouse             post a left click to OK
//   send-down-post-up      send OK a left button down, post it the up
//   post-alt-f4            post Alt+F4's key messages to the box
//   menu-keymenu, menu-syschar, menu-popup   open the box's window menu
//                          (a posted SC_KEYMENU, Alt+Space's WM_SYSCHAR, or
//                          WM_POPUPSYSTEMMENU), post 'c' to choose Close,
//                          and cancel the menu if it is still open
//   post-char-c, post-key-c   post 'c' (Close's mnemonic in the window
//                          menu), or C's key down and up, to the box
//   invoke                 send BM_CLICK to OK, as UI Automation's Invoke
//   invoke-at-once         the same, the moment the box is on screen
//   watch-arming           from the moment the box is on screen: OK is
//                          unavailable first, then available (exit 0), or
//                          not (exit 5)
//   enable-ok-at-once      make OK available the moment the box is on
//                          screen: exit 6 when it still is 0.2 s later
//   disable-ok             make OK unavailable: exit 7 when it still is
//                          0.3 s later
//   wait-armed             wait until OK is available: exit 0, or 5 when
//                          it is not within 120 s
//   minimize-restore       minimise the box, restore and activate it
//   switch-away            activate a window of its own for a second, then
//                          the box again
//   cover-screen, cover-text, cover-ok   cover the whole screen, the box's
//                          text or its OK with a topmost window that takes
//                          no activation, titled Cover, for 2.5 s
//   cover-click-through    the same over the screen, transparent to clicks
//   cover-holes            the same over the screen, but for holes of 3 by 3
//                          pixels where an earlier build sampled the text
//                          and OK (two rows of four over each)
//   move-off               move the box up until only 3 pixel rows of its
//                          text are on the screen, with OK, for 2.5 s, then
//                          back
//   cover-from-above       show a plain window over the screen without
//                          activating it, and send the box to the bottom
//   cover-saver            as a screen saver does: a topmost window over
//                          the screen that takes the foreground
//   display-off, display-on   tell the box, as Windows does, that the
//                          display was powered off (exit 8 when OK is
//                          still available 0.3 s later) or on again
// After minimize-restore, switch-away and the covers: exit 8 when OK is
// available at the end of the cover (unavailable after click-through), 9
// when it is available 0.3 s after the box is back in view.
// Exits 0 once done (invoke-at-once: and the box still up, else 4), 1 when
// no such box is found within 30 s, 10 + N when the box was gone after the
// Nth action (from 0) and more were to follow.
#define UNICODE
#define WIN32_LEAN_AND_MEAN
#include <wchar.h>
#include <windows.h>

namespace {

// Undocumented: what the shell sends for a right click on a taskbar button.
const UINT kPopupSystemMenu = 0x0313;

bool Is(const wchar_t* action, const wchar_t* name) {
  return wcscmp(action, name) == 0;
}

BOOL Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000,
                      &result);
  return TRUE;  // a close that ends the box may end it before the answer
}

BOOL PostKey(HWND window, UINT down, UINT up, WPARAM key, LPARAM flags) {
  return PostMessageW(window, down, key, flags | 1) &&
         PostMessageW(window, up, key, flags | 0xC0000001);
}

void CALLBACK Answered(HWND, UINT, ULONG_PTR, LRESULT) {}

// WM_COMMAND with a button's id, sent the way how names.
BOOL Command(HWND box, const wchar_t* how, UINT message, WPARAM id) {
  if (Is(how, L"post")) return PostMessageW(box, message, id, 0);
  if (Is(how, L"send")) return Send(box, message, id, 0);
  if (Is(how, L"notify")) return SendNotifyMessageW(box, message, id, 0);
  if (Is(how, L"callback")) {
    return SendMessageCallbackW(box, message, id, 0, Answered, 0);
  }
  return FALSE;
}

// The button id an action's name ends in, after its dash; 0 for none.
WPARAM IdOf(const wchar_t* action, const wchar_t** how) {
  static const wchar_t* const kIds[] = {
      L"ok", L"cancel", L"abort", L"retry",    L"ignore",  L"yes",
      L"no", L"close",  L"help",  L"tryagain", L"continue"};
  static wchar_t head[16];
  const wchar_t* dash = wcschr(action, L'-');
  if (dash == NULL || dash - action >= 16) return 0;
  wcsncpy(head, action, dash - action);
  head[dash - action] = 0;
  *how = head;
  for (WPARAM i = 0; i < sizeof kIds / sizeof kIds[0]; ++i) {
    if (Is(dash + 1, kIds[i])) return i + 1;  // IDOK is 1, IDCONTINUE 11
  }
  return 0;
}

// Keeps a window of this thread on screen for milliseconds, answering its
// messages.
void Hold(DWORD milliseconds) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < milliseconds) {
    MSG message;
    while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&message);
    }
    Sleep(10);
  }
}

HWND MakeWindow(DWORD extendedStyle, const RECT& area) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(NULL);
  windowClass.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
  windowClass.lpszClassName = L"PelloryTestCover";
  RegisterClassW(&windowClass);
  return CreateWindowExW(extendedStyle, L"PelloryTestCover", L"Cover", WS_POPUP,
                         area.left, area.top, area.right - area.left,
                         area.bottom - area.top, NULL, NULL,
                         GetModuleHandleW(NULL), NULL);
}

// Whether OK is unavailable 0.3 s after the box is back in view, as a box
// that arms anew has it: 0 when it is, else 9.
int ArmsAnew(HWND ok) {
  Sleep(300);
  return IsWindowEnabled(ok) ? 9 : 0;
}

// Cuts a hole of 3 by 3 pixels into region at each point an earlier build
// sampled over part (screen coordinates; the region's are cover's).
void CutHoles(HRGN region, HWND part, const RECT& cover) {
  RECT area;
  GetWindowRect(part, &area);
  for (int i = 1; i < 16; i += 2) {
    int x = area.left + (area.right - area.left) * (i % 8) / 8 - cover.left;
    int y =
        area.top + (area.bottom - area.top) * (i / 8 * 2 + 1) / 4 - cover.top;
    HRGN hole = CreateRectRgn(x - 1, y - 1, x + 2, y + 2);
    CombineRgn(region, region, hole, RGN_DIFF);
    DeleteObject(hole);
  }
}

// Covers area (screen coordinates) for 2.5 s with a window that takes no
// activation; or, transparent to clicks; or from above a box sent under it.
int Cover(HWND box, HWND ok, RECT area, const wchar_t* kind) {
  DWORD style = WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  if (Is(kind, L"click-through")) style |= WS_EX_LAYERED | WS_EX_TRANSPARENT;
  if (Is(kind, L"from-above")) style = WS_EX_NOACTIVATE;
  if (Is(kind, L"saver")) style = WS_EX_TOPMOST;
  HWND cover = MakeWindow(style, area);
  if (cover == NULL) return 1;
  if (style & WS_EX_LAYERED)
    SetLayeredWindowAttributes(cover, 0, 128, LWA_ALPHA);
  if (Is(kind, L"holes")) {
    HRGN region =
        CreateRectRgn(0, 0, area.right - area.left, area.bottom - area.top);
    CutHoles(region, GetDlgItem(box, 0xFFFF), area);
    CutHoles(region, ok, area);
    SetWindowRgn(cover, region, FALSE);  // the window owns it now
  }
  ShowWindow(cover, Is(kind, L"saver") ? SW_SHOW : SW_SHOWNOACTIVATE);
  if (Is(kind, L"saver")) SetForegroundWindow(cover);
  if (Is(kind, L"from-above")) {
    SetWindowPos(box, HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  Hold(2500);
  bool available = IsWindowEnabled(ok) != FALSE;
  DestroyWindow(cover);
  if (Is(kind, L"saver")) SetForegroundWindow(box);
  if (Is(kind, L"click-through")) return available ? 0 : 8;
  return available ? 8 : ArmsAnew(ok);
}

// Sends box what Windows sends when the display's power changes: the
// setting it reports, written into the box's own memory, where the message
// points.
BOOL TellDisplayPower(HWND box, DWORD on) {
  struct {
    GUID setting;
    DWORD length;
    DWORD data;
  } change = {{0x6fe69556,
               0x704a,
               0x47a0,
               {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}},
              sizeof(DWORD),
              on};
  DWORD process = 0;
  GetWindowThreadProcessId(box, &process);
  HANDLE target =
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, process);
  if (target == NULL) return FALSE;
  void* there =
      VirtualAllocEx(target, NULL, sizeof change, MEM_COMMIT, PAGE_READWRITE);
  BOOL done = there != NULL &&
              WriteProcessMemory(target, there, &change, sizeof change, NULL) &&
              Send(box, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE,
                   reinterpret_cast<LPARAM>(there));
  CloseHandle(target);
  return done;
}

// Does action to box; returns the closer's exit code for it, or -1 to go on.
int Act(HWND box, const wchar_t* action) {
  HWND ok = GetDlgItem(box, IDOK);
  const wchar_t* how = NULL;
  WPARAM id = IdOf(action, &how);
  RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN),
                 GetSystemMetrics(SM_CYSCREEN)};
  BOOL done = FALSE;
  if (Is(action, L"close")) {
    done = PostMessageW(box, WM_CLOSE, 0, 0);
  } else if (Is(action, L"syscommand")) {
    done = PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else if (Is(action, L"quit")) {
    done =
        PostThreadMessageW(GetWindowThreadProcessId(box, NULL), WM_QUIT, 0, 0);
  } else if (Is(action, L"send-close")) {
    done = Send(box, WM_CLOSE, 0, 0);
  } else if (Is(action, L"send-syscommand")) {
    done = Send(box, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else if (Is(action, L"notify-close") || Is(action, L"callback-close")) {
    done = Command(box, how, WM_CLOSE, 0);
  } else if (Is(action, L"post-click")) {
    done = PostMessageW(ok, BM_CLICK, 0, 0);
  } else if (Is(action, L"post-enter")) {
    done = PostKey(ok, WM_KEYDOWN, WM_KEYUP, VK_RETURN, 0);
  } else if (Is(action, L"post-mouse")) {
    done = PostMessageW(ok, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)) &&
           PostMessageW(ok, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  } else if (Is(action, L"send-down-post-up")) {
    done = Send(ok, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)) &&
           PostMessageW(ok, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  } else if (Is(action, L"post-alt-f4")) {
    done = PostKey(box, WM_SYSKEYDOWN, WM_SYSKEYUP, VK_F4, 1 << 29);
  } else if (wcsncmp(action, L"menu-", 5) == 0) {
    if (Is(action, L"menu-keymenu")) {
      done = PostMessageW(box, WM_SYSCOMMAND, SC_KEYMENU, ' ');
    } else if (Is(action, L"menu-syschar")) {
      done = PostMessageW(box, WM_SYSCHAR, ' ', 1 << 29);
    } else {
      RECT place;
      GetWindowRect(box, &place);
      done = PostMessageW(box, kPopupSystemMenu, 0,
                          MAKELPARAM(place.left + 10, place.top + 10));
    }
    Sleep(300);
    done = done && PostMessageW(box, WM_CHAR, 'c', 1);
    Sleep(300);
    // What the system sends a window whose menu must end.
    if (IsWindow(box)) Send(box, WM_CANCELMODE, 0, 0);
  } else if (Is(action, L"post-char-c")) {
    done = PostMessageW(box, WM_CHAR, 'c', 0x2E0001);
  } else if (Is(action, L"post-key-c")) {
    done = PostKey(box, WM_KEYDOWN, WM_KEYUP, 'C', 0x2E0000);
  } else if (Is(action, L"invoke")) {
    done = Send(ok, BM_CLICK, 0, 0);
  } else if (Is(action, L"invoke-at-once")) {
    Send(ok, BM_CLICK, 0, 0);
    Sleep(300);
    return IsWindow(box) ? 0 : 4;
  } else if (Is(action, L"watch-arming")) {
    bool seenUnavailable = false;
    for (int i = 0; i < 500 && IsWindow(box); ++i) {
      bool available = IsWindowEnabled(ok) != FALSE;
      if (!available) seenUnavailable = true;
      if (available && seenUnavailable) return 0;
      Sleep(10);
    }
    return 5;
  } else if (Is(action, L"enable-ok-at-once")) {
    EnableWindow(ok, TRUE);
    Sleep(200);
    return IsWindowEnabled(ok) ? 6 : 0;
  } else if (Is(action, L"disable-ok")) {
    EnableWindow(ok, FALSE);
    Sleep(300);
    return IsWindowEnabled(ok) ? 0 : 7;
  } else if (Is(action, L"wait-armed")) {
    for (int i = 0; i < 1200 && !IsWindowEnabled(ok); ++i) Sleep(100);
    return IsWindowEnabled(ok) ? 0 : 5;
  } else if (Is(action, L"minimize-restore")) {
    ShowWindow(box, SW_MINIMIZE);
    Sleep(500);
    ShowWindow(box, SW_RESTORE);
    return SetForegroundWindow(box) ? ArmsAnew(ok) : 1;
  } else if (Is(action, L"switch-away")) {
    RECT corner = {0, 0, 50, 50};
    HWND other = MakeWindow(0, corner);
    ShowWindow(other, SW_SHOW);
    SetForegroundWindow(other);
    Hold(1000);
    DestroyWindow(other);
    return SetForegroundWindow(box) ? ArmsAnew(ok) : 1;
  } else if (Is(action, L"display-off")) {
    if (!TellDisplayPower(box, 0)) return 1;
    Sleep(300);
    return IsWindowEnabled(ok) ? 8 : 0;
  } else if (Is(action, L"display-on")) {
    return TellDisplayPower(box, 1) ? ArmsAnew(ok) : 1;
  } else if (Is(action, L"move-off")) {
    RECT place, text;
    GetWindowRect(box, &place);
    GetWindowRect(GetDlgItem(box, 0xFFFF), &text);
    UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    SetWindowPos(box, NULL, place.left, place.top - text.bottom + 3, 0, 0,
                 flags);
    Sleep(2500);
    bool available = IsWindowEnabled(ok) != FALSE;
    SetWindowPos(box, NULL, place.left, place.top, 0, 0, flags);
    return available ? 8 : ArmsAnew(ok);
  } else if (wcsncmp(action, L"cover-", 6) == 0) {
    RECT area = screen;
    if (Is(action, L"cover-text")) {
      GetWindowRect(GetDlgItem(box, 0xFFFF), &area);
    } else if (Is(action, L"cover-ok")) {
      GetWindowRect(ok, &area);
    }
    const wchar_t* kind = action + 6;
    if (Is(kind, L"text") || Is(kind, L"ok")) kind = L"screen";
    return Cover(box, ok, area, kind);
  } else if (id != 0) {
    done = Command(box, how, WM_COMMAND, id);
  }
  return done ? -1 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  HWND box = NULL;
  for (int i = 0; i < 3000 && (box == NULL || !IsWindowVisible(box)); ++i) {
    box = FindWindowW(NULL, L"Pellory");
    if (box == NULL || !IsWindowVisible(box)) Sleep(10);
  }
  if (box == NULL) return 1;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) {
      Sleep(300);
      if (!IsWindow(box)) return 10 + i - 2;
    }
    int exitCode = Act(box, argv[i]);
    if (exitCode >= 0) return exitCode;
  }
  return 0;
}
