// The message box on a Windows CE device: the platform's own, as it is.
#define UNICODE
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "Platform.h"

bool PlatformMessageBox(const WideChar* text, const WideChar* caption) {
  // A button's id means the user closed the box; 0 means no box was shown.
  return MessageBoxW(NULL, text, caption, MB_OK) > 0;
}
