// Rules for showing text that every box shares: how many columns a character
// takes, and what stands in for characters that would act instead of show.
#ifndef PELLORY_VISIBLE_TEXT_H
#define PELLORY_VISIBLE_TEXT_H

#include <string>
#include <string_view>

// Columns a terminal gives c, as wcwidth(3) says in a UTF-8 locale: 0 for
// combining marks, 2 for wide (East Asian, emoji) characters. Characters it
// does not know take 1, as terminals draw them.
int ColumnWidth(char32_t c);

// Replaces what a terminal would act on instead of showing: tab becomes a
// blank, other control characters become visible symbols, so text can never
// move the cursor or change the terminal's state. Line feeds and carriage
// returns stay, for WrapText.
std::u32string VisibleText(std::u32string_view text);

#endif
