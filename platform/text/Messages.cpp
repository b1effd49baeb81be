#include "Messages.h"

#include <libintl.h>
#include <locale.h>
#include <unistd.h>

#include "HostText.h"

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
  return dgettext(kMessageDomain, message);
}

std::u32string TranslatedText(const char* message) {
  return CodePointsFromUtf16(Utf16FromUtf8(Translate(message)));
}
