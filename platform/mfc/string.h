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
