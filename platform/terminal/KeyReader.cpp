#include "KeyReader.h"

#include <algorithm>

namespace {

constexpr char kEsc = '\x1b';
// Terminals in bracketed-paste mode wrap pasted text in these.
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";
// A sequence longer than this is garbage, not a key.
constexpr size_t kLongestSequence = 64;

// The length of the C1 control (0x80 to 0x9F) at the start of bytes: 1 for
// a raw byte outside UTF-8, 2 for its encoding in UTF-8; 0 when there is
// none, or while a UTF-8 one is still incomplete (*incomplete set).
size_t C1Length(std::string_view bytes, bool utf8, bool* incomplete) {
  *incomplete = false;
  if (bytes.empty()) return 0;
  unsigned char first = static_cast<unsigned char>(bytes[0]);
  if (!utf8) return first >= 0x80 && first < 0xA0 ? 1 : 0;
  if (first != 0xC2) return 0;
  if (bytes.size() < 2) {
    *incomplete = true;
    return 0;
  }
  unsigned char second = static_cast<unsigned char>(bytes[1]);
  return second >= 0x80 && second < 0xA0 ? 2 : 0;
}

// The length of one coordinate of a mouse report: one byte, or in a UTF-8
// terminal (mode 1005) a two-byte character; 0 while incomplete.
size_t CoordinateLength(std::string_view bytes, bool utf8) {
  if (bytes.empty()) return 0;
  unsigned char first = static_cast<unsigned char>(bytes[0]);
  if (!utf8 || first < 0xC2 || first >= 0xE0) return 1;
  return bytes.size() >= 2 ? 2 : 0;
}

// The length of the escape sequence at the start of bytes (bytes[0] is ESC):
// the whole sequence, or 0 while it is incomplete.
size_t SequenceLength(std::string_view bytes, bool utf8) {
  if (bytes.size() < 2) return 0;
  unsigned char kind = static_cast<unsigned char>(bytes[1]);
  if (kind == '[' && bytes.size() >= 3 && bytes[2] == 'M') {
    // A mouse report in X10 or normal encoding: three coordinates follow,
    // raw, so they are counted rather than read.
    size_t end = 3;
    for (int i = 0; i < 3; ++i) {
      size_t length = CoordinateLength(bytes.substr(end), utf8);
      if (length == 0) return 0;
      end += length;
    }
    return end;
  }
  if (kind == '[') {
    // Control sequence: parameter and intermediate bytes, then a final
    // byte. Anything else ends it early, as a malformed sequence, and is
    // swallowed with it rather than read as a key of its own.
    for (size_t i = 2; i < bytes.size(); ++i) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b < 0x20 || b > 0x3F || i + 1 >= kLongestSequence) return i + 1;
    }
    return 0;
  }
  if (kind == 'O') return bytes.size() >= 3 ? 3 : 0;
  if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
    // A string, ended by BEL or ST (ESC \, or its C1 form), such as a
    // terminal's answer.
    for (size_t i = 2; i < bytes.size(); ++i) {
      if (bytes[i] == '\a') return i + 1;
      if (bytes[i] == kEsc && i + 1 < bytes.size() && bytes[i + 1] == '\\') {
        return i + 2;
      }
      bool incomplete = false;
      size_t c1 = C1Length(bytes.substr(i), utf8, &incomplete);
      if (c1 > 0 && static_cast<unsigned char>(bytes[i + c1 - 1]) == 0x9C) {
        return i + c1;
      }
    }
    return 0;
  }
  if (kind == kEsc) {
    // Alt with a key that itself sends a sequence, or Escape twice.
    size_t rest = SequenceLength(bytes.substr(1), utf8);
    return rest == 0 ? 0 : rest + 1;
  }
  return 2;  // Alt with an ordinary key
}

Key KeyOfSequence(std::string_view sequence) {
  if (sequence.size() < 3 || sequence.substr(1, 2) == "[M") return Key::kOther;
  char final = sequence.back();
  // Arrow keys and Home/End, with or without modifiers (ESC [ 1 ; 5 A).
  if (sequence[1] == 'O' || sequence[1] == '[') {
    switch (final) {
      case 'A':
        return Key::kUp;
      case 'B':
        return Key::kDown;
      case 'H':
        return Key::kHome;
      case 'F':
        return Key::kEnd;
      default:
        break;
    }
  }
  if (sequence[1] != '[' || final != '~') return Key::kOther;
  std::string_view number =
      sequence.substr(2, sequence.find_first_of(";~") - 2);
  if (number == "1" || number == "7") return Key::kHome;
  if (number == "4" || number == "8") return Key::kEnd;
  if (number == "5") return Key::kPageUp;
  if (number == "6") return Key::kPageDown;
  return Key::kOther;
}

}  // namespace

void KeyReader::Feed(std::string_view bytes, Milliseconds now) {
  pending_.append(bytes);
  lastInput_ = now;
}

Key KeyReader::Next(Milliseconds now) {
  while (pasting_) {
    size_t end = pending_.find(kPasteEnd);
    if (end == std::string::npos) {
      // Keep only what may be the start of the end marker.
      size_t keep = std::min(pending_.size(), kPasteEnd.size() - 1);
      pending_.erase(0, pending_.size() - keep);
      return Key::kNone;
    }
    pending_.erase(0, end + kPasteEnd.size());
    pasting_ = false;
  }
  if (pending_.empty()) return Key::kNone;

  // An 8-bit introducer is read as its ESC form: ESC and the byte 0x40 less.
  bool incomplete = false;
  size_t c1 = C1Length(pending_, utf8_, &incomplete);
  if (c1 > 0) {
    char kind = static_cast<char>(pending_[c1 - 1] - 0x40);
    pending_.replace(0, c1, {kEsc, kind});
  } else if (incomplete) {
    if (now - lastInput_ < kEscapeDelay) return Key::kNone;
    pending_.erase(0, 1);
    return Key::kOther;
  }

  char first = pending_[0];
  if (first != kEsc) {
    pending_.erase(0, 1);
    if (first == '\r' || first == '\n') return Key::kEnter;
    if (first == ' ') return Key::kSpace;
    if (first == 'k') return Key::kUp;
    if (first == 'j') return Key::kDown;
    return Key::kOther;
  }

  size_t length = SequenceLength(pending_, utf8_);
  if (length == 0) {
    if (now - lastInput_ < Patience()) return Key::kNone;
    bool lone = pending_.size() == 1;
    pending_.clear();
    return lone ? Key::kEscape : Key::kOther;
  }
  std::string_view sequence(pending_.data(), length);
  Key key = KeyOfSequence(sequence);
  if (sequence == kPasteStart) pasting_ = true;
  pending_.erase(0, length);
  return key;
}

Milliseconds KeyReader::Patience() const {
  bool pasteStart = pending_.size() >= 2 &&
                    pending_.size() < kPasteStart.size() &&
                    kPasteStart.compare(0, pending_.size(), pending_) == 0;
  return pasteStart ? kPasteStall : kEscapeDelay;
}

Milliseconds KeyReader::Timeout(Milliseconds now) const {
  if (pending_.empty() || pasting_) return -1;
  return std::max<Milliseconds>(0, lastInput_ + Patience() - now);
}

void KeyReader::Reset() {
  pending_.clear();
  pasting_ = false;
}
