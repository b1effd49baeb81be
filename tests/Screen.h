// A terminal screen for tests that draw on one.
#ifndef PELLORY_TESTS_SCREEN_H
#define PELLORY_TESTS_SCREEN_H

#include <stdlib.h>

#include <string>
#include <vector>

#include "HostText.h"
#include "VisibleText.h"

// A screen of rows by columns that takes what BoxView draws: cursor moves,
// clearing and attributes, and text. Notes any character that would land
// outside the screen.
class Screen {
 public:
  Screen(int rows, int columns)
      : rows_(rows),
        columns_(columns),
        cells_(static_cast<size_t>(rows), std::u32string(columns, U' ')) {}

  void Take(const std::string& bytes) {
    std::u32string text = CodePointsFromUtf16(Utf16FromUtf8(bytes));
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == 0x1b) {
        size_t end = i + 2;
        while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7E))
          ++end;
        std::string parameters(text.begin() + i + 2, text.begin() + end);
        if (text[end] == 'H') {
          row_ = atoi(parameters.c_str());
          column_ = atoi(parameters.c_str() + parameters.find(';') + 1);
        } else if (text[end] == 'J') {
          for (auto& line : cells_) line.assign(columns_, U' ');
        }
        i = end;
        continue;
      }
      int width = ColumnWidth(text[i]);
      if (row_ < 1 || row_ > rows_ || column_ < 1 ||
          column_ + width - 1 > columns_) {
        ++outside_;
        continue;
      }
      cells_[row_ - 1][column_ - 1] = text[i];
      column_ += width;
    }
  }

  // The screen's text, rows joined by line feeds, in UTF-8.
  std::string Text() const {
    std::string out;
    for (const auto& line : cells_) out += Utf8FromCodePoints(line) + "\n";
    return out;
  }
  // The character under the cursor.
  char32_t AtCursor() const {
    if (row_ < 1 || row_ > rows_ || column_ < 1 || column_ > columns_) return 0;
    return cells_[row_ - 1][column_ - 1];
  }
  int outside() const { return outside_; }

 private:
  int rows_, columns_;
  std::vector<std::u32string> cells_;
  int row_ = 1, column_ = 1;
  int outside_ = 0;
};

#endif
