// Test-only: closes the box titled Pellory the way another program would,
// by posting to it rather than through the user's input. Usage:
//   closer close        WM_CLOSE to the box
//   closer syscommand   WM_SYSCOMMAND with SC_CLOSE to the box
//   closer quit         WM_QUIT to the box's thread
// Exits 0 once posted, 1 when no such box is found within 30 s.
#define UNICODE
#define WIN32_LEAN_AND_MEAN
#include <wchar.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  HWND box = NULL;
  for (int i = 0; i < 300 && box == NULL; ++i) {
    box = FindWindowW(NULL, L"Pellory");
    if (box == NULL) Sleep(100);
  }
  if (box == NULL) return 1;
  BOOL posted = FALSE;
  if (wcscmp(argv[1], L"close") == 0) {
    posted = PostMessageW(box, WM_CLOSE, 0, 0);
  } else if (wcscmp(argv[1], L"syscommand") == 0) {
    posted = PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else if (wcscmp(argv[1], L"quit") == 0) {
    posted =
        PostThreadMessageW(GetWindowThreadProcessId(box, NULL), WM_QUIT, 0, 0);
  }
  return posted ? 0 : 1;
}
