// Character tests, splitting, ordering, keys and scores, and double-byte helpers.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "base/text/text.h"
#include "platform/text/dbcs.h"

namespace qor_base {
namespace {

// The C library classifies only byte values; larger ones are no character.
template <int (*Classify)(int)>
int ClassifyValue(int c) {
  // The C functions are undefined for negative values other than EOF, so the range test has to
  // come before the call.
  return c <= 0 || c > 255 ? 0 : Classify(c);
}

// Null and empty text pass, so a caller that needs at least one character must check with EmptyStr
// as well. High bytes are refused before Classify, which keeps both halves of a double-byte
// character out whatever the locale.
template <int (*Classify)(int)>
bool AllAscii(const char* s) {
  if (!s) return true;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
    if (*p >= 0x80 || !Classify(*p)) return false;
  return true;
}

uint32_t RotateLeft(uint32_t v, unsigned n) {
  // The count wraps at 32, and zero is handled apart because a shift by the full 32 bits is
  // undefined.
  n &= 31;
  return n ? (v << n) | (v >> (32 - n)) : v;
}

bool IsDecimalDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

int text::IsDigit(int c) { return ClassifyValue<std::isdigit>(c); }
int text::IsAlNum(int c) { return ClassifyValue<std::isalnum>(c); }
int text::IsAlpha(int c) { return ClassifyValue<std::isalpha>(c); }
int text::IsSpace(int c) { return ClassifyValue<std::isspace>(c); }
bool text::IsDigit(const char* s) { return AllAscii<std::isdigit>(s); }
bool text::IsAlNum(const char* s) { return AllAscii<std::isalnum>(s); }
bool text::IsAlpha(const char* s) { return AllAscii<std::isalpha>(s); }
bool text::EmptyStr(const char* s) { return !s || !*s; }
bool text::EmptyStr(const char16_t* s) { return !s || !*s; }

// The GBK search skips trail bytes. After a separator at the very end, from equals the size and
// the last substr yields the empty piece: "a," gives "a" and "".
void text::QorStrSplit(char separator, const std::string& s, std::vector<std::string>& pieces) {
  if (s.empty()) return;
  size_t from = 0;
  for (size_t at; (at = qor_platform::GbkFind(s, separator, from)) != std::string::npos; from = at + 1)
    pieces.push_back(s.substr(from, at - from));
  pieces.push_back(s.substr(from));
}

size_t text::FindInString(std::string& s, char c) {
  const size_t at = qor_platform::GbkFindLast(s, c);
  return at == std::string::npos ? s.size() : at;
}

// The vector must already be sorted from start onward. The scan stops at the first element not
// below s, so checking that one element finds a duplicate, and an allowed duplicate goes in front
// of its equals.
void text::InsertSortedStringArray(std::vector<std::string>& sorted, const char* s,
                                   bool allow_duplicates, int start) {
  if (!s) return;
  size_t i = start > 0 ? std::min(size_t(start), sorted.size()) : 0;
  while (i < sorted.size() && sorted[i].compare(s) < 0) ++i;
  if (i < sorted.size() && sorted[i] == s && !allow_duplicates) return;
  sorted.insert(sorted.begin() + long(i), s);
}

// Null hashes like the empty string. The result has 28 hash bits under a fixed top digit 6, so
// different keys can share an ID.
uint32_t text::StrKeyToID(const char* key) {
  uint32_t h = 0;
  for (const char* p = key; p && *p; ++p) {
    // The explicit signed type gives the same IDs where plain char is unsigned. Byte 0xD6 becomes
    // -42, its remainder is -10, and the rotation is by 22.
    const int c = static_cast<signed char>(*p);
    // A negative byte rotates by its remainder taken modulo 32, as the x86 rotation does.
    h = RotateLeft(h + uint32_t(c), unsigned(c % 16)) ^ (uint32_t(c) * 0x09C7A5C4u + 0x7CA529DEu);
  }
  return (h & 0x0FFFFFFFu) | 0x60000000u;
}

// Sums a penalty for a match, lower being better: the text size, the position times 2^24, then
// neighboring characters by weight. "605" with "60" scores 3 + (6 << 16) = 393219. A miss returns
// the maximum without adding base, so callers can compare against it.
uint32_t text::StrDistance(const char* s, const char* pattern, int base, bool wildcard) {
  const uint32_t kNoMatch = 0xFFFFFFFFu;
  if (!s || !pattern) return kNoMatch;
  if (*pattern == '*') {
    ++pattern;
    wildcard = true;
  }
  if (!*pattern) return kNoMatch;
  const std::string_view textv(s), patternv(pattern);
  const size_t found = qor_platform::GbkFind(textv, patternv);
  if (found == std::string_view::npos) return kNoMatch;
  if (!wildcard && found != 0) return kNoMatch;
  size_t position = found, length = patternv.size();
  // Reading the first character needs no size check: a nonempty pattern was found, so the text is
  // not empty.
  if (wildcard && textv[0] == '*' && found == 1) {
    // A "*" at the start of the text counts as part of a match at the start.
    position = 0;
    // The length grows as the position shrinks, so the end of the match stays where it was.
    length += 1;
    wildcard = false;
  }
  const uint32_t size = uint32_t(textv.size());
  uint32_t score = size + uint32_t(position) * (1u << 24);
  if (wildcard && position != 0) score += 0xFF0000u;
  const size_t end = position + length;
  const unsigned shifts[3] = {16, 8, 0};
  if (end < textv.size()) {
    for (size_t k = 0; k < 3 && end + k < textv.size(); ++k) {
      const unsigned char c = static_cast<unsigned char>(textv[end + k]);
      // Digits count 1 to 10 so that a following "0" still costs more than no character at all.
      // The nearest character weighs most.
      score += uint32_t(IsDecimalDigit(c) ? c - '0' + 1 : c) << shifts[k];
    }
  } else {
    // With nothing after the match, the characters before it break ties, read backwards from the
    // match. Here "0" counts 0 and "A" counts 65 - 55 = 10.
    score += size + uint32_t(position);
    for (size_t k = 0; k < 3 && k < position; ++k) {
      const unsigned char c = static_cast<unsigned char>(textv[position - 1 - k]);
      const unsigned value = IsDecimalDigit(c) ? unsigned(c - '0') : unsigned(c - 55) & 0xFF;
      score += uint32_t(value) << shifts[k];
    }
  }
  return score + uint32_t(base);
}

bool text::IsAllZero(const void* bytes, int count) {
  // The count is tested before the pointer, so null with a count of zero is true, while null with
  // a positive count is false.
  if (count <= 0) return true;
  if (!bytes) return false;
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  return std::all_of(p, p + count, [](unsigned char b) { return b == 0; });
}

// Without char_safe exactly length bytes are copied, so the buffer must hold that many. With it,
// the copy ends at the first zero and leaves out a character cut by the limit.
std::string text::MakeString(const char* s, int length, bool char_safe) {
  if (!s || length <= 0) return {};
  if (!char_safe) return std::string(s, size_t(length));
  const std::string_view view(s, strnlen(s, size_t(length)));
  size_t i = 0;
  while (i < view.size()) {
    const size_t n = qor_platform::GbkCharSize(view, i);
    // A lead byte that ends the prefix lacks its trail byte.
    if (n == 1 && i + 1 == view.size() && win::IsDBCSLeadByte(static_cast<unsigned char>(view[i]))) break;
    i += n;
  }
  return std::string(s, i);
}

size_t text::DBCSStrLen(const char* s) { return s ? qor_platform::GbkLength(s) : 0; }

bool text::HasDBCSChar(const char* s) {
  if (!s) return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
    if (win::IsDBCSLeadByte(*p)) return true;
  return false;
}

std::string text::StrFromRawText(const char* buffer, int length) {
  if (!buffer || length <= 0) return {};
  // The buffer may lack a terminator, since the scan stops after length bytes.
  return std::string(buffer, strnlen(buffer, size_t(length)));
}

int text::FindStrLenLimit(const char* s, int limit) {
  if (!s || limit <= 0) return 0;
  // One byte of the limit is set aside for the terminating zero.
  const size_t room = size_t(limit) - 1;
  const size_t length = strnlen(s, size_t(limit));
  if (length <= room) return int(length);
  // Here a pair is two successive bytes that both have the high bit set.
  size_t i = 0;
  while (i < room) {
    // Reading s[i + 1] stays inside the text: past the early return there are at least limit
    // nonzero bytes, and i + 1 is at most limit - 1.
    const bool pair = (s[i] & 0x80) && (s[i + 1] & 0x80);
    const size_t n = pair ? 2 : 1;
    if (i + n > room) break;
    i += n;
  }
  return int(i);
}

std::string text::WordToString(unsigned short word) {
  // Shifting fixes the low byte first on any machine, and the explicit size below keeps a zero
  // byte in the string.
  const char bytes[2] = {static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
  return std::string(bytes, 2);
}

}  // namespace qor_base
