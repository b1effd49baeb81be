#include "Messages.h"

#include <libintl.h>
#include <locale.h>
#include <unistd.h>

#include <map>
#include <new>

#include "HostText.h"
#include "VisibleText.h"

void BindMessages() {
  setlocale(LC_MESSAGES, "");
  std::string folder = ProgramFolder();
  if (!folder.empty()) {
    std::string installed = folder + PELLORY_LOCALE_FROM_PROGRAM;
    bindtextdomain(kMessageDomain, access(installed.c_str(), F_OK) == 0
                                       ? installed.c_str()
                                       : (folder + "locale").c_str());
  }
  // UTF-8 whatever the terminal's character set: the boxes convert it as
  // they convert the user's text.
  bind_textdomain_codeset(kMessageDomain, "UTF-8");
}

const char* Translate(const char* message) {
  const char* translated = dgettext(kMessageDomain, message);
  if (translated == message) return message;
  // A catalogue is a file from outside the program: its words pass the
  // filter the user's text passes before they reach the terminal or
  // standard error, so none can move the cursor or change the terminal.
  // Kept for the run, since callers hold on to what they are given.
  try {
    static auto* visible = new std::map<const char*, std::string>;
    auto found = visible->find(message);
    if (found == visible->end()) {
      std::string shown = Utf8FromCodePoints(
          VisibleText(CodePointsFromUtf16(Utf16FromUtf8(translated))));
      found = visible->emplace(message, std::move(shown)).first;
    }
    return found->second.c_str();
  } catch (const std::bad_alloc&) {
    return message;  // the program's own words are safe as they are
  }
}

std::u32string TranslatedText(const char* message) {
  return CodePointsFromUtf16(Utf16FromUtf8(Translate(message)));
}
