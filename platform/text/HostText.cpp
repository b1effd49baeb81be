/*
 * Converts text between UTF-8, UTF-16 and code points, and builds the command line and paths that
 * depend on the host. CommandLineFromArguments joins the arguments as bytes and passes them
 * through Utf16FromUtf8, which relies on SequenceLength to tell well-formed sequences from stray
 * bytes. Going outward, CodePointsFromUtf16 pairs surrogates and Utf8FromCodePoints encodes code
 * points as bytes. Malformed input is replaced during decoding rather than reported. The functions
 * share no state and can be called in any order.
 */
#include "HostText.h"

#include <limits.h>
#include <unistd.h>

namespace {

void AppendUtf16(char32_t c, std::u16string* out) {
  if (c < 0x10000) {
    out->push_back(static_cast<char16_t>(c));
  } else {
    // The 20 bits left are split in two: U+1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
    c -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at the start of bytes, or 0.
// The second byte's range depends on the first, which rules out overlong
// forms, encoded surrogates and values above U+10FFFF.
size_t SequenceLength(std::string_view bytes) {
  auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = at(0);
  size_t length;
  unsigned char low = 0x80, high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The size test must come first, since at(1) would otherwise read past the end of a cut-off
  // sequence.
  if (bytes.size() < length || at(1) < low || at(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!IsContinuation(at(i))) return 0;
  }
  return length;
}

}  // namespace

std::u16string CommandLineFromArguments(int argc, const char* const* argv) {
  std::string line = "\"";
  if (argc > 0 && argv[0] != nullptr) {
    for (const char* p = argv[0]; *p != '\0'; ++p) {
      // A quote inside the program name would end the quoted part early, so it is dropped.
      if (*p != '"') line += *p;
    }
  }
  line += "\" ";
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    // Arguments go in as they stand, with no quoting added: "a b" alone and "a", "b" give the same
    // line.
    line += argv[i];
  }
  return Utf16FromUtf8(line);
}

std::u16string Utf16FromUtf8(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    size_t length = SequenceLength(bytes.substr(i));
    unsigned char lead = static_cast<unsigned char>(bytes[i]);
    if (length == 0) {
      // A byte that starts no valid sequence becomes the unit of the same value, so a lone 0xE9
      // gives U+00E9, and decoding restarts at the next byte.
      out.push_back(lead);
      ++i;
      continue;
    }
    // The shift leaves the lead byte's payload bits: 0x0F for length 3, so E2 82 AC gives 2, then
    // 0x82, then 0x20AC.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    AppendUtf16(c, &out);
    i += length;
  }
  return out;
}

std::u32string CodePointsFromUtf16(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      // A surrogate without its partner becomes U+FFFD, so the result never holds surrogates.
      out.push_back(0xFFFD);
    } else {
      out.push_back(unit);
    }
  }
  return out;
}

std::string Utf8FromCodePoints(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string HostPathFromDevicePath(std::string_view root,
                                   std::string_view devicePath) {
  // No separator is added: "/r" and "\a\b" give "/r/a/b".
  std::string path(root);
  for (char c : devicePath) path += c == '\\' ? '/' : c;
  return path;
}

std::string ProgramFolder() {
  char self[PATH_MAX];
  // readlink writes no terminator, so the string is built from the returned length.
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return std::string();
  std::string folder(self, static_cast<size_t>(length));
  // Keeps the last slash, so a file name can be appended directly.
  folder.erase(folder.rfind('/') + 1);
  return folder;
}

std::optional<std::string> RootFolder(std::string_view root,
                                      std::string_view home) {
  // "~name" does not match and is returned unchanged.
  bool fromHome = root == "~" || root.substr(0, 2) == "~/";
  if (!fromHome) return std::string(root);
  if (home.empty()) return std::nullopt;
  std::string folder(home);
  // Drops only the tilde: "~/x" with home "/home/u" gives "/home/u/x".
  folder += root.substr(1);
  return folder;
}
