#include "KeyReader.h"

#include <algorithm>

namespace {

constexpr char kEsc = '\x1b';
// Terminals in bracketed-paste mode wrap pasted text in these.
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";
// A sequence longer than this is garbage, not a key.
constexpr size_t kLongestSequence = 64;

// The length of the escape sequence at the start of bytes (bytes[0] is ESC):
// the whole sequence, or 0 while it is incomplete.
size_t SequenceLength(std::string_view bytes) {
  if (bytes.size() < 2) return 0;
  unsigned char kind = static_cast<unsigned char>(bytes[1]);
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
    // A string, ended by BEL or ST (ESC \), such as a terminal's answer.
    for (size_t i = 2; i < bytes.size(); ++i) {
      if (bytes[i] == '\a') return i + 1;
      if (bytes[i] == kEsc && i + 1 < bytes.size() && bytes[i + 1] == '\\') {
        return i + 2;
      }
    }
    return 0;
  }
  if (kind == kEsc) {
    // Alt with a key that itself sends a sequence, or Escape twice.
    size_t rest = SequenceLength(bytes.substr(1));
    return rest == 0 ? 0 : rest + 1;
  }
  return 2;  // Alt with an ordinary key
}

Key KeyOfSequence(std::string_view sequence) {
  if (sequence.size() < 3) return Key::kOther;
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

  char first = pending_[0];
  if (first != kEsc) {
    pending_.erase(0, 1);
    if (first == '\r' || first == '\n') return Key::kEnter;
    if (first == ' ') return Key::kSpace;
    if (first == 'k') return Key::kUp;
    if (first == 'j') return Key::kDown;
    return Key::kOther;
  }

  size_t length = SequenceLength(pending_);
  if (length == 0) {
    if (now - lastInput_ < kEscapeDelay) return Key::kNone;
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

Milliseconds KeyReader::Timeout(Milliseconds now) const {
  if (pending_.empty() || pasting_) return -1;
  return std::max<Milliseconds>(0, lastInput_ + kEscapeDelay - now);
}

void KeyReader::Reset() {
  pending_.clear();
  pasting_ = false;
}
