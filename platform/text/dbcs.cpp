/*
 * Searches, measures, case-folds and compares code page 936 text without taking a trail byte for a
 * character. The scans step forward by GbkCharSize, because a byte's role depends on what stands
 * before it; even the searches for a last match walk from the front. Positions are byte offsets,
 * and a starting offset has to lie on a character boundary.
 */
#include "platform/text/dbcs.h"

namespace qor_platform {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Only single-byte characters are changed, so in D6 61 the trail byte, which equals 'a', stays as
// it is. Neither length nor boundaries move.
template <typename Change>
void ChangeCase(std::string& s, Change change) {
  for (size_t i = 0; i < s.size();) {
    size_t n = GbkCharSize(s, i);
    if (n == 1) s[i] = change(s[i]);
    i += n;
  }
}

}  // namespace

size_t GbkFind(std::string_view s, char c, size_t from) {
  // Starting at offset 1 of D6 5C would wrongly report the trail byte as a backslash.
  for (size_t i = from; i < s.size(); i += GbkCharSize(s, i))
    if (s[i] == c && GbkCharSize(s, i) == 1) return i;
  return std::string_view::npos;
}

size_t GbkFindLast(std::string_view s, char c) {
  size_t found = std::string_view::npos;
  for (size_t i = 0; i < s.size(); i += GbkCharSize(s, i))
    if (s[i] == c && GbkCharSize(s, i) == 1) found = i;
  return found;
}

size_t GbkFindFirstOf(std::string_view s, std::string_view chars, size_t from) {
  for (size_t i = from; i < s.size(); i += GbkCharSize(s, i))
    if (GbkCharSize(s, i) == 1 && chars.find(s[i]) != std::string_view::npos) return i;
  return std::string_view::npos;
}

size_t GbkFindLastOf(std::string_view s, std::string_view chars) {
  size_t found = std::string_view::npos;
  for (size_t i = 0; i < s.size(); i += GbkCharSize(s, i))
    if (GbkCharSize(s, i) == 1 && chars.find(s[i]) != std::string_view::npos) found = i;
  return found;
}

size_t GbkFind(std::string_view s, std::string_view needle, size_t from) {
  // An empty needle matches at the starting offset, the very end of the text included.
  if (needle.empty()) return from <= s.size() ? from : std::string_view::npos;
  for (size_t i = from; i < s.size(); i += GbkCharSize(s, i)) {
    if (s.compare(i, needle.size(), needle) != 0) continue;
    // The match must end on a character boundary of the text as well.
    size_t end = i + needle.size(), j = i;
    while (j < end) j += GbkCharSize(s, j);
    // Searching D6 D0 for the lone byte D6 matches at 0, but the walk steps to 2, past the match's
    // end at 1, so it is rejected.
    if (j == end) return i;
  }
  return std::string_view::npos;
}

size_t GbkLength(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += GbkCharSize(s, i)) ++n;
  return n;
}

size_t GbkPrevious(std::string_view s, size_t pos) {
  size_t prev = 0;
  // An offset inside a character gives that character's own start.
  for (size_t i = 0; i < s.size() && i < pos; i += GbkCharSize(s, i)) prev = i;
  return prev;
}

void GbkMakeUpper(std::string& s) { ChangeCase(s, Upper); }
void GbkMakeLower(std::string& s) { ChangeCase(s, Lower); }

std::string GbkToUpper(std::string_view s) {
  std::string out(s);
  GbkMakeUpper(out);
  return out;
}

std::string GbkToLower(std::string_view s) {
  std::string out(s);
  GbkMakeLower(out);
  return out;
}

int GbkCompareNoCase(std::string_view a, std::string_view b) {
  // While both sides are ASCII every byte is a character of its own (a trail
  // byte needs a lead byte before it): fold and compare directly.
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  size_t k = 0;
  for (; k < n; ++k) {
    const unsigned char x = static_cast<unsigned char>(a[k]), y = static_cast<unsigned char>(b[k]);
    if ((x | y) & 0x80) break;
    const unsigned char lx = static_cast<unsigned char>(Lower(static_cast<char>(x)));
    const unsigned char ly = static_cast<unsigned char>(Lower(static_cast<char>(y)));
    if (lx != ly) return lx < ly ? -1 : 1;
  }
  // One side ran out with no difference found: the shorter text sorts first.
  if (k == n) return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
  // Byte for byte, each side folding the letters of its single-byte characters.
  size_t i = k, j = k, a_end = k, b_end = k;  // ends of the current characters
  // The flags are renewed only when a character ends, so both bytes of a pair share one answer. D6
  // 41 and D6 61 therefore differ, although their second bytes are 'A' and 'a'.
  bool a_single = true, b_single = true;
  for (; i < a.size() && j < b.size(); ++i, ++j) {
    if (i == a_end) a_single = (a_end += GbkCharSize(a, i)) == i + 1;
    if (j == b_end) b_single = (b_end += GbkCharSize(b, j)) == j + 1;
    unsigned char x = static_cast<unsigned char>(a_single ? Lower(a[i]) : a[i]);
    unsigned char y = static_cast<unsigned char>(b_single ? Lower(b[j]) : b[j]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace qor_platform
