// CString's searching, cutting and changing, character by character.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/mfc/string.h"
#include "platform/text/dbcs.h"

namespace mfc {

namespace {

// Turns the "not found" of std::string into the -1 that the Find methods return.
int Pos(size_t p) { return p == std::string::npos ? -1 : static_cast<int>(p); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The character at `pos` of `s` (one or two bytes).
std::string_view CharAt(std::string_view s, size_t pos) {
  // `pos` must lie inside `s` and at the start of a character. The loops below keep to that by
  // stepping on by the size of the character they got.
  return s.substr(pos, qor_platform::GbkCharSize(s, pos));
}

// Whether the character is one of `chars`, read character by character.
bool IsOneOf(std::string_view c, std::string_view chars) {
  for (size_t i = 0; i < chars.size();) {
    std::string_view k = CharAt(chars, i);
    // Whole characters are compared, so a trail byte that equals an ASCII character in the list is
    // no match.
    if (k == c) return true;
    i += k.size();
  }
  return false;
}

template <typename Drop>
void TrimStart(std::string& s, Drop drop) {
  size_t i = 0;
  while (i < s.size()) {
    std::string_view c = CharAt(s, i);
    if (!drop(c)) break;
    i += c.size();
  }
  s.erase(0, i);
}

template <typename Drop>
void TrimEnd(std::string& s, Drop drop) {
  // The end of the last character that stays, found from the start.
  size_t keep = 0;
  // GBK cannot be read backward reliably, because a trail byte may look like an ASCII character or
  // a lead byte. Trimming 'x' from "axbx" sets `keep` to 1 after the 'a' and to 3 after the 'b',
  // which leaves "axb".
  for (size_t i = 0; i < s.size();) {
    std::string_view c = CharAt(s, i);
    i += c.size();
    if (!drop(c)) keep = i;
  }
  s.erase(keep);
}

// The size test keeps two-byte characters, the full-width space among them, from counting as
// blank.
auto Blank = [](std::string_view c) { return c.size() == 1 && IsBlank(c[0]); };

void AppendV(std::string& out, const char* format, va_list args) {
  va_list copy;
  // Measuring uses up an argument list, so it works on a copy and leaves `args` for the real pass.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A format error or an empty result leaves `out` as it was.
  if (n <= 0) return;
  size_t start = out.size();
  // vsnprintf also writes a zero, so one byte more is made and cut off again below. Adding "42" to
  // "ab" goes from size 2 to 5, then back to 4.
  out.resize(start + static_cast<size_t>(n) + 1);
  std::vsnprintf(&out[start], static_cast<size_t>(n) + 1, format, args);
  out.resize(start + static_cast<size_t>(n));
}

}  // namespace

int CString::Find(char c, int start) const {
  if (start < 0) start = 0;
  return Pos(qor_platform::GbkFind(text_, c, static_cast<size_t>(start)));
}

int CString::Find(const char* text, int start) const {
  if (!text) return -1;
  if (start < 0) start = 0;
  if (static_cast<size_t>(start) > text_.size()) return -1;
  return Pos(qor_platform::GbkFind(text_, std::string_view(text), static_cast<size_t>(start)));
}

int CString::ReverseFind(char c) const { return Pos(qor_platform::GbkFindLast(text_, c)); }

int CString::FindOneOf(const char* chars) const {
  return chars ? Pos(qor_platform::GbkFindFirstOf(text_, chars)) : -1;
}

CString CString::Left(int count) const {
  // Counts outside the text are pulled in, so Left(10) of "abc" is all of it and Left(-1) is
  // empty. The count is in bytes, so a cut may fall inside a two-byte character.
  count = std::clamp(count, 0, GetLength());
  return CString(text_.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
  count = std::clamp(count, 0, GetLength());
  return CString(text_.substr(text_.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  // `first` is limited before `count`, whose upper bound depends on it and must not fall below 0.
  // Mid(3, 10) of "abcde" becomes 3 and 2, giving "de".
  first = std::clamp(first, 0, GetLength());
  count = std::clamp(count, 0, GetLength() - first);
  return CString(text_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

// The order does not change the result, but cutting the end first leaves fewer bytes to move when
// the front is erased.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char c) { return TrimRight(c).TrimLeft(c); }
CString& CString::Trim(const char* chars) { return TrimRight(chars).TrimLeft(chars); }

CString& CString::TrimLeft() {
  TrimStart(text_, Blank);
  return *this;
}
CString& CString::TrimLeft(char c) {
  TrimStart(text_, [c](std::string_view k) { return k.size() == 1 && k[0] == c; });
  return *this;
}
CString& CString::TrimLeft(const char* chars) {
  // A null list trims nothing.
  if (chars) TrimStart(text_, [chars](std::string_view k) { return IsOneOf(k, chars); });
  return *this;
}
CString& CString::TrimRight() {
  TrimEnd(text_, Blank);
  return *this;
}
CString& CString::TrimRight(char c) {
  TrimEnd(text_, [c](std::string_view k) { return k.size() == 1 && k[0] == c; });
  return *this;
}
CString& CString::TrimRight(const char* chars) {
  if (chars) TrimEnd(text_, [chars](std::string_view k) { return IsOneOf(k, chars); });
  return *this;
}

CString& CString::MakeUpper() {
  qor_platform::GbkMakeUpper(text_);
  return *this;
}

CString& CString::MakeLower() {
  qor_platform::GbkMakeLower(text_);
  return *this;
}

int CString::Replace(char from, char to) {
  int n = 0;
  for (size_t i = 0; i < text_.size();) {
    size_t size = qor_platform::GbkCharSize(text_, i);
    // Only single-byte characters are compared, so a trail byte with the value of `from` stays as
    // it is.
    if (size == 1 && text_[i] == from) {
      text_[i] = to;
      ++n;
    }
    i += size;
  }
  return n;
}

int CString::Replace(const char* from, const char* to) {
  // An empty needle would add nothing to `at`, and the loop below could not move past a hit.
  if (!from || !*from) return 0;
  std::string_view needle(from), with(to ? to : "");
  std::string out;
  int n = 0;
  size_t at = 0;
  for (size_t hit; (hit = qor_platform::GbkFind(text_, needle, at)) != std::string::npos;) {
    out.append(text_, at, hit - at);
    out.append(with);
    // The search goes on behind the hit and never looks into the replacement. Replacing "aa" by
    // "b" in "aaa" gives "ba" and a count of 1.
    at = hit + needle.size();
    ++n;
  }
  if (n == 0) return 0;
  out.append(text_, at, std::string::npos);
  // The text changes only here, so `from` and `to` may point into it while the result is built.
  text_ = std::move(out);
  return n;
}

int CString::Remove(char c) {
  std::string out;
  int n = 0;
  for (size_t i = 0; i < text_.size();) {
    size_t size = qor_platform::GbkCharSize(text_, i);
    if (size == 1 && text_[i] == c) {
      ++n;
    } else {
      out.append(text_, i, size);
    }
    i += size;
  }
  text_ = std::move(out);
  return n;
}

int CString::Insert(int index, char c) {
  // An index before the start inserts at the front, one past the end appends.
  index = std::clamp(index, 0, GetLength());
  text_.insert(static_cast<size_t>(index), 1, c);
  return GetLength();
}

int CString::Insert(int index, const char* text) {
  index = std::clamp(index, 0, GetLength());
  if (text) text_.insert(static_cast<size_t>(index), text);
  return GetLength();
}

int CString::Delete(int index, int count) {
  index = std::max(index, 0);
  if (count > 0 && index < GetLength()) {
    // Subtracting the index instead of adding `count` to it cannot overflow. Delete(3, 10) on
    // "abcde" erases 2 bytes and returns 3.
    text_.erase(static_cast<size_t>(index), static_cast<size_t>(std::min(count, GetLength() - index)));
  }
  return GetLength();
}

void CString::Format(const char* format, ...) {
  // The result is built apart from text_, so an argument may be this string's own text. When
  // AppendV adds nothing, the string ends up empty.
  std::string out;
  va_list args;
  va_start(args, format);
  AppendV(out, format, args);
  va_end(args);
  text_ = std::move(out);
}

void CString::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendV(text_, format, args);
  va_end(args);
}

}  // namespace mfc
