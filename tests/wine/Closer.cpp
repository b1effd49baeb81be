// Test-only: acts on the box titled Pellory the way another program would,
// through messages rather than the user's input. Usage: closer ACTION
//   close, syscommand      post WM_CLOSE, or WM_SYSCOMMAND with SC_CLOSE
//   quit                   post WM_QUIT to the box's thread
//   send-close, send-syscommand   the same closes, sent
//   post-ok, post-cancel   post WM_COMMAND with IDOK or IDCANCEL to the box
//   send-ok                send WM_COMMAND with IDOK to the box
//   post-click             post BM_CLICK to OK
//   post-enter             post a press and release of Enter to OK
//   post-mouse             post a left click to OK
//   post-alt-f4            post Alt+F4's key messages to the box
//   invoke                 send BM_CLICK to OK, as UI Automation's Invoke
//   invoke-at-once         the same, the moment the box is on screen
//   watch-arming           from the moment the box is on screen: OK is
//                          unavailable first, then available (exit 0), or
//                          not (exit 5)
//   minimize-restore       minimise the box, restore and activate it
// Exits 0 once done (invoke-at-once: and the box still up, else 4), 1 when
// no such box is found within 30 s.
#define UNICODE
#define WIN32_LEAN_AND_MEAN
#include <wchar.h>
#include <windows.h>

namespace {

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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const wchar_t* action = argv[1];
  HWND box = NULL;
  for (int i = 0; i < 3000 && (box == NULL || !IsWindowVisible(box)); ++i) {
    box = FindWindowW(NULL, L"Pellory");
    if (box == NULL || !IsWindowVisible(box)) Sleep(10);
  }
  if (box == NULL) return 1;
  HWND ok = GetDlgItem(box, IDOK);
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
  } else if (Is(action, L"post-ok")) {
    done = PostMessageW(box, WM_COMMAND, IDOK, (LPARAM)ok);
  } else if (Is(action, L"post-cancel")) {
    done = PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
  } else if (Is(action, L"send-ok")) {
    done = Send(box, WM_COMMAND, IDOK, (LPARAM)ok);
  } else if (Is(action, L"post-click")) {
    done = PostMessageW(ok, BM_CLICK, 0, 0);
  } else if (Is(action, L"post-enter")) {
    done = PostKey(ok, WM_KEYDOWN, WM_KEYUP, VK_RETURN, 0);
  } else if (Is(action, L"post-mouse")) {
    done = PostMessageW(ok, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)) &&
           PostMessageW(ok, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  } else if (Is(action, L"post-alt-f4")) {
    done = PostKey(box, WM_SYSKEYDOWN, WM_SYSKEYUP, VK_F4, 1 << 29);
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
  } else if (Is(action, L"minimize-restore")) {
    ShowWindow(box, SW_MINIMIZE);
    Sleep(500);
    ShowWindow(box, SW_RESTORE);
    done = SetForegroundWindow(box);
  }
  return done ? 0 : 1;
}
