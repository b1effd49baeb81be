// Any shown text up to 64K UTF-16 units: the file holds "Shown:" and the low
// bytes of the text up to the first zero byte, at most 255 bytes in all, then
// the line end; the address sanitizer sees any write past the narrow copy.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "CString.h"
#include "FuzzPlatform.h"
#include "ReturnFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t length = size / 2;
  if (length > 65536) length = 65536;
  std::vector<char16_t> units(length + 1, 0);
  for (size_t i = 0; i < length; ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  CString shown;
  shown = units.data();

  WriteReturnFile(shown);
  if (!ReturnFileOpened()) abort();

  std::string expected = "Shown:";
  for (size_t i = 0; units[i] != 0 && expected.size() < 255; ++i) {
    char low = static_cast<char>(units[i] & 0xFF);
    if (low == 0) break;
    expected += low;
  }
  expected += '\n';
  if (ReturnFileBytes() != expected) abort();
  ResetReturnFile();
  return 0;
}
