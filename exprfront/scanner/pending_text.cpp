#include "exprfront/scanner/pending_text_internal.h"

#include <algorithm>

#include "platform/text/dbcs.h"

namespace exprfront {

namespace {

bool IsLead(unsigned char c) { return win::IsDBCSLeadByte(c); }
bool IsTrail(unsigned char c) { return qor_platform::IsGbkTrailByte(c); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// How the facts of a byte follow from those of the text after it: most bytes
// are named by no rule of literals or of the IF look-ahead and take them as
// they are (a lower-case letter adds itself), the rest are worked out.
enum ByteRule : uint8_t { kWorkedOut, kTakesFacts, kAddsLower };

struct ByteRules {
  constexpr ByteRules() : of() {
    for (int c = 0; c < 256; ++c) of[c] = c >= 0x81 && c <= 0xFE ? kWorkedOut : kTakesFacts;
    for (int c = 'a'; c <= 'z'; ++c) of[c] = kAddsLower;
    for (char c : {'\'', '"', '\n', '\\', ';', '\0', 'T', 't'})
      of[static_cast<unsigned char>(c)] = kWorkedOut;
  }
  uint8_t of[256];
};
constexpr ByteRules kByteRules;

}  // namespace

void PendingText::PushChanged(char c) {
  // What was taken no longer lies on the text below it.
  chars_.resize(size_);
  facts_.resize(size_);
  chars_.push_back(c);
  facts_.push_back(FactsAt(size_));
  ++size_;
}

int PendingText::After(size_t index, size_t count) const {
  if (index < count) return -1;
  unsigned char c = static_cast<unsigned char>(chars_[index - count]);
  // A NUL byte is what the rules see as 0xFF.
  return c == 0 ? 0xFF : c;
}

uint8_t PendingText::Below(size_t index, size_t count) const {
  // Past the end the input ends: every literal is open there.
  return index < count ? static_cast<uint8_t>(kSingleOpen | kDoubleOpen) : facts_[index - count];
}

bool PendingText::OpenFrom(size_t index, char quote) const {
  // The items of a literal, as the scanner's rules take them: a byte that is
  // no line feed, quote, backslash or lead byte; a lead byte and its trail
  // byte, or a lead byte and a low byte; a backslash and the byte or double-
  // byte character after it. A quote or line feed, or a lead byte and one of
  // them, closes the literal.
  const uint8_t bit = quote == '\'' ? kSingleOpen : kDoubleOpen;
  auto openAfter = [&](size_t count) { return (Below(index, count) & bit) != 0; };
  const int c = After(index, 0);
  if (c == quote || c == '\n') return false;
  if (c == '\\') {
    int d = After(index, 1);
    if (d < 0 || d == '\n') return true;
    if (!IsLead(static_cast<unsigned char>(d))) return openAfter(2);
    int e = After(index, 2);
    return e < 0 || !IsTrail(static_cast<unsigned char>(e)) ? true : openAfter(3);
  }
  if (IsLead(static_cast<unsigned char>(c))) {
    int d = After(index, 1);
    if (d < 0) return true;
    if (d == quote || d == '\n') return false;
    if (IsTrail(static_cast<unsigned char>(d)) || d <= 0x3F || d == 0x7F) return openAfter(2);
    return true;
  }
  return openAfter(1);
}

void PendingText::PushText(const std::string& text) {
  const size_t from = size_;
  chars_.resize(from + text.size());
  facts_.resize(from + text.size());
  std::reverse_copy(text.begin(), text.end(), chars_.begin() + static_cast<std::ptrdiff_t>(from));
  // FactsAt through plain pointers: stores of facts may alias the vectors'
  // own members, which would be read again for every byte.
  const char* const chars = chars_.data();
  uint8_t* const facts = facts_.data();
  for (size_t index = from; index < chars_.size(); ++index) {
    const uint8_t rule = kByteRules.of[static_cast<unsigned char>(chars[index])];
    const uint8_t below = index >= 1 ? facts[index - 1] : static_cast<uint8_t>(kSingleOpen | kDoubleOpen);
    if (rule == kTakesFacts)
      facts[index] = below;
    else if (rule == kAddsLower)
      facts[index] = static_cast<uint8_t>(below | kLower);
    else
      facts[index] = WorkedOutFactsAt(index);
  }
  size_ = chars_.size();
}

uint8_t PendingText::FactsAt(size_t index) const {
  const uint8_t rule = kByteRules.of[static_cast<unsigned char>(chars_[index])];
  if (rule != kWorkedOut) {
    // Past the end every literal is open, and no statement has begun.
    const uint8_t below =
        index >= 1 ? facts_[index - 1] : static_cast<uint8_t>(kSingleOpen | kDoubleOpen);
    return rule == kAddsLower ? static_cast<uint8_t>(below | kLower) : below;
  }
  return WorkedOutFactsAt(index);
}

uint8_t PendingText::WorkedOutFactsAt(size_t index) const {
  uint8_t facts = 0;
  if (OpenFrom(index, '\'')) facts |= kSingleOpen;
  if (OpenFrom(index, '"')) facts |= kDoubleOpen;
  const char c = chars_[index];
  if (c == ';') return facts;
  if (c == '\0') return facts | kNulEnd;
  // The IF look-ahead sees the text as whole characters from here on.
  const size_t size = index >= 1 && IsLead(static_cast<unsigned char>(c)) &&
                              IsTrail(static_cast<unsigned char>(chars_[index - 1]))
                          ? 2
                          : 1;
  if (index >= size) facts |= facts_[index - size] & (kThen | kLower | kNulEnd);
  if (size == 1) {
    if (c >= 'a' && c <= 'z') facts |= kLower;
    if (index >= 3 && Upper(c) == 'T' && Upper(chars_[index - 1]) == 'H' &&
        Upper(chars_[index - 2]) == 'E' && Upper(chars_[index - 3]) == 'N')
      facts |= kThen;
  }
  return facts;
}

bool PendingText::LiteralUnclosed(char quote) const {
  if (size_ == 0) return true;
  return (facts_[size_ - 1] & (quote == '\'' ? kSingleOpen : kDoubleOpen)) != 0;
}

bool PendingText::ThenBeforeStatementEnd() const { return size_ != 0 && (facts_[size_ - 1] & kThen); }

void PendingText::UpperToStatementEnd() {
  if (size_ == 0 || !(facts_[size_ - 1] & (kLower | kNulEnd))) return;
  // The characters taken lie on the text this changes: their facts go.
  chars_.resize(size_);
  facts_.resize(size_);
  size_t at = size_ - 1;
  bool nul = false;
  for (;;) {
    const char c = chars_[at];
    if (c == ';') break;
    if (c == '\0') {
      nul = true;
      break;
    }
    size_t size = at >= 1 && IsLead(static_cast<unsigned char>(c)) &&
                          IsTrail(static_cast<unsigned char>(chars_[at - 1]))
                      ? 2
                      : 1;
    if (size == 1) chars_[at] = Upper(c);
    if (at < size) {
      at = 0;
      break;
    }
    at -= size;
  }
  if (nul) {
    chars_.erase(chars_.begin() + static_cast<std::ptrdiff_t>(at));
    facts_.erase(facts_.begin() + static_cast<std::ptrdiff_t>(at));
    --size_;
  }
  for (size_t index = at; index < chars_.size(); ++index) facts_[index] = FactsAt(index);
}

}  // namespace exprfront
