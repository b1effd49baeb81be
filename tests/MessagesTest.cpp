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
#include <string>

#include "BoxLayout.h"
#include "Messages.h"
#include "ScratchFolder.h"
#include "TerminalCharset.h"

namespace {

// What Translate and the terminal's prompt give in a language whose
// catalogue says po; in a child process, since translations are kept for
// the run. "\n" between the two.
std::string TranslatedWith(const std::string& po) {
  ScratchFolder scratch;
  std::filesystem::path folder = scratch.path() / "xx" / "LC_MESSAGES";
  std::filesystem::create_directories(folder);
  std::ofstream(scratch.path() / "xx.po") << po;
  std::string compile = "msgfmt -o '" + (folder / "pellory.mo").string() +
                        "' '" + (scratch.path() / "xx.po").string() + "'";
  if (system(compile.c_str()) != 0) return "msgfmt failed";
  int words[2];
  if (pipe(words) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LANGUAGE", "xx", 1);
    setlocale(LC_MESSAGES, "");
    bindtextdomain(kMessageDomain, scratch.path().c_str());
    bind_textdomain_codeset(kMessageDomain, "UTF-8");
    std::string out = std::string(Translate("Press Enter for OK: ")) + "\n" +
                      LineModePrompt(TerminalCharset("UTF-8"));
    _exit(write(words[1], out.data(), out.size()) ==
                  static_cast<ssize_t>(out.size())
              ? 0
              : 1);
  }
  close(words[1]);
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = read(words[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<size_t>(n));
  }
  close(words[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return out;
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

}  // namespace
