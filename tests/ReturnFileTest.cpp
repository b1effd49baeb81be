/*
 * Checks the exact bytes WriteReturnFile leaves on disk and the bounds NarrowLowByte keeps in its
 * buffer. The fixture makes the return folder before each file test, and the test of a missing
 * folder takes it away again.
 */
#include <gtest/gtest.h>

#include <string>

#include "FakeDeviceTest.h"
#include "FakePlatform.h"
#include "ReturnFile.h"
#include "ScratchFolder.h"

namespace {

CString Make(const std::u16string& text) {
  CString s;
  s = text.c_str();
  return s;
}

class ReturnFileTest : public FakeDeviceTest {
 protected:
  void SetUp() override { CreateReturnFolder(); }
};

TEST_F(ReturnFileTest, WritesThePrefixTheLowBytesAndALineEnd) {
  struct Row {
    const char* name;
    std::u16string shown;
    std::string file;
  };
  // Each UTF-16 unit is cut to its low byte, and a zero byte ends the text. The pair for U+1F600
  // is D83D DE00: 3D is written, 00 ends the line, and the y is lost.
  const Row rows[] = {
      {"ascii", u"Hello", "Shown:Hello\n"},
      {"no data", u"No Data!", "Shown:No Data!\n"},
      {"latin-1", u"caf\u00e9 \u00ff", "Shown:caf\xE9 \xFF\n"},
      {"euro", u"\u20ac5",
       "Shown:\xAC"
       "5\n"},
      {"U+0100 ends the text", u"a\u0100b", "Shown:a\n"},
      {"surrogate pair", u"x\U0001F600y", "Shown:x\x3D\n"},
      {"line feed inside", u"one\ntwo", "Shown:one\ntwo\n"},
      {"249 characters fit", std::u16string(249, u'a'),
       "Shown:" + std::string(249, 'a') + "\n"},
      {"250 characters are cut", std::u16string(250, u'b'),
       "Shown:" + std::string(249, 'b') + "\n"},
      {"a huge text is cut", std::u16string(70000, u'c'),
       "Shown:" + std::string(249, 'c') + "\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteReturnFile(Make(row.shown));
    EXPECT_EQ(ReadFileBytes(returnFile_), row.file);
  }
}

TEST_F(ReturnFileTest, ReplacesALongerEarlierLine) {
  WriteFileBytes(returnFile_, "Shown:" + std::string(200, 'x') + "\nmore\n");
  WriteReturnFile(Make(u"Hi"));
  EXPECT_EQ(ReadFileBytes(returnFile_), "Shown:Hi\n");
}

TEST_F(ReturnFileTest, CreatesNothingWhenTheFolderIsMissing) {
  std::filesystem::remove_all(scratch_.path() / "IPSM");
  WriteReturnFile(Make(u"Hi"));
  // Neither the folder nor the file may have been made again.
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.path()));
}

TEST(NarrowLowByte, NeverStoresBeyondTheCapacity) {
  struct Row {
    int length;
    int capacity;
    int stored;  // characters stored before the terminating zero
  };
  // Stored is the lesser of length and capacity - 1: 7 in 8 fits whole, 8 in 8 loses one.
  const Row rows[] = {{0, 1, 0}, {3, 8, 3},  {7, 8, 7},
                      {8, 8, 7}, {20, 8, 7}, {5, 1, 0}};
  FakePlatform fake;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.length) + " in " +
                 std::to_string(row.capacity));
    // Four guard bytes past the capacity show any write beyond it.
    std::string buffer(row.capacity + 4, '#');
    // U+0141 has the low byte 41, so each stored character reads as 'A'.
    NarrowLowByte(Make(std::u16string(row.length, u'\u0141')), buffer.data(),
                  row.capacity);
    EXPECT_EQ(buffer.substr(0, row.stored), std::string(row.stored, '\x41'));
    EXPECT_EQ(buffer[row.stored], '\0');
    EXPECT_EQ(buffer.substr(row.capacity), "####");
  }
}

}  // namespace
