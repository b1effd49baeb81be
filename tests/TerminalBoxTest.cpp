#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostText.h"
#include "TerminalBox.h"

namespace {

std::vector<std::string> Wrap(const std::u32string& text, int width) {
  std::vector<std::string> lines;
  for (const auto& line : WrapText(text, width)) {
    lines.push_back(Utf8FromCodePoints(line));
  }
  return lines;
}

TEST(WrapText, BreaksAtLineFeedsThenBlanksThenInsideLongTokens) {
  struct Row {
    std::u32string text;
    int width;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {U"", 10, {""}},
      {U"Hello", 10, {"Hello"}},
      {U"one\ntwo", 10, {"one", "two"}},
      {U"one\r\ntwo\rthree\n", 10, {"one", "two", "three", ""}},
      {U"the quick brown fox", 10, {"the quick", "brown fox"}},
      {U"the quick brown fox", 9, {"the quick", "brown fox"}},
      {U"abcdefghijklmnop", 5, {"abcde", "fghij", "klmno", "p"}},
      {U"ab cdefghijklmnop", 5, {"ab", "cdefg", "hijkl", "mnop"}},
      {U"hello  ", 10, {"hello  "}},
      {U"\u00e9t\u00e9 \u20ac", 4, {"\u00e9t\u00e9", "\u20ac"}},
      // Wide characters take two columns each.
      {U"\U0001F600\U0001F600\U0001F600",
       4,
       {"\U0001F600\U0001F600", "\U0001F600"}},
      {U"\u65e5\u672c", 1, {"\u65e5", "\u672c"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Utf8FromCodePoints(row.text) + " @" +
                 std::to_string(row.width));
    EXPECT_EQ(Wrap(row.text, row.width), row.lines);
  }
}

TEST(VisibleText, ShowsControlCharactersInsteadOfActingOnThem) {
  EXPECT_EQ(VisibleText(U"a\x1b[2Jb"), U"a\u241b[2Jb");
  EXPECT_EQ(VisibleText(U"tab\there"), U"tab here");
  EXPECT_EQ(VisibleText(U"\x7f\x9b\x07"), U"\u2421\uFFFD\u2407");
  EXPECT_EQ(VisibleText(U"keep\r\nlines \\n <b>&</b> 50% @"),
            U"keep\r\nlines \\n <b>&</b> 50% @");
}

}  // namespace
