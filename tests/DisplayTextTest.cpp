#include <gtest/gtest.h>

#include <string>

#include "DisplayText.h"
#include "HostText.h"

namespace {

// The view's text with each added character shown: a zero-width space as
// '^', a line feed as '/', anything else added as '?'.
std::string Marked(const DisplayText& shown) {
  std::u32string marked;
  size_t next = 0;
  for (size_t i = 0; i < shown.text.size(); ++i) {
    if (next < shown.added.size() && shown.added[next] == i) {
      ++next;
      marked += shown.text[i] == U'\n'       ? U'/'
                : shown.text[i] == U'\u200b' ? U'^'
                                             : U'?';
    } else {
      marked += shown.text[i];
    }
  }
  return Utf8FromCodePoints(marked);
}

TEST(MakeDisplayText, BreaksLongRunsAndLongParagraphsAndNothingElse) {
  struct Row {
    std::u32string text;
    size_t longRun;
    size_t paragraphLimit;
    std::string shown;
  };
  const Row rows[] = {
      {U"", 4, 100, ""},
      {U"abcd efgh", 4, 100, "abcd efgh"},
      {U"abcde", 4, 100, "a^b^c^d^e"},
      {U"ab abcde\tab", 4, 100, "ab a^b^c^d^e\tab"},
      // A no-break space does not end a run; the user's own zero-width
      // space does, and stays.
      {U"ab\u00a0cd", 4, 100, "a^b^\u00a0^c^d"},
      {U"ab\u200bcd", 4, 100, "ab\u200bcd"},
      // Marks and joined emoji stay with their characters.
      {U"e\u0301e\u0301e\u0301", 4, 100, "e\u0301^e\u0301^e\u0301"},
      {U"\U0001F469\u200d\U0001F4BB\U0001F469\u200d\U0001F4BB", 4, 100,
       "\U0001F469\u200d\U0001F4BB^\U0001F469\u200d\U0001F4BB"},
      // Line feeds and carriage returns end runs and paragraphs.
      {U"abc\nabc\r\nabc\rabc\u2029abc", 3, 3, "abc\nabc\r\nabc\rabc\u2029abc"},
      // A long paragraph: cut after a blank in its last quarter, else at
      // the limit, but never before a mark.
      {U"aaaaaa bbbbbb", 100, 8, "aaaaaa /bbbbbb"},
      {U"abcdefghijkl", 100, 8, "abcdefgh/ijkl"},
      {U"abce\u0301f", 100, 4, "abc/e\u0301f"},
      {U"abcdefghijkl\nabcdefgh", 100, 8, "abcdefgh/ijkl\nabcdefgh"},
      // Both: a cut after one of the added spaces.
      {U"abcdef", 2, 6, "a^b^c^/d^e^f"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Utf8FromCodePoints(row.text));
    DisplayText shown =
        MakeDisplayText(row.text, row.longRun, row.paragraphLimit);
    EXPECT_EQ(Marked(shown), row.shown);
    // Taking the added characters out gives the text back exactly.
    EXPECT_EQ(UserText(shown, 0, shown.text.size()), row.text);
  }
}

TEST(MakeDisplayText, NoParagraphOfAMegabyteExceedsTheLimit) {
  std::u32string text;
  for (int i = 0; i < 20000; ++i) text += U"the quick brown fox jumps ";
  text += std::u32string(200000, U'x');
  DisplayText shown = MakeDisplayText(text, 40);
  size_t paragraph = 0;
  for (char32_t c : shown.text) {
    paragraph = c == U'\n' ? 0 : paragraph + 1;
    ASSERT_LE(paragraph, kParagraphLimit);
  }
  EXPECT_EQ(UserText(shown, 0, shown.text.size()), text);
}

TEST(UserText, TakesTheAddedCharactersOutOfAnyPart) {
  DisplayText shown = MakeDisplayText(U"ab abcdef", 4, 100);
  ASSERT_EQ(Marked(shown), "ab a^b^c^d^e^f");
  struct Row {
    size_t from, to;
    std::u32string text;
  };
  const Row rows[] = {
      {0, 2, U"ab"}, {3, 6, U"ab"}, {4, 8, U"bc"},
      {5, 5, U""},   {8, 3, U""},   {11, 99, U"ef"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.from) + ".." + std::to_string(row.to));
    EXPECT_EQ(UserText(shown, row.from, row.to), row.text);
  }
}

}  // namespace
