/*
 * Checks the start-up path from raw command line to process exit. The first two tests call its
 * helpers directly, one finding the argument text and one choosing the show command. The
 * StartUpTest cases then run StartUp whole, with the command line set in fake_ beforehand, and
 * judge it by exit code and return file.
 */
#include <gtest/gtest.h>

#include <string>

#include "FakeDeviceTest.h"
#include "FakePlatform.h"
#include "ScratchFolder.h"
#include "StartUp.h"

namespace {

std::string Printable(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\u" + std::to_string(static_cast<int>(c));
    }
  }
  return out;
}

TEST(ArgumentTextFromCommandLine, SkipsTheProgramNameAndTheBlanksAfterIt) {
  struct Row {
    std::u16string commandLine;
    std::u16string argumentText;
  };
  // Quotes may open and close inside the program name: in pel"lo ry"x tail the quoted space does
  // not end it. An unclosed quote takes in the rest of the line. A newline neither ends the name
  // nor counts as a blank to skip.
  const Row rows[] = {
      {u"", u""},
      {u"pellory", u""},
      {u"\"pellory\"", u""},
      {u"pellory Hello", u"Hello"},
      {u"pellory   \t\r ", u""},
      {u"pellory  hello  ", u"hello  "},
      {u"pellory \"quoted phrase\" word", u"\"quoted phrase\" word"},
      {u"\"C:\\Program Files\\pellory.exe\" hello", u"hello"},
      {u"\"C:\\Program Files\\pellory.exe hello", u""},
      {u"pel\"lo ry\"x tail", u"tail"},
      {u"pellory\thello", u"hello"},
      {u"pellory\rhello", u"hello"},
      {u"pellory\nhello", u""},
      {u"pellory \nhello", u"\nhello"},
      {u"pellory a\tb\"c  d", u"a\tb\"c  d"},
      {u" hello", u"hello"},
      {u"\"\" hello", u"hello"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Printable(row.commandLine));
    const char16_t* result =
        ArgumentTextFromCommandLine(row.commandLine.c_str());
    // The argument text is the tail of the command line itself, not a copy.
    ASSERT_GE(result, row.commandLine.c_str());
    // Equality is allowed: an empty result points at the terminator.
    ASSERT_LE(result, row.commandLine.c_str() + row.commandLine.size());
    EXPECT_EQ(Printable(result), Printable(row.argumentText));
  }
}

TEST(ShowCommandFromStartupInfo, UsesShowWindowOnlyWhenFlagged) {
  struct Row {
    unsigned long flags;
    unsigned short showWindow;
    int showCommand;
  };
  // Only the lowest flag bit counts: 3 contains it and gives 7, 2 does not and gives the default.
  const Row rows[] = {
      {0, 5, SHOW_DEFAULT}, {1, 5, 5}, {1, 0, 0},
      {2, 3, SHOW_DEFAULT}, {3, 7, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.flags) + "/" +
                 std::to_string(row.showWindow));
    EXPECT_EQ(ShowCommandFromStartupInfo({row.flags, row.showWindow}),
              row.showCommand);
  }
}

class StartUpTest : public FakeDeviceTest {
 protected:
  void SetUp() override { CreateReturnFolder(); }
};

TEST_F(StartUpTest, EndsTheProcessWithTheEntryRoutinesResult) {
  fake_.commandLine = u"\"C:\\Pellory\\pellory.exe\"  Hi there ";
  // StartUp does not return, so it runs in a child process; the file it writes is on disk for the
  // parent to read.
  EXPECT_EXIT(StartUp(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFileBytes(returnFile_), "Shown:Hi there \n");
}

TEST_F(StartUpTest, EndsWithOneWhenNoBoxCouldBeShown) {
  WriteFileBytes(returnFile_, "Shown:earlier\n");
  fake_.commandLine = u"pellory Hi";
  fake_.boxCanBeShown = false;
  EXPECT_EXIT(StartUp(), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(ReadFileBytes(returnFile_), "Shown:earlier\n");
}

}  // namespace
