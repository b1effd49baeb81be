#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KeyReader.h"

namespace {

struct Chunk {
  Milliseconds at;
  std::string bytes;
};

// Feeds the chunks at their times, taking the keys complete before and after
// each, then the keys that time alone completes.
std::vector<Key> KeysOf(const std::vector<Chunk>& chunks, bool utf8 = true) {
  KeyReader reader(utf8);
  std::vector<Key> keys;
  auto take = [&](Milliseconds now) {
    for (Key key = reader.Next(now); key != Key::kNone;
         key = reader.Next(now)) {
      keys.push_back(key);
    }
  };
  Milliseconds last = 0;
  for (const Chunk& chunk : chunks) {
    take(chunk.at);  // what time alone completed before these bytes came
    reader.Feed(chunk.bytes, chunk.at);
    take(chunk.at);
    last = chunk.at;
  }
  take(last + kPasteStall);
  return keys;
}

std::string Repeat(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

TEST(KeyReader, OnlyEnterSpaceAndALoneEscapeAcknowledge) {
  using K = Key;
  struct Row {
    const char* name;
    std::vector<Chunk> chunks;
    std::vector<Key> keys;
  };
  const Row rows[] = {
      {"enter, space", {{0, "\r \n"}}, {K::kEnter, K::kSpace, K::kEnter}},
      {"lone escape", {{0, "\x1b"}}, {K::kEscape}},
      {"escape, then enter later",
       {{0, "\x1b"}, {600, "\r"}},
       {K::kEscape, K::kEnter}},
      {"burst of 30 Down keys",
       {{0, Repeat("\x1b[B", 30)}},
       std::vector<Key>(30, K::kDown)},
      {"burst of 500 Down keys in reads of 64 bytes",
       [] {
         std::string all = Repeat("\x1b[B", 500);
         std::vector<Chunk> chunks;
         for (size_t i = 0; i < all.size(); i += 64) {
           chunks.push_back(
               {static_cast<Milliseconds>(i / 64), all.substr(i, 64)});
         }
         return chunks;
       }(),
       std::vector<Key>(500, K::kDown)},
      {"arrow split after ESC", {{0, "\x1b"}, {20, "[B"}}, {K::kDown}},
      {"arrow split after [", {{0, "\x1b["}, {20, "B"}}, {K::kDown}},
      {"arrow split by a slow link", {{0, "\x1b[1;"}, {400, "5A"}}, {K::kUp}},
      {"sequence cut short", {{0, "\x1b["}}, {K::kOther}},
      {"SS3 cut short", {{0, "\x1bO"}}, {K::kOther}},
      {"function keys",
       {{0, "\x1bOP\x1b[15~\x1b[24;2~"}},
       {K::kOther, K::kOther, K::kOther}},
      {"unknown sequence", {{0, "\x1b[99;3u\x1b[33~"}}, {K::kOther, K::kOther}},
      {"Alt with Enter, with Space",
       {{0, "\x1b\r\x1b "}},
       {K::kOther, K::kOther}},
      {"escape twice", {{0, "\x1b\x1b"}}, {K::kOther}},
      // Telnet's Enter, and a serial terminal's set to send a line end.
      {"CR LF and CR NUL, one Enter each",
       {{0, "\r\n"}, {300, std::string("\r\0", 2)}, {600, "\r\n\r\n"}},
       {K::kEnter, K::kEnter, K::kEnter, K::kEnter}},
      // As a serial line delivers a line end: its second byte in a read of
      // its own, up to a tenth of a second later.
      {"CR, then LF in a later read", {{0, "\r"}, {5, "\n"}}, {K::kEnter}},
      {"CR, then NUL 30 ms later, twice",
       {{0, "\r"},
        {30, std::string("\0", 1)},
        {300, "\r"},
        {400, std::string("\0", 1)}},
       {K::kEnter, K::kEnter}},
      {"CR, then LF too late to be its line end",
       {{0, "\r"}, {150, "\n"}},
       {K::kEnter, K::kEnter}},
      {"a line end's LF after a key that is not CR",
       {{0, " "}, {5, "\n"}},
       {K::kSpace, K::kEnter}},
      {"a person's next Enter right after a line end",
       {{0, "\r"}, {5, "\n\r"}, {10, "\n"}},
       {K::kEnter, K::kEnter}},
      {"Alt with an arrow key", {{0, "\x1b\x1b[A"}}, {K::kOther}},
      {"malformed sequence swallows its Enter", {{0, "\x1b[1\r"}}, {K::kOther}},
      {"terminal answer",
       {{0, "\x1b]11;rgb:0000/0000/0000\x07\x1bP1$r0m\x1b\\"}},
       {K::kOther, K::kOther}},
      {"pasted text",
       {{0, "\x1b[200~a b\r\n\x1b"}, {5, "[20"}, {9, "1~"}},
       {K::kOther}},
      {"scroll keys",
       {{0, "\x1b[A\x1bOB\x1b[5~\x1b[6~\x1b[H\x1bOF\x1b[1~\x1b[4~kj\x1b[1;5B"}},
       {K::kUp, K::kDown, K::kPageUp, K::kPageDown, K::kHome, K::kEnd, K::kHome,
        K::kEnd, K::kUp, K::kDown, K::kDown}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(KeysOf(row.chunks), row.keys);
  }
}

// A terminal left in a mouse mode reports every click; its bytes (a left
// press is a Space, a coordinate may be an A) must never count as keys.
// The 8-bit introducers a terminal may send instead of ESC count as ESC.
TEST(KeyReader, ReportsAndEightBitControlsAreReadAsOneUnit) {
  using K = Key;
  struct Row {
    const char* name;
    bool utf8;
    std::vector<Chunk> chunks;
    std::vector<Key> keys;
  };
  const Row rows[] = {
      {"X10 left press at 1,1", true, {{0, "\x1b[M !!"}}, {K::kOther}},
      {"normal press and release, a coordinate A",
       true,
       {{0, "\x1b[M A!\x1b[M#A!"}},
       {K::kOther, K::kOther}},
      {"report split after its introducer",
       true,
       {{0, "\x1b[M"}, {20, " "}, {40, "!!"}},
       {K::kOther}},
      {"UTF-8 coordinates (mode 1005)",
       true,
       {{0, "\x1b[M \xC2\xA0\xC3\x80\r"}},
       {K::kOther, K::kEnter}},
      {"urxvt", true, {{0, "\x1b[32;10;5M"}}, {K::kOther}},
      {"SGR press and release",
       true,
       {{0, "\x1b[<0;10;5M\x1b[<0;10;5m"}},
       {K::kOther, K::kOther}},
      {"8-bit CSI in UTF-8: a report, then Up",
       true,
       {{0, "\xC2\x9BM !!\xC2\x9B"}, {10, "A"}},
       {K::kOther, K::kUp}},
      {"8-bit OSC and ST in UTF-8, then Enter",
       true,
       {{0,
         "\xC2\x9D"
         "0; t\xC2\x9C\r"}},
       {K::kOther, K::kEnter}},
      {"8-bit CSI in UTF-8 split after its first byte",
       true,
       {{0, "\xC2"}, {50, "\x9BM !!"}},
       {K::kOther}},
      {"raw 8-bit CSI outside UTF-8: a report, then Up",
       false,
       {{0,
         "\x9BM !!\x9B"
         "A"}},
       {K::kOther, K::kUp}},
      {"raw 8-bit DCS and ST outside UTF-8, then Enter",
       false,
       {{0,
         "\x90"
         "1$r \x9C\r"}},
       {K::kOther, K::kEnter}},
      {"raw 8-bit SS3 outside UTF-8",
       false,
       {{0,
         "\x8F"
         "B"}},
       {K::kDown}},
      {"a lone C2 is no key", true, {{0, "\xC2"}}, {K::kOther}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(KeysOf(row.chunks, row.utf8), row.keys);
  }
}

// The forms keys take in the modes a terminal may be left in, and what the
// terminal says of each key where it reports events.
TEST(KeyReader, KeysInEveryKeyboardModeAndTheirEvents) {
  using K = Key;
  using E = KeyEvent;
  struct Row {
    const char* bytes;
    Key key;
    KeyEvent event;
  };
  const Row rows[] = {
      {"\x1b[13u", K::kEnter, E::kPress},
      {"\x1b[13;1:1u", K::kEnter, E::kPress},
      {"\x1b[13;1:2u", K::kEnter, E::kRepeat},
      {"\x1b[13;1:3u", K::kEnter, E::kRelease},
      {"\x1b[32u", K::kSpace, E::kPress},
      {"\x1b[27u", K::kEscape, E::kPress},
      {"\x1b[57414u", K::kEnter, E::kPress},
      {"\x1b[13;129u", K::kEnter, E::kPress},  // Num Lock on
      {"\x1b[13;3u", K::kOther, E::kPress},    // Alt+Enter
      {"\x1b[99;5u", K::kInterrupt, E::kPress},
      {"\x1b[99;5:3u", K::kInterrupt, E::kRelease},
      {"\x1b[99:67;6u", K::kOther, E::kPress},  // Ctrl+Shift+C
      {"\x1b[107u", K::kUp, E::kPress},
      {"\x1b[1;1:2B", K::kDown, E::kRepeat},
      {"\x1b[6;1:2~", K::kPageDown, E::kRepeat},
      {"\x1b[27;5;99~", K::kInterrupt, E::kPress},
      {"\x1b[27;2;13~", K::kOther, E::kPress},
      {"\x1bOM", K::kEnter, E::kPress},
      {"\x1b[?11u", K::kReply, E::kPress},
      {"\x1b[>4;2m", K::kReply, E::kPress},
      {"\x1b[?66;1$y", K::kReply, E::kPress},
      {"\x1b[?1004;2$y", K::kReply, E::kPress},
      {"\x1b[I", K::kFocusIn, E::kPress},
      {"\x1b[O", K::kFocusOut, E::kPress},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    KeyReader reader;
    reader.Feed(row.bytes, 0);
    KeyEvent event = KeyEvent::kPress;
    EXPECT_EQ(reader.Next(0, &event), row.key);
    EXPECT_EQ(event, row.event);
    EXPECT_EQ(reader.Next(0), Key::kNone);
  }
  KeyReader reader;
  EXPECT_FALSE(reader.ReportsEvents());
  // Other answers of the same shape say nothing of key events: the keypad
  // mode's, flags without 2; and flags with 2 but without 8, which leave
  // Enter, Space and Escape plain bytes with no event.
  for (const char* reply : {"\x1b[?1u", "\x1b[?9u", "\x1b[?3u", "\x1b[?7u",
                            "\x1b[?66;2$y", "\x1b[?2;2$y"}) {
    SCOPED_TRACE(reply);
    reader.Feed(reply, 0);
    EXPECT_EQ(reader.Next(0), Key::kReply);
    EXPECT_FALSE(reader.ReportsEvents());
  }
  reader.Feed("\x1b[?11u", 0);
  EXPECT_EQ(reader.Next(0), Key::kReply);
  EXPECT_TRUE(reader.ReportsEvents());
  EXPECT_EQ(reader.Reply(), "\x1b[?11u");
}

// Paste markers split anywhere, their pieces up to two seconds apart: the
// pasted text stays pasted.
TEST(KeyReader, PasteMarkersSplitAndStalledStillHoldThePaste) {
  const std::vector<Chunk> rows[] = {
      {{0, "\x1b[20"}, {600, "0~x y\r"}, {605, "\x1b[201~"}},
      {{0, "\x1b[2"}, {1900, "00~a "}, {3000, "\r\x1b[201"}, {4900, "~"}},
      {{0, "\x1b["}, {1990, "200~ \x1b"}, {2500, "[201~"}},
  };
  for (const std::vector<Chunk>& chunks : rows) {
    SCOPED_TRACE(chunks[0].bytes.size());
    EXPECT_EQ(KeysOf(chunks), std::vector<Key>{Key::kOther});
  }
}

TEST(KeyReader, ALoneEscapeWaitsForTheDelay) {
  KeyReader reader;
  EXPECT_EQ(reader.Timeout(0), -1);
  reader.Feed("\x1b", 100);
  EXPECT_EQ(reader.Next(100), Key::kNone);
  EXPECT_EQ(reader.Timeout(100), kEscapeDelay);
  EXPECT_EQ(reader.Next(100 + kEscapeDelay - 1), Key::kNone);
  EXPECT_EQ(reader.Timeout(100 + kEscapeDelay - 1), 1);
  EXPECT_EQ(reader.Next(100 + kEscapeDelay), Key::kEscape);
  EXPECT_EQ(reader.Timeout(100 + kEscapeDelay), -1);
}

TEST(KeyReader, ResetForgetsWhatWasPending) {
  KeyReader reader;
  reader.Feed("\x1b", 0);
  reader.Reset();
  EXPECT_EQ(reader.Next(10 * kEscapeDelay), Key::kNone);
  reader.Feed("\x1b[200~x", 0);
  reader.Reset();
  reader.Feed("\r", 1);
  EXPECT_EQ(reader.Next(1), Key::kEnter);
}

}  // namespace
