/*
 * Checks how host strings are turned into the program's forms: arguments into one UTF-16 command
 * line, UTF-8 to UTF-16 and back, device paths into host paths, and a leading tilde into the home
 * folder. The tests share no state, so they run in any order. UTF-16 results are compared as hex
 * dumps, so a failure shows the exact code units, unpaired surrogates included.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "HostText.h"

namespace {

std::string Hex(const std::u16string& text) {
  std::string out;
  char unit[8];
  for (char16_t c : text) {
    // Four digits, a blank and the terminating NUL take 6 of the 8 bytes, since a char16_t never
    // exceeds FFFF.
    snprintf(unit, sizeof unit, "%04X ", static_cast<unsigned>(c));
    out += unit;
  }
  return out;
}

TEST(CommandLineFromArguments, QuotesTheNameAndJoinsTheRest) {
  struct Row {
    std::vector<const char*> argv;
    std::u16string commandLine;
  };
  // Only the name is quoted, losing its inner quotes, and a blank follows it even with no
  // arguments. The rest are joined by one blank each, unquoted: "a b", "" and "c" give a b, two
  // blanks, c.
  const Row rows[] = {
      {{"pellory"}, u"\"pellory\" "},
      {{"/usr/bin/pellory", "Hello"}, u"\"/usr/bin/pellory\" Hello"},
      {{"/opt/my apps/pellory", "a b", "", "c"},
       u"\"/opt/my apps/pellory\" a b  c"},
      {{"pellory", "  two  "}, u"\"pellory\"   two  "},
      {{"pel\"lo\"ry", "x"}, u"\"pellory\" x"},
      {{"pellory", "caf\xC3\xA9"}, u"\"pellory\" caf\u00e9"},
      {{}, u"\"\" "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Hex(row.commandLine));
    EXPECT_EQ(Hex(CommandLineFromArguments(static_cast<int>(row.argv.size()),
                                           row.argv.data())),
              Hex(row.commandLine));
  }
}

TEST(Utf16FromUtf8, DecodesAndKeepsStrayBytesAsLatin1) {
  struct Row {
    const char* name;
    std::string bytes;
    std::u16string text;
  };
  // A malformed sequence falls back byte by byte, so C0 80 becomes 00C0 0080. Literals are split
  // after a hex escape because a following b or A would be read as another of its digits.
  const Row rows[] = {
      {"ascii", "Hello", u"Hello"},
      {"two bytes", "\xC3\xA9", u"\u00e9"},
      {"three bytes", "\xE2\x82\xAC", u"\u20ac"},
      {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"stray byte",
       "a\xFF"
       "b",
       u"a\u00ffb"},
      {"lone continuation", "\x80", u"\u0080"},
      {"overlong", "\xC0\x80", u"\u00c0\u0080"},
      {"overlong three", "\xE0\x80\xAF", u"\u00e0\u0080\u00af"},
      {"encoded surrogate", "\xED\xA0\x80", u"\u00ed\u00a0\u0080"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\u00f4\u0090\u0080\u0080"},
      {"overlong four", "\xF0\x80\x80\x80", u"\u00f0\u0080\u0080\u0080"},
      {"no such lead", "\xF5\x80\x80\x80", u"\u00f5\u0080\u0080\u0080"},
      {"lowest four bytes", "\xF0\x90\x80\x80", u"\xD800\xDC00"},
      {"cut short", "\xE2\x82", u"\u00e2\u0082"},
      {"cut short then ascii",
       "\xE2\x82"
       "A",
       u"\u00e2\u0082A"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Hex(Utf16FromUtf8(row.bytes)), Hex(row.text));
  }
}

TEST(Utf8FromCodePoints, RoundTripsThroughUtf16) {
  // Well-formed samples only: a stray FF would come back as C3 BF.
  const std::string samples[] = {
      "Hello", "caf\xC3\xA9 \xE2\x82\xAC",
      "\xF0\x9F\x98\x80 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"};
  for (const std::string& sample : samples) {
    SCOPED_TRACE(sample);
    EXPECT_EQ(Utf8FromCodePoints(CodePointsFromUtf16(Utf16FromUtf8(sample))),
              sample);
  }
  // Each unpaired surrogate, high or low, becomes one U+FFFD, and its neighbours survive.
  EXPECT_EQ(CodePointsFromUtf16(u"a\xD800"
                                "b\xDC00"),
            U"a\uFFFDb\uFFFD");
}

TEST(HostPathFromDevicePath, TurnsBackslashesAndPrependsTheRoot) {
  EXPECT_EQ(HostPathFromDevicePath("", "\\IPSM\\Halvren Plus\\Vintrel.ret"),
            "/IPSM/Halvren Plus/Vintrel.ret");
  // The device path's own leading backslash supplies the separator after the root.
  EXPECT_EQ(
      HostPathFromDevicePath("/tmp/root", "\\IPSM\\Halvren Plus\\Vintrel.ret"),
      "/tmp/root/IPSM/Halvren Plus/Vintrel.ret");
}

}  // namespace

TEST(RootFolder, TildeStandsForTheHomeFolderOnlyAtTheStart) {
  struct Row {
    const char* root;
    const char* home;
    // An empty string and no value are different results here: an empty root gives the first, a
    // tilde without a home the second.
    std::optional<std::string> folder;
  };
  const Row rows[] = {
      {"", "/home/ana", ""},
      {"/srv/device", "/home/ana", "/srv/device"},
      {"~", "/home/ana", "/home/ana"},
      {"~/device", "/home/ana", "/home/ana/device"},
      {"~", "/", "/"},
      // Another user's home is not for this program to name.
      {"~bob", "/home/ana", "~bob"},
      {"/srv/~", "/home/ana", "/srv/~"},
      // No home to write in: no folder, rather than the file system's root.
      {"~", "", std::nullopt},
      {"~/device", "", std::nullopt},
      {"/srv/device", "", "/srv/device"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.root) + " with home " + row.home);
    EXPECT_EQ(RootFolder(row.root, row.home), row.folder);
  }
}
