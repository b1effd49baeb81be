#include "VisibleText.h"

#include <locale.h>
#include <wchar.h>

int ColumnWidth(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return 1;
  // Widths as a UTF-8 terminal draws them, whatever locale this runs in.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (utf8 == nullptr) return 1;
  locale_t previous = uselocale(utf8);
  int width = wcwidth(static_cast<wchar_t>(c));
  uselocale(previous);
  return width < 0 ? 1 : width;
}

std::u32string VisibleText(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    char32_t shown = c;
    if (c == '\t') {
      shown = U' ';
    } else if (c < 0x20 && c != '\n' && c != '\r') {
      shown = 0x2400 + c;  // the control pictures block
    } else if (c == 0x7F) {
      shown = U'\u2421';
    } else if (c >= 0x80 && c < 0xA0) {
      shown = U'\uFFFD';  // C1 controls act in some terminals
    }
    out += shown;
  }
  return out;
}
