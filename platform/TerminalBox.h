// The message box on a text terminal, for hosts without a desktop.
#ifndef PELLORY_TERMINAL_BOX_H
#define PELLORY_TERMINAL_BOX_H

#include <string>
#include <string_view>
#include <vector>

// Columns a terminal gives c: 0 for combining marks, 2 for wide (East Asian,
// emoji) characters, 1 for the rest.
int ColumnWidth(char32_t c);

// Replaces what a terminal would act on instead of showing: tab becomes a
// blank, other control characters become visible symbols, so text can never
// move the cursor or change the terminal's state. Line feeds and carriage
// returns stay, for WrapText.
std::u32string VisibleText(std::u32string_view text);

// Breaks text into lines of at most width columns: at every line feed
// (carriage return, alone or before a line feed, breaks too), else at the
// last blank that fits (the blank is dropped), else inside a token too long
// for a line.
std::vector<std::u32string> WrapText(std::u32string_view text, int width);

enum class TerminalBoxResult {
  kDismissed,     // shown, and the user acknowledged it
  kNoTerminal,    // no controlling terminal to show it on
  kTerminalGone,  // the terminal hung up before the user acknowledged
};

// Shows text in a bordered box with caption in its top border and an OK
// button, on the controlling terminal whatever standard input is, and waits
// until Enter, Space or Escape acknowledges it. Arrow keys, Page Up/Down,
// Home and End scroll text taller than the screen. The terminal's modes and
// screen are restored before it returns. Interrupt and termination signals
// restore the terminal, then end the process as they would have.
TerminalBoxResult ShowTerminalBox(std::u16string_view text,
                                  std::u16string_view caption);

#endif
