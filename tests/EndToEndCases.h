// Runs of the real program shared by the end-to-end tests of every build.
#ifndef PELLORY_TESTS_END_TO_END_CASES_H
#define PELLORY_TESTS_END_TO_END_CASES_H

#include <string>
#include <vector>

struct EndToEndCase {
  const char* name;
  // Exactly what follows the program's name on the command line. The host,
  // which forms its command line as the name, a blank and the arguments, can
  // only pass this when it is empty or starts with a blank.
  std::u16string afterName;
  // The return file's bytes, with "\n" for the line end; a Windows build
  // writes "\r\n" for each.
  std::string returnFile;
  // A word or two the box must show, in UTF-8 (empty: not checked).
  std::string onScreen;
};

inline bool HostCanPass(const EndToEndCase& c) {
  return c.afterName.empty() || c.afterName[0] == u' ';
}

inline const std::vector<EndToEndCase>& EndToEndCases() {
  static const std::vector<EndToEndCase> cases = {
      {"nothing", u"", "Shown:No Data!\n", "No Data!"},
      {"hello", u" Hello", "Shown:Hello\n", "Hello"},
      {"only blanks", u"   ", "Shown:No Data!\n", "No Data!"},
      {"blanks around", u"   hello  ", "Shown:hello  \n", "hello"},
      {"quotes kept", u" \"quoted phrase\" word",
       "Shown:\"quoted phrase\" word\n", "\"quoted phrase\" word"},
      {"latin and euro", u" caf\u00e9 \u20ac5",
       "Shown:caf\xE9 \xAC"
       "5\n",
       "caf\xC3\xA9 \xE2\x82\xAC"
       "5"},
      {"U+0100 ends the line", u" ab\u0100cd", "Shown:ab\n",
       "ab\xC4\x80"
       "cd"},
      {"emoji", u" x\U0001F600y", "Shown:x=\n", ""},
      {"line feed first", u" \nhello", "Shown:\nhello\n", "hello"},
      {"markup and escapes", u" <b>a & b</b> C:\\new\\temp 50% @home",
       "Shown:<b>a & b</b> C:\\new\\temp 50% @home\n", "C:\\new\\temp"},
      {"249 characters", u" " + std::u16string(249, u'x'),
       "Shown:" + std::string(249, 'x') + "\n", ""},
      {"300 characters", u" " + std::u16string(300, u'y'),
       "Shown:" + std::string(249, 'y') + "\n", ""},
      {"tab after name", u"\thello", "Shown:hello\n", "hello"},
      {"carriage return after name", u"\rhello", "Shown:hello\n", "hello"},
      {"line feed after name", u"\nhello", "Shown:No Data!\n", "No Data!"},
  };
  return cases;
}

#endif
