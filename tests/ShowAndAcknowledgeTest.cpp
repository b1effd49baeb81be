/*
 * Runs ShowAndAcknowledge against a faked platform and checks what it leaves behind: its exit
 * code, the box calls recorded in fake_, and the bytes of returnFile_. A completed run shows the
 * text, then replaces the file with "Shown:", that text and a newline. Tests that expect no write
 * first put "Shown:earlier" in the file, so a premature or unwanted write shows up as a changed
 * file.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "CString.h"
#include "FakeDeviceTest.h"
#include "FakePlatform.h"
#include "ScratchFolder.h"
#include "ShowAndAcknowledge.h"

namespace {

class ShowAndAcknowledgeTest : public FakeDeviceTest {
 protected:
  int Run(const char16_t* argumentText) {
    return ShowAndAcknowledge(PlatformModuleHandle(), nullptr, argumentText, 1);
  }
};

TEST_F(ShowAndAcknowledgeTest, ShowsTheArgumentTextOrNoData) {
  struct Row {
    std::u16string argumentText;
    std::u16string shown;
    std::string file;
  };
  const Row rows[] = {
      {u"", u"No Data!", "Shown:No Data!\n"},
      {u"Hello", u"Hello", "Shown:Hello\n"},
      {u"\"a b\"  c ", u"\"a b\"  c ", "Shown:\"a b\"  c \n"},
      {u"\n", u"\n", "Shown:\n\n"},
  };
  // Without the folder a run still returns 0 but writes no file, so the file check below would
  // fail.
  CreateReturnFolder();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    // The rows share one fake; without this the second row would count two boxes.
    fake_.boxCalls.clear();
    EXPECT_EQ(Run(row.argumentText.c_str()), 0);
    ASSERT_EQ(fake_.boxCalls.size(), 1u);
    EXPECT_TRUE(fake_.boxCalls[0].text == row.shown);
    EXPECT_TRUE(fake_.boxCalls[0].caption == u"Pellory");
    EXPECT_EQ(ReadFileBytes(returnFile_), row.file);
  }
  EXPECT_EQ(fake_.liveAllocations, 0);
}

TEST_F(ShowAndAcknowledgeTest, LeavesTheFileAloneUntilTheBoxIsDismissed) {
  WriteFileBytes(returnFile_, "Shown:earlier\n");
  std::optional<std::string> whileOpen;
  // Reads the file while the box is still up, which pins the order: dismissal first, then the
  // write.
  fake_.whileBoxIsOpen = [&] { whileOpen = ReadFileBytes(returnFile_); };
  EXPECT_EQ(Run(u"Hello"), 0);
  EXPECT_EQ(whileOpen, "Shown:earlier\n");
  EXPECT_EQ(ReadFileBytes(returnFile_), "Shown:Hello\n");
}

TEST_F(ShowAndAcknowledgeTest, AcknowledgesNothingWhenNoBoxCanBeShown) {
  WriteFileBytes(returnFile_, "Shown:earlier\n");
  fake_.boxCanBeShown = false;
  EXPECT_EQ(Run(u"Hello"), EXIT_NO_BOX);
  EXPECT_EQ(ReadFileBytes(returnFile_), "Shown:earlier\n");
}

TEST_F(ShowAndAcknowledgeTest, ReturnsZeroWhenTheReturnFolderIsMissing) {
  EXPECT_EQ(Run(u"Hello"), 0);
  EXPECT_EQ(fake_.boxCalls.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.path()));
}

// Running out of memory for any of the three strings (the shown text, the
// prefix, the acknowledgement line) ends the run with the kit's exit code
// before the file is touched; the box appears only once the shown text exists.
TEST_F(ShowAndAcknowledgeTest, OutOfMemoryEndsTheRunAndKeepsTheFile) {
  struct Row {
    int failingAllocation;
    const char* stderrPattern;
  };
  const Row rows[] = {
      {1, "^$"},
      {2, "^box shown\n$"},
      {3, "^box shown\n$"},
  };
  WriteFileBytes(returnFile_, "Shown:earlier\n");
  // EXPECT_EXIT runs the statement in a child process, whose boxCalls are lost with it; stderr is
  // what tells the parent whether the box appeared.
  fake_.announceBox = true;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.failingAllocation);
    fake_.failingAllocation = row.failingAllocation;
    EXPECT_EXIT(Run(u"Hello"), ::testing::ExitedWithCode(KIT_ABORT_EXIT_CODE),
                row.stderrPattern);
    EXPECT_EQ(ReadFileBytes(returnFile_), "Shown:earlier\n");
  }
  // With a fourth allocation failing instead, the run completes: there are
  // exactly three strings.
  fake_.announceBox = false;
  fake_.failingAllocation = 4;
  EXPECT_EQ(Run(u"Hello"), 0);
  EXPECT_EQ(ReadFileBytes(returnFile_), "Shown:Hello\n");
}

}  // namespace
