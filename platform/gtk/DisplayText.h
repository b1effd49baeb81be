// The text as the desktop box's text view holds it. GtkTextView lays out a
// whole paragraph at once, and Pango puts a hyphen wherever it breaks inside
// a word; so the view gets the text with two kinds of characters added, which
// the user never gets back (copying takes them out):
//  - a zero-width space between the characters of a run too long to fit on a
//    line, so that it wraps at the edge with nothing drawn there;
//  - a line feed after at most kParagraphLimit characters of one paragraph,
//    since a paragraph of a megabyte takes Pango seconds to lay out.
#ifndef PELLORY_DISPLAY_TEXT_H
#define PELLORY_DISPLAY_TEXT_H

#include <stddef.h>

#include <string>
#include <string_view>
#include <vector>

// Characters in one paragraph of the view, added ones included.
constexpr size_t kParagraphLimit = 4096;

struct DisplayText {
  std::u32string text;
  // Where added characters are in text, in increasing order.
  std::vector<size_t> added;
};

// text as the view holds it. A run of more than longRun characters without a
// blank gets a zero-width space after each character, except where that would
// part a character from the marks and joiners that follow it. A paragraph
// longer than the limit is cut after its last blank in the final quarter,
// else at the limit itself (moved back over marks and joiners).
DisplayText MakeDisplayText(std::u32string_view text, size_t longRun,
                            size_t paragraphLimit = kParagraphLimit);

// The characters of shown[from, to) that the user's text holds: the added
// ones taken out.
std::u32string UserText(const DisplayText& shown, size_t from, size_t to);

#endif
