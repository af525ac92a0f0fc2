// CString: an owned text of GBK bytes, MFC's string class as far as the
// system's callers use it. Lengths and indexes count bytes, as MFC's ANSI
// CString does; a zero byte inside the text is kept and counted.
#pragma once

#include <string>
#include <string_view>

#include "qor_platform_export.h"

namespace mfc {

class QOR_PLATFORM_API CString {
 public:
  CString() = default;
  // A null pointer gives an empty text.
  CString(const char* text) : text_(text ? text : "") {}  // NOLINT: implicit as in MFC
  CString(const char* text, int length) : text_(text && length > 0 ? std::string(text, length) : "") {}
  CString(std::string text) : text_(std::move(text)) {}  // NOLINT
  CString(std::string_view text) : text_(text) {}        // NOLINT

  CString& operator=(const char* text) {
    text_ = text ? text : "";
    return *this;
  }
  CString& operator+=(const CString& other) {
    text_ += other.text_;
    return *this;
  }
  CString& operator+=(const char* text) {
    if (text) text_ += text;
    return *this;
  }
  CString& operator+=(char c) {
    text_ += c;
    return *this;
  }

  int GetLength() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  void Empty() { text_.clear(); }
  // The byte at `index`, which must lie inside the text.
  char GetAt(int index) const { return text_[static_cast<size_t>(index)]; }

  // The text, zero-terminated; valid until the string next changes.
  const char* GetString() const { return text_.c_str(); }
  operator const char*() const { return text_.c_str(); }  // NOLINT: implicit as in MFC
  const std::string& str() const { return text_; }

  // Byte for byte (unsigned): <0, 0 or >0.
  int Compare(const char* other) const { return text_.compare(other ? other : ""); }
  // ASCII letters of single-byte characters folded (trail bytes untouched).
  int CompareNoCase(const char* other) const;

  // Searching, cutting and changing (string_ops.cpp), character by
  // character: a lead byte and its trail byte are one character, so a search
  // for "\" or "|" never matches a trail byte and casing leaves double-byte
  // characters alone. Positions and counts are bytes, as in MFC; a search
  // that finds nothing gives -1. Out-of-range positions are clamped.
  int Find(char c, int start = 0) const;
  int Find(const char* text, int start = 0) const;
  int ReverseFind(char c) const;
  int FindOneOf(const char* chars) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  // Without blanks (space, tab, CR, LF, VT, FF), the character or any of the
  // characters, at both ends, the start or the end.
  CString& Trim();
  CString& Trim(char c);
  CString& Trim(const char* chars);
  CString& TrimLeft();
  CString& TrimLeft(char c);
  CString& TrimLeft(const char* chars);
  CString& TrimRight();
  CString& TrimRight(char c);
  CString& TrimRight(const char* chars);
  CString& MakeUpper();
  CString& MakeLower();
  // The number of replacements or removals.
  int Replace(char from, char to);
  int Replace(const char* from, const char* to);
  int Remove(char c);
  // The new length.
  int Insert(int index, char c);
  int Insert(int index, const char* text);
  int Delete(int index, int count = 1);
  // The byte at index, which must lie inside the text.
  void SetAt(int index, char c) { text_[static_cast<size_t>(index)] = c; }
  char operator[](int index) const { return GetAt(index); }
  // printf formatting (GBK in, GBK out).
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  std::string text_;
};

inline CString operator+(CString a, const CString& b) { return a += b; }
inline CString operator+(CString a, const char* b) { return a += b; }
inline CString operator+(const char* a, const CString& b) { return CString(a) += b; }
inline bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
inline bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
inline bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, const char* b) { return !(a == b); }
inline bool operator<(const CString& a, const CString& b) { return a.str() < b.str(); }

}  // namespace mfc
