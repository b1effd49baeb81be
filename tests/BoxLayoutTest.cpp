/*
 * Checks the layout and drawing of a text box in a terminal without needing a real one. The small
 * tests compare the wrapping, replacing and measuring of text, and its encoding for a character
 * set, with tables of expected results. The large one draws the same view at one size after
 * another and plays the bytes into a simulated screen, which tells what ended up where and whether
 * anything fell outside.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BoxLayout.h"
#include "HostText.h"
#include "Screen.h"
#include "VisibleText.h"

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
  // At width 10 the blank after "the quick" (9 columns) would still fit, yet it is dropped at the
  // break, so widths 10 and 9 give the same lines. Blanks that end the text stay, and a closing
  // line feed leaves an empty last line. At width 1 a two-column character still gets a line of
  // its own, so wrapping must move on even when nothing fits.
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
  // A C0 control maps to its picture at U+2400 plus its code, so 0x1b becomes U+241B. Delete has
  // its own picture, U+2421, and the C1 control 0x9b, which has none, becomes U+FFFD.
  EXPECT_EQ(VisibleText(U"a\x1b[2Jb"), U"a\u241b[2Jb");
  EXPECT_EQ(VisibleText(U"tab\there"), U"tab here");
  EXPECT_EQ(VisibleText(U"\x7f\x9b\x07"), U"\u2421\uFFFD\u2407");
  EXPECT_EQ(VisibleText(U"keep\r\nlines \\n <b>&</b> 50% @"),
            U"keep\r\nlines \\n <b>&</b> 50% @");
}

TEST(ColumnWidth, FollowsTheCLibrary) {
  struct Row {
    char32_t c;
    int width;
  };
  const Row rows[] = {
      {U'a', 1},   {0x00E9, 1}, {0x20AC, 1},  {0x0301, 0},
      {0x0941, 0},  // Devanagari vowel sign
      {0x0E31, 0},  // Thai vowel sign
      {0x05B0, 0},  // Hebrew point
      {0x064B, 0},  // Arabic mark
      {0x4E00, 2}, {0xAC00, 2}, {0x1F600, 2}, {0xE0000, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<unsigned>(row.c));
    EXPECT_EQ(ColumnWidth(row.c), row.width);
  }
}

TEST(BoxView, FitsEveryScreenSizeAndShowsTheButtonWheneverItCan) {
  // Forty short lines overflow the tallest screen tried, 14 rows, and the 300 letters without a
  // blank must be broken inside the token at every width.
  std::u32string longText;
  for (int i = 1; i <= 40; ++i)
    longText += U"line " + std::u32string(1, U'A' + i % 26) + U"\n";
  longText += std::u32string(300, U'w');
  const std::u32string texts[] = {U"Hello", longText,
                                  U"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0"};
  TerminalCharset utf8("UTF-8");
  for (const std::u32string& text : texts) {
    // One view serves all sizes, so no drawing may depend on the size of the one before.
    BoxView view(text, U"Pellory", utf8);
    for (int rows = 1; rows <= 14; ++rows) {
      for (int columns = 1; columns <= 44; ++columns) {
        SCOPED_TRACE(Utf8FromCodePoints(text.substr(0, 5)) + " " +
                     std::to_string(rows) + "x" + std::to_string(columns));
        // "< OK >" takes six columns, and a second row leaves space for some text beside the
        // button's row.
        bool room = rows >= 2 && columns >= 6;
        Screen screen(rows, columns);
        // Armed and not, by turns: only the button's highlight differs.
        bool armed = (rows + columns) % 2 == 0;
        BoxDrawing drawing = view.Draw(rows, columns, armed);
        EXPECT_EQ(drawing.bytes.find("\x1b[7m< OK >") != std::string::npos,
                  room && armed);
        screen.Take(drawing.bytes);
        std::string shown = screen.Text();
        EXPECT_EQ(screen.outside(), 0) << shown;
        EXPECT_EQ(drawing.showsButton, room) << shown;
        if (room) {
          EXPECT_NE(shown.find("< OK >"), std::string::npos) << shown;
          EXPECT_EQ(screen.AtCursor(), U'O') << shown;
          // The start of the text is on screen with the button.
          std::u32string first = text.substr(0, 1);
          EXPECT_NE(shown.find(Utf8FromCodePoints(first)), std::string::npos)
              << shown;
        } else {
          EXPECT_EQ(shown.find("OK"), std::string::npos) << shown;
          EXPECT_EQ(shown[0], 'T') << shown;  // "Terminal too small", cut
        }
        // The corner, the line and " Pellory " take 11 columns; a closing line and corner make 13.
        if (rows >= 4 && columns >= 13) {
          EXPECT_NE(shown.find("\u250c\u2500 Pellory "), std::string::npos)
              << shown;
        }
        // Scrolling never leaves the screen either.
        view.Scroll(1 << 30);
        Screen scrolled(rows, columns);
        scrolled.Take(view.Draw(rows, columns, true).bytes);
        EXPECT_EQ(scrolled.outside(), 0) << scrolled.Text();
        // Back to the top for the next size, where the start of the text is looked for again.
        view.Scroll(-(1 << 30));
      }
    }
  }
}

TEST(TerminalCharset, OtherCharacterSetsGetTheirOwnBytesAndAsciiFrames) {
  struct Row {
    const char* charset;
    std::u32string representable;
    std::string encoded;
  };
  const Row rows[] = {
      {"UTF-8", U"caf\u00e9 \u20ac", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"ANSI_X3.4-1968", U"caf? ?", "caf? ?"},
      {"ISO-8859-1", U"caf\u00e9 ?", "caf\xE9 ?"},
      {"ISO-8859-15", U"caf\u00e9 \u20ac", "caf\xE9 \xA4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.charset);
    TerminalCharset charset(row.charset);
    // Representable comes first, so that Encode is given only characters the set has: the euro
    // sign is already "?" for ISO-8859-1, but byte 0xA4 in ISO-8859-15.
    std::u32string shown = charset.Representable(U"caf\u00e9 \u20ac");
    EXPECT_EQ(Utf8FromCodePoints(shown), Utf8FromCodePoints(row.representable));
    EXPECT_EQ(charset.Encode(shown), row.encoded);
  }

  TerminalCharset ascii("ANSI_X3.4-1968");
  BoxView view(ascii.Representable(U"caf\u00e9"), U"Pellory", ascii);
  std::string drawn = view.Draw(24, 80, true).bytes;
  EXPECT_NE(drawn.find("+- Pellory -+"), std::string::npos) << drawn;
  // The title sets the width here: its border is 13 columns, so the four of "caf?" are padded with
  // six blanks.
  EXPECT_NE(drawn.find("| caf?      |"), std::string::npos) << drawn;
  EXPECT_TRUE(std::none_of(drawn.begin(), drawn.end(),
                           [](char c) { return (c & 0x80) != 0; }));
}

TEST(LineModeBox, IsPlainLines) {
  TerminalCharset utf8("UTF-8");
  // The rule is as long as the title, seven dashes, and the last line ends with a line feed too.
  EXPECT_EQ(LineModeBox(U"one\ntwo \u2424 \u00e9", U"Pellory", utf8),
            "Pellory\n-------\none\ntwo \xE2\x90\xA4 \xC3\xA9\n");
}

}  // namespace
