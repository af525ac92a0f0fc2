#include "exprfront/scanner/pending_text_internal.h"

#include "platform/text/dbcs.h"

namespace exprfront {

namespace {

bool IsLead(unsigned char c) { return win::IsDBCSLeadByte(c); }
bool IsTrail(unsigned char c) { return qor_platform::IsGbkTrailByte(c); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

void PendingText::Push(char c) {
  chars_.push_back(c);
  facts_.push_back(FactsAt(chars_.size() - 1));
}

char PendingText::Pop() {
  char c = chars_.back();
  chars_.pop_back();
  facts_.pop_back();
  return c;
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

uint8_t PendingText::FactsAt(size_t index) const {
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
  if (chars_.empty()) return true;
  return (facts_.back() & (quote == '\'' ? kSingleOpen : kDoubleOpen)) != 0;
}

bool PendingText::ThenBeforeStatementEnd() const { return !chars_.empty() && (facts_.back() & kThen); }

void PendingText::UpperToStatementEnd() {
  if (chars_.empty() || !(facts_.back() & (kLower | kNulEnd))) return;
  size_t at = chars_.size() - 1;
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
  }
  for (size_t index = at; index < chars_.size(); ++index) facts_[index] = FactsAt(index);
}

}  // namespace exprfront
