#include "DisplayText.h"

#include <algorithm>

#include "VisibleText.h"

namespace {

constexpr char32_t kZeroWidthSpace = 0x200B;
constexpr char32_t kZeroWidthJoiner = 0x200D;

// Where GtkTextView ends a paragraph (a CR LF pair ends one, as two ends
// with nothing between do).
bool EndsParagraph(char32_t c) { return c == '\n' || c == '\r' || c == 0x2029; }

// Characters Pango may break a line after without adding anything. The
// no-break spaces are not among them.
bool IsBlank(char32_t c) {
  return c == ' ' || c == '\t' || c == kZeroWidthSpace || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A && c != 0x2007) || c == 0x205F ||
         c == 0x3000;
}

// True when a break between before and after would tear a character apart:
// after goes with before (a mark, a joiner, a variation selector), or before
// joins it to after.
bool HoldsTogether(char32_t before, char32_t after) {
  return before == kZeroWidthJoiner || ColumnWidth(after) == 0;
}

// Appends source[from, to) to out, carrying the positions of the characters
// added in source (those in sourceAdded from *next on) over to out.
void Append(const std::u32string& source,
            const std::vector<size_t>& sourceAdded, size_t* next, size_t from,
            size_t to, DisplayText* out) {
  size_t base = out->text.size();
  out->text.append(source, from, to - from);
  while (*next < sourceAdded.size() && sourceAdded[*next] < to) {
    out->added.push_back(base + sourceAdded[*next] - from);
    ++*next;
  }
}

}  // namespace

DisplayText MakeDisplayText(std::u32string_view text, size_t longRun,
                            size_t paragraphLimit) {
  // Zero-width spaces inside long runs.
  std::u32string joined;
  std::vector<size_t> spaces;
  joined.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (IsBlank(text[i]) || EndsParagraph(text[i])) {
      joined += text[i++];
      continue;
    }
    size_t end = i;
    while (end < text.size() && !IsBlank(text[end]) &&
           !EndsParagraph(text[end]))
      ++end;
    bool isLong = end - i > longRun;
    for (size_t k = i; k < end; ++k) {
      joined += text[k];
      if (isLong && k + 1 < end && !HoldsTogether(text[k], text[k + 1])) {
        spaces.push_back(joined.size());
        joined += kZeroWidthSpace;
      }
    }
    i = end;
  }

  // Long paragraphs cut into pieces.
  DisplayText out;
  out.text.reserve(joined.size() + joined.size() / paragraphLimit + 1);
  out.added.reserve(spaces.size() + joined.size() / paragraphLimit + 1);
  size_t next = 0;
  for (size_t start = 0; start < joined.size();) {
    size_t end = start;
    while (end < joined.size() && !EndsParagraph(joined[end])) ++end;
    while (end - start > paragraphLimit) {
      size_t cut = start + paragraphLimit;
      size_t blank = cut;
      while (blank > start + paragraphLimit * 3 / 4 &&
             !IsBlank(joined[blank - 1]))
        --blank;
      if (IsBlank(joined[blank - 1])) {
        cut = blank;
      } else {
        while (cut > start + 1 && HoldsTogether(joined[cut - 1], joined[cut]))
          --cut;
      }
      Append(joined, spaces, &next, start, cut, &out);
      out.added.push_back(out.text.size());
      out.text += '\n';
      start = cut;
    }
    // The paragraph's end goes with it.
    end = std::min(end + 1, joined.size());
    Append(joined, spaces, &next, start, end, &out);
    start = end;
  }
  return out;
}

std::u32string UserText(const DisplayText& shown, size_t from, size_t to) {
  to = std::min(to, shown.text.size());
  std::u32string text;
  if (from >= to) return text;
  auto added = std::lower_bound(shown.added.begin(), shown.added.end(), from);
  for (size_t i = from; i < to; ++i) {
    if (added != shown.added.end() && *added == i) {
      ++added;
      continue;
    }
    text += shown.text[i];
  }
  return text;
}
