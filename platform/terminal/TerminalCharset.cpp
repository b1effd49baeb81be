#include "TerminalCharset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <stdint.h>
#include <stdlib.h>

#include <utility>

#include "HostText.h"

namespace {

// A conversion from UTF-8 to another character set, closed with the object.
class Converter {
 public:
  explicit Converter(const std::string& to)
      : handle_(iconv_open(to.c_str(), "UTF-8")) {}
  ~Converter() {
    if (Opened()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // c in the target character set, or false when it has no such character.
  bool Convert(char32_t c, std::string* out) {
    if (!Opened()) return false;
    std::string in = Utf8FromCodePoints(std::u32string_view(&c, 1));
    char buffer[16];
    char* inPointer = in.data();
    size_t inLeft = in.size();
    char* outPointer = buffer;
    size_t outLeft = sizeof buffer;
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    // A non-zero count means a character was replaced by an approximation,
    // which would not be the character itself.
    if (iconv(handle_, &inPointer, &inLeft, &outPointer, &outLeft) != 0 ||
        iconv(handle_, nullptr, nullptr, &outPointer, &outLeft) != 0) {
      return false;
    }
    out->append(buffer, static_cast<size_t>(outPointer - buffer));
    return true;
  }

 private:
  // iconv_open returns (iconv_t)-1 when it fails.
  bool Opened() const { return reinterpret_cast<intptr_t>(handle_) != -1; }
  iconv_t handle_;
};

bool NamesUtf8(std::string_view name) {
  std::string lower;
  for (char c : name) {
    if (c != '-' && c != '_') lower += static_cast<char>(tolower(c));
  }
  return lower.find("utf8") != std::string::npos;
}

}  // namespace

TerminalCharset TerminalCharset::FromEnvironment() {
  locale_t named = newlocale(LC_CTYPE_MASK, "", nullptr);
  if (named != nullptr) {
    TerminalCharset charset(nl_langinfo_l(CODESET, named));
    freelocale(named);
    return charset;
  }
  // A locale that is named but not installed: the C library would fall back
  // to ASCII, but a name that says UTF-8 tells what the terminal expects.
  const char* variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* variable : variables) {
    const char* value = getenv(variable);
    if (value != nullptr && *value != '\0') {
      return TerminalCharset(NamesUtf8(value) ? "UTF-8" : "ANSI_X3.4-1968");
    }
  }
  return TerminalCharset("ANSI_X3.4-1968");
}

TerminalCharset::TerminalCharset(std::string name)
    : name_(std::move(name)), utf8_(NamesUtf8(name_)) {}

std::u32string TerminalCharset::Representable(std::u32string_view text) const {
  if (utf8_) return std::u32string(text);
  Converter converter(name_);
  std::u32string out;
  out.reserve(text.size());
  std::string ignored;
  for (char32_t c : text) {
    ignored.clear();
    bool ascii = c < 0x80;
    out += ascii || converter.Convert(c, &ignored) ? c : U'?';
  }
  return out;
}

std::string TerminalCharset::Encode(std::u32string_view text) const {
  if (utf8_) return Utf8FromCodePoints(text);
  Converter converter(name_);
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (!converter.Convert(c, &out)) {
      out += '?';
    }
  }
  return out;
}
