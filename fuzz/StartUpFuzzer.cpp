// Any UTF-16 command line: the argument text lies inside it, at or after the
// end of the program's name, and agrees with a second, independent reading
// of the rule.
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "StartUp.h"

namespace {

// The rule written another way: find where the name ends by counting the
// quotes before each separator, then skip separators.
size_t ModelArgumentStart(const std::vector<char16_t>& line, size_t length) {
  auto separator = [](char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r';
  };
  size_t quotes = 0;
  size_t end = length;
  for (size_t i = 0; i < length; ++i) {
    if (line[i] == u'"') ++quotes;
    if (separator(line[i]) && quotes % 2 == 0) {
      end = i;
      break;
    }
  }
  while (end < length && separator(line[end])) ++end;
  return end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t length = size / 2;
  std::vector<char16_t> line(length + 1, 0);
  for (size_t i = 0; i < length; ++i) {
    line[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  // The command line ends at its first zero unit, as a platform's would.
  size_t end = 0;
  while (line[end] != 0) ++end;

  const char16_t* result = ArgumentTextFromCommandLine(line.data());
  if (result < line.data() || result > line.data() + end) abort();
  size_t start = static_cast<size_t>(result - line.data());
  if (start != ModelArgumentStart(line, end)) abort();
  // Nothing before the argument text may be an unquoted part of it: the
  // character before it is a separator, or part of the name.
  if (start < end &&
      (line[start] == u' ' || line[start] == u'\t' || line[start] == u'\r')) {
    abort();
  }
  return 0;
}
