#include "BoxLayout.h"

#include <algorithm>
#include <utility>

#include "HostText.h"
#include "Messages.h"
#include "VisibleText.h"

namespace {

int LineWidth(std::u32string_view line) {
  int width = 0;
  for (char32_t c : line) width += ColumnWidth(c);
  return width;
}

// The longest start of text that fits in width columns.
std::u32string_view CutToWidth(std::u32string_view text, int width) {
  int used = 0;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    used += ColumnWidth(text[i]);
    if (used > width) break;
  }
  return text.substr(0, i);
}

std::string MoveTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string Repeat(std::string_view piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// Frame pieces: box drawing for UTF-8 terminals, ASCII for the rest.
struct Frame {
  const char* topLeft;
  const char* topRight;
  const char* bottomLeft;
  const char* bottomRight;
  const char* horizontal;
  const char* vertical;
};
constexpr Frame kUnicodeFrame = {"┌", "┐", "└", "┘", "─", "│"};
constexpr Frame kAsciiFrame = {"+", "+", "+", "+", "-", "|"};

constexpr std::string_view kButton = "< OK >";

// Faint while the box takes no answer, so that a user who pressed too
// early sees why nothing happened, and highlighted once it does.
std::string Button(bool armed) {
  return (armed ? "\x1b[7m" : "\x1b[2m") + std::string(kButton) + "\x1b[0m";
}
constexpr int kButtonWidth = 6;
constexpr int kButtonCursor = 2;  // the cursor rests on the O

}  // namespace

std::vector<std::u32string> WrapText(std::u32string_view text, int width) {
  std::vector<std::u32string> lines;
  std::u32string current;
  int currentWidth = 0;
  size_t lastBlank = std::u32string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(current);
      current.clear();
      currentWidth = 0;
      lastBlank = std::u32string::npos;
      continue;
    }
    int w = ColumnWidth(c);
    if (!current.empty() && currentWidth + w > width) {
      if (c == ' ') {  // the line breaks at this blank, which is dropped
        lines.push_back(current);
        current.clear();
        currentWidth = 0;
        lastBlank = std::u32string::npos;
        continue;
      }
      if (lastBlank != std::u32string::npos) {
        lines.push_back(current.substr(0, lastBlank));
        current.erase(0, lastBlank + 1);
      } else {
        lines.push_back(current);
        current.clear();
      }
      currentWidth = LineWidth(current);
      lastBlank = std::u32string::npos;
      // What followed the last blank holds no blank and may still not leave
      // room for c.
      if (!current.empty() && currentWidth + w > width) {
        lines.push_back(current);
        current.clear();
        currentWidth = 0;
      }
    }
    if (c == ' ') lastBlank = current.size();
    current += c;
    currentWidth += w;
  }
  lines.push_back(current);
  return lines;
}

BoxView::BoxView(std::u32string text, std::u32string caption,
                 const TerminalCharset& charset)
    : text_(std::move(text)), caption_(std::move(caption)), charset_(charset) {}

const std::vector<std::u32string>& BoxView::LinesFor(int width) {
  // Scrolling redraws often; the text is wrapped, measured and encoded for
  // the terminal again only for a new width.
  if (width != wrappedWidth_) {
    lines_ = WrapText(text_, width);
    wrappedWidth_ = width;
    widest_ = 0;
    encoded_.clear();
    widths_.clear();
    for (const auto& line : lines_) {
      encoded_.push_back(charset_.Encode(line));
      widths_.push_back(LineWidth(line));
      widest_ = std::max(widest_, widths_.back());
    }
  }
  return lines_;
}

int BoxView::LastFirst() const {
  return std::max(0, static_cast<int>(lines_.size()) - visible_);
}

BoxDrawing BoxView::Draw(int rows, int columns, bool armed) {
  BoxDrawing drawing;
  std::string& out = drawing.bytes;
  out = "\x1b[0m\x1b[2J";
  bool bordered = columns >= kButtonWidth + 4 && rows >= 4;
  bool bare = !bordered && columns >= kButtonWidth && rows >= 2;
  if (!bordered && !bare) {
    // TRANSLATORS: Alone on a terminal too small for the box (under 10
    // columns or 4 rows), in place of it. At most 40 columns.
    std::u32string note = TranslatedText("Terminal too small");
    // TRANSLATORS: In place of "Terminal too small" where that does not
    // fit; cut to the terminal's width, often under 10 columns. At most 20
    // columns, as short as the language allows.
    if (LineWidth(note) > columns) note = TranslatedText("Too small");
    out += MoveTo(1, 1) +
           charset_.Encode(CutToWidth(charset_.Representable(note), columns)) +
           MoveTo(1, 1);
    drawing.showsButton = false;
    visible_ = 0;
    return drawing;
  }

  const Frame& frame = charset_.IsUtf8() ? kUnicodeFrame : kAsciiFrame;
  int textRoom = bordered ? columns - 4 : columns;
  const std::vector<std::u32string>& lines = LinesFor(textRoom);
  int lineCount = static_cast<int>(lines.size());
  // The blank row above the button goes first when rows are short.
  int spacer = bordered && rows >= 5 ? 1 : 0;
  int chrome = bordered ? 3 + spacer : 1;
  visible_ = std::min(lineCount, rows - chrome);
  first_ = std::clamp(first_, 0, LastFirst());

  if (bordered) {
    int captionWidth = LineWidth(caption_);
    int innerWidth = std::max({kButtonWidth, captionWidth + 2, widest_});
    innerWidth = std::min(innerWidth, textRoom);
    int top = (rows - (visible_ + chrome)) / 2 + 1;
    int left = (columns - (innerWidth + 4)) / 2 + 1;

    std::u32string_view caption = CutToWidth(caption_, innerWidth - 2);
    int captionRule = innerWidth - LineWidth(caption) - 1;
    out += MoveTo(top, left) + frame.topLeft + frame.horizontal + " " +
           charset_.Encode(caption) + " " +
           Repeat(frame.horizontal, captionRule) + frame.topRight;
    for (int k = 0; k < visible_; ++k) {
      size_t line = static_cast<size_t>(first_) + static_cast<size_t>(k);
      out += MoveTo(top + 1 + k, left) + frame.vertical + " " + encoded_[line] +
             std::string(std::max(0, innerWidth - widths_[line]), ' ') + " " +
             frame.vertical;
    }
    int row = top + 1 + visible_;
    if (spacer != 0) {
      out += MoveTo(row++, left) + frame.vertical +
             std::string(innerWidth + 2, ' ') + frame.vertical;
    }
    int before = (innerWidth + 2 - kButtonWidth) / 2;
    int after = innerWidth + 2 - kButtonWidth - before;
    out += MoveTo(row, left) + frame.vertical + std::string(before, ' ') +
           Button(armed) + std::string(after, ' ') + frame.vertical;

    std::string position;
    if (lineCount > visible_) {
      position = " " + std::to_string(first_ + 1) + "-" +
                 std::to_string(first_ + visible_) + "/" +
                 std::to_string(lineCount) + " ";
      if (static_cast<int>(position.size()) + 1 > innerWidth + 2) {
        position.clear();
      }
    }
    int rule = innerWidth + 2 - static_cast<int>(position.size());
    out += MoveTo(row + 1, left) + frame.bottomLeft +
           Repeat(frame.horizontal, rule - 1) + position + frame.horizontal +
           frame.bottomRight;
    out += MoveTo(row, left + 1 + before + kButtonCursor);
    return drawing;
  }

  for (int k = 0; k < visible_; ++k) {
    out += MoveTo(1 + k, 1) +
           encoded_[static_cast<size_t>(first_) + static_cast<size_t>(k)];
  }
  int buttonColumn = (columns - kButtonWidth) / 2 + 1;
  out += MoveTo(visible_ + 1, buttonColumn) + Button(armed) +
         MoveTo(visible_ + 1, buttonColumn + kButtonCursor);
  return drawing;
}

bool BoxView::Scroll(int delta) {
  int first = std::clamp(first_ + delta, 0, LastFirst());
  if (first == first_) return false;
  first_ = first;
  return true;
}

std::string LineModeBox(std::u32string_view text, std::u32string_view caption,
                        const TerminalCharset& charset) {
  std::string out = charset.Encode(caption) + "\n";
  out += std::string(static_cast<size_t>(LineWidth(caption)), '-') + "\n";
  for (const auto& line : WrapText(text, 1 << 30)) {
    out += charset.Encode(line) + "\n";
  }
  return out;
}

std::string LineModePrompt(const TerminalCharset& charset) {
  // TRANSLATORS: After the message, on a terminal that cannot move its
  // cursor; the person's Enter follows on the same line, so keep the blank
  // at the end. "OK" is the box's button, left in English on the box.
  return charset.Encode(TranslatedText("Press Enter for OK: "));
}
