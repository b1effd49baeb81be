// The terminal's character set, and text converted to it.
#ifndef PELLORY_TERMINAL_CHARSET_H
#define PELLORY_TERMINAL_CHARSET_H

#include <string>
#include <string_view>

// The character set the terminal expects, from the locale the environment
// names (LC_ALL, LC_CTYPE, LANG): UTF-8, or another one, such as ASCII under
// the C locale or ISO-8859-1, to which text is converted.
class TerminalCharset {
 public:
  static TerminalCharset FromEnvironment();
  explicit TerminalCharset(std::string name);

  bool IsUtf8() const { return utf8_; }
  // text with each character the character set cannot hold replaced by '?'.
  std::u32string Representable(std::u32string_view text) const;
  // text in the character set; characters it cannot hold come out as '?'.
  std::string Encode(std::u32string_view text) const;

 private:
  std::string name_;
  bool utf8_;
};

#endif
