// Laying out and drawing the terminal box: what goes where for a screen of
// a given size, in the terminal's character set, as the bytes that draw it.
#ifndef PELLORY_BOX_LAYOUT_H
#define PELLORY_BOX_LAYOUT_H

#include <string>
#include <string_view>
#include <vector>

#include "TerminalCharset.h"

// Breaks text into lines of at most width columns: at every line feed
// (carriage return, alone or before a line feed, breaks too), else at the
// last blank that fits (the blank is dropped), else inside a token too long
// for a line.
std::vector<std::u32string> WrapText(std::u32string_view text, int width);

// Where the box is drawn on a screen, and in what shape.
struct BoxDrawing {
  std::string bytes;        // clears the screen, draws, parks the cursor
  bool showsButton = true;  // false: too small to show text with the button
};

// The box on a screen of any size, scrolled to some line of its text.
// Shapes, largest first: a bordered box with the caption in its top border
// (10 columns and 4 rows at least); the text and the OK button alone (6 by
// 2); below that a short note that the terminal is too small.
class BoxView {
 public:
  // text and caption as VisibleText and the character set leave them.
  BoxView(std::u32string text, std::u32string caption,
          const TerminalCharset& charset);

  // Lays the box out for rows by columns (each at least 1) and returns what
  // draws it, with the cursor parked on the OK button: highlighted once the
  // box is armed, faint before.
  BoxDrawing Draw(int rows, int columns, bool armed);

  // Scrolls by delta lines; true when the view moved.
  bool Scroll(int delta);
  // Lines a page holds in the last drawing.
  int Page() const { return visible_ < 1 ? 1 : visible_; }

 private:
  const std::vector<std::u32string>& LinesFor(int width);
  int LastFirst() const;

  std::u32string text_;
  std::u32string caption_;
  const TerminalCharset& charset_;
  std::vector<std::u32string> lines_;
  std::vector<std::string> encoded_;  // lines_ in the terminal's bytes
  std::vector<int> widths_;           // lines_' widths in columns
  int wrappedWidth_ = 0;
  int widest_ = 0;  // columns of the widest wrapped line
  int visible_ = 1;
  int first_ = 0;
};

// The box for a terminal that cannot address the cursor: the caption and the
// text as it stands, line by line, as plain lines. LineModePrompt follows
// once the box is armed.
std::string LineModeBox(std::u32string_view text, std::u32string_view caption,
                        const TerminalCharset& charset);
// "Press Enter for OK: " in the user's language and the terminal's bytes.
std::string LineModePrompt(const TerminalCharset& charset);

#endif
