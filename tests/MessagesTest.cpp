// The program's own words come from catalogues, files from outside the
// program; what a terminal would act on in them is made visible, as in the
// user's text.
#include <gtest/gtest.h>
#include <libintl.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "BoxLayout.h"
#include "Messages.h"
#include "ScratchFolder.h"
#include "Screen.h"
#include "TerminalCharset.h"

namespace {

// What words gives in a child process whose language is language, with
// the catalogues in folder: translations are kept for the run.
std::string InLanguage(const std::string& folder, const char* language,
                       const std::function<std::string()>& words) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LANGUAGE", language, 1);
    setlocale(LC_MESSAGES, "");
    bindtextdomain(kMessageDomain, folder.c_str());
    bind_textdomain_codeset(kMessageDomain, "UTF-8");
    std::string out = words();
    _exit(write(pipeEnds[1], out.data(), out.size()) ==
                  static_cast<ssize_t>(out.size())
              ? 0
              : 1);
  }
  close(pipeEnds[1]);
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<size_t>(n));
  }
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return out;
}

// What Translate and the terminal's prompt give in a language whose
// catalogue says po, "\n" between the two.
std::string TranslatedWith(const std::string& po) {
  ScratchFolder scratch;
  std::filesystem::path folder = scratch.path() / "xx" / "LC_MESSAGES";
  std::filesystem::create_directories(folder);
  std::ofstream(scratch.path() / "xx.po") << po;
  std::string compile = "msgfmt -o '" + (folder / "pellory.mo").string() +
                        "' '" + (scratch.path() / "xx.po").string() + "'";
  if (system(compile.c_str()) != 0) return "msgfmt failed";
  return InLanguage(scratch.path(), "xx", [] {
    return std::string(Translate("Press Enter for OK: ")) + "\n" +
           LineModePrompt(TerminalCharset("UTF-8"));
  });
}

TEST(Messages, ACataloguesControlCharactersReachNoTerminal) {
  const std::string header =
      "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
  // Clears the screen, sets the window's title, rings the bell.
  std::string out = TranslatedWith(
      header +
      "msgid \"Press Enter for OK: \"\n"
      "msgstr \"\\033[2J\\033]0;owned\\a\\tWeiter mit Enter: \"\n");
  SCOPED_TRACE(out);
  ASSERT_NE(out.find("Weiter mit Enter: "), std::string::npos);
  for (char control : {'\x1b', '\a', '\t'}) {
    EXPECT_EQ(out.find(control), std::string::npos) << int(control);
  }
  // A plain translation passes as it stands.
  EXPECT_EQ(TranslatedWith(header + "msgid \"Press Enter for OK: \"\n"
                                    "msgstr \"Entrée pour OK : \"\n"),
            "Entrée pour OK : \nEntrée pour OK : ");
}

int Width(const std::string& utf8) {
  int width = 0;
  for (char32_t c : CodePointsFromUtf16(Utf16FromUtf8(utf8))) {
    width += ColumnWidth(c);
  }
  return width;
}

// Each shipped language's words where a terminal shows them: the note that
// the terminal is too small, whole, at 20 and 40 columns (the longer
// wording where it fits, else the shorter), and the line mode's prompt
// ending in the blank the answer follows. Words left in English mean a
// catalogue that is missing or not found.
TEST(Messages, EachLanguageFitsANarrowTerminalAndLineMode) {
  const std::string english[] = {"Terminal too small", "Too small",
                                 "Press Enter for OK: "};
  for (const char* language : {"de", "es", "fr"}) {
    SCOPED_TRACE(language);
    // Each field on a line: the three words translated, then the note as
    // drawn on one row of 20 and of 40 columns, then the line-mode prompt.
    std::string out = InLanguage(PELLORY_BUILD_LOCALE, language, [&] {
      std::string fields;
      for (const std::string& words : english) {
        fields += std::string(Translate(words.c_str())) + "\n";
      }
      TerminalCharset utf8("UTF-8");
      BoxView view(U"Hello", U"Pellory", utf8);
      for (int columns : {20, 40}) {
        Screen screen(1, columns);
        screen.Take(view.Draw(1, columns, false).bytes);
        fields += screen.Text();
      }
      return fields + LineModePrompt(utf8) + "\n";
    });
    std::vector<std::string> field;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) field.push_back(line);
    ASSERT_EQ(field.size(), 6u) << out;
    for (int i = 0; i < 3; ++i) EXPECT_NE(field[i], english[i]);
    const std::string& note = field[0];
    const std::string& shortNote = field[1];
    EXPECT_LE(Width(shortNote), 20) << shortNote;
    for (int i : {3, 4}) {
      int columns = i == 3 ? 20 : 40;
      SCOPED_TRACE(columns);
      std::string shown =
          field[i].substr(0, field[i].find_last_not_of(' ') + 1);
      EXPECT_EQ(shown, Width(note) <= columns ? note : shortNote);
    }
    EXPECT_EQ(field[5], field[2]);
    EXPECT_EQ(field[2].back(), ' ');
  }
}

}  // namespace
