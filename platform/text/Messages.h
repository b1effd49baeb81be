// The host build's own words, its prompts and its lines on standard error,
// in the user's language through gettext. What the program exists to show
// and write (the caption "Pellory", "No Data!", "Shown:" and the user's
// text) never passes through here, so the return file's bytes never depend
// on the language.
#ifndef PELLORY_MESSAGES_H
#define PELLORY_MESSAGES_H

#include <string>

// The gettext domain, and the catalogues' file name without ".mo".
constexpr const char* kMessageDomain = "pellory";

// Takes the language from the environment (LC_ALL, LC_MESSAGES, LANG,
// LANGUAGE) and binds the catalogues installed relative to the program, so
// that a moved install still finds them, or those beside it in the build
// tree. Touches no other locale category: the boxes read the character set
// on their own. Call once at start-up; until then every message is English.
void BindMessages();

// message in the user's language, as UTF-8, with what a terminal would act
// on made visible as in the user's text (VisibleText.h); message itself
// when the language has no translation of it, or memory is short.
const char* Translate(const char* message);

// Marks a message kept before it is translated, so that the catalogues'
// template lists it; returns it as it stands.
constexpr const char* N_(const char* message) { return message; }

// Translate's result as code points, for drawing.
std::u32string TranslatedText(const char* message);

#endif
