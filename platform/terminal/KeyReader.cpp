#include "KeyReader.h"

#include <algorithm>
#include <vector>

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

// The numbers of a control sequence's parameter: "13:2" is {13, 2}; an
// empty one is 0.
std::vector<long> SubParameters(std::string_view parameter) {
  std::vector<long> numbers(1, 0);
  for (char c : parameter) {
    if (c == ':') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9' && numbers.back() < 10000000) {
      numbers.back() = numbers.back() * 10 + (c - '0');
    }
  }
  return numbers;
}

// A key by its Unicode code point, as the kitty protocol and
// modifyOtherKeys send it, with the modifier bits (1 shift, 2 alt, 4 ctrl,
// ...; the lock keys left out).
Key KeyOfCode(long code, long modifiers) {
  modifiers &= ~(64 | 128);
  if (modifiers == 4 && (code == 'c' || code == 'C')) return Key::kInterrupt;
  if (modifiers != 0) return Key::kOther;
  switch (code) {
    case 13:
    case 57414:  // keypad Enter
      return Key::kEnter;
    case ' ':
      return Key::kSpace;
    case 27:
      return Key::kEscape;
    case 'k':
      return Key::kUp;
    case 'j':
      return Key::kDown;
    default:
      return Key::kOther;
  }
}

Key KeyOfSequence(std::string_view sequence, KeyEvent* event) {
  *event = KeyEvent::kPress;
  if (sequence.size() < 3 || sequence.substr(1, 2) == "[M") return Key::kOther;
  char final = sequence.back();
  if (sequence[1] == 'O') {
    if (final == 'M') return Key::kEnter;  // keypad Enter, application mode
  }
  if (sequence == "\x1b[I") return Key::kFocusIn;
  if (sequence == "\x1b[O") return Key::kFocusOut;
  std::vector<std::vector<long>> parameters;
  if (sequence[1] == '[') {
    char first = sequence[2];
    // The answers of a terminal to the box's queries: the kitty protocol's
    // flags (? FLAGS u), modifyOtherKeys (> 4 ; N m), a mode (? N ; S $ y).
    if (first == '?' || first == '>' || first == '=' || first == '<') {
      return first == '<' ? Key::kOther : Key::kReply;
    }
    std::string_view body = sequence.substr(2, sequence.size() - 3);
    size_t start = 0;
    while (true) {
      size_t end = body.find(';', start);
      parameters.push_back(SubParameters(body.substr(start, end - start)));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    // The event a reporting terminal adds to the modifiers (1;1:2A).
    if (parameters.size() >= 2 && parameters[1].size() >= 2) {
      long kind = parameters[1][1];
      if (kind == 2) *event = KeyEvent::kRepeat;
      if (kind == 3) *event = KeyEvent::kRelease;
    }
  }
  long modifiers =
      parameters.size() >= 2 && parameters[1][0] > 0 ? parameters[1][0] - 1 : 0;
  if (sequence[1] == '[' && final == 'u') {
    return KeyOfCode(parameters[0][0], modifiers);
  }
  if (sequence[1] == '[' && final == '~' && parameters[0][0] == 27 &&
      parameters.size() >= 3) {
    return KeyOfCode(parameters[2][0], modifiers);  // modifyOtherKeys
  }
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
  switch (parameters[0][0]) {
    case 1:
    case 7:
      return Key::kHome;
    case 4:
    case 8:
      return Key::kEnd;
    case 5:
      return Key::kPageUp;
    case 6:
      return Key::kPageDown;
    default:
      return Key::kOther;
  }
}

// Whether a terminal's answer is the kitty protocol's flags with both key
// events (2) and every key as an escape code (8) among them.
bool AsksForEvents(std::string_view reply) {
  if (reply.size() < 5 || reply.substr(1, 2) != "[?" || reply.back() != 'u') {
    return false;
  }
  const int kEvents = 2, kAllKeys = 8;
  long flags = SubParameters(reply.substr(3, reply.size() - 4))[0];
  return (flags & (kEvents | kAllKeys)) == (kEvents | kAllKeys);
}

}  // namespace

void KeyReader::Feed(std::string_view bytes, Milliseconds now) {
  pending_.append(bytes);
  lastInput_ = now;
}

Key KeyReader::Next(Milliseconds now, KeyEvent* event) {
  KeyEvent ignored;
  if (event == nullptr) event = &ignored;
  *event = KeyEvent::kPress;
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
  bool lineEnd = first == '\n' || first == '\0';
  if (lineEnd && carriageReturn_ >= 0 &&
      lastInput_ - carriageReturn_ <= kLineEndWindow) {
    carriageReturn_ = -1;
    pending_.erase(0, 1);
    return Next(now, event);
  }
  carriageReturn_ = first == '\r' ? lastInput_ : -1;
  if (first != kEsc) {
    pending_.erase(0, 1);
    if (first == '\r' || first == '\n') return Key::kEnter;
    if (first == ' ') return Key::kSpace;
    // Ctrl-C as a byte: on a terminal whose interrupt key signals another
    // session, the box reads it itself.
    if (first == '\x03') return Key::kInterrupt;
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
  Key key = KeyOfSequence(sequence, event);
  if (key == Key::kReply) {
    reply_.assign(sequence);
    if (AsksForEvents(sequence)) reportsEvents_ = true;
  }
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
  carriageReturn_ = -1;
}
