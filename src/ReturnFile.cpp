#include "ReturnFile.h"

#include <stdio.h>
#include <string.h>

const char SHOWN_PREFIX[] = "Shown:";
const char RETURN_FILE_PATH[] = "\\IPSM\\Halvren Plus\\Vintrel.ret";

void WriteReturnFile(const CString& shownText) {
  // Both strings are made before the file is opened: running out of memory
  // for them must not leave the file emptied.
  CString line = CString(SHOWN_PREFIX) + shownText;

  FILE* file = PlatformOpenFile(RETURN_FILE_PATH, "wt");
  if (file == NULL) return;

  char narrow[NARROW_CAPACITY];
  NarrowLowByte(line, narrow, NARROW_CAPACITY);
  fwrite(narrow, 1, strlen(narrow), file);
  fwrite("\n", 1, 1, file);
  fclose(file);
}

void NarrowLowByte(const CString& text, char* buffer, int capacity) {
  int length = text.GetLength();
  if (length > capacity - 1) length = capacity - 1;
  for (int i = 0; i < length; ++i) {
    buffer[i] = static_cast<char>(text.GetAt(i) & 0xFF);
  }
  buffer[length] = 0;
}
