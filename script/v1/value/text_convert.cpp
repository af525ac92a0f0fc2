/*
 * Converts strings between UTF-16 and the ANSI code page by asking the platform for the size
 * first, then filling a heap buffer of that size. Reset frees the old buffer before Convert makes
 * the new one, so a conversion refused at the size query leaves a null buffer and length 0.
 */
#include "script/v1/value/text_convert.h"

#include <climits>
#include <new>

#include "platform/text/code_page.h"

namespace qor_script_v1 {

void UtfToAnsi::Reset(const char16_t* text) {
  delete[] buffer_;
  // Nulled before Convert allocates: should new throw, the destructor has nothing to free twice.
  buffer_ = nullptr;
  length_ = 0;
  if (text) Convert(text, -1);
}

void UtfToAnsi::Reset(const std::u16string& text) {
  delete[] buffer_;
  buffer_ = nullptr;
  length_ = 0;
  // Leaves room for the + 1 below: 2147483646 units plus the zero is the largest int.
  if (text.size() >= INT_MAX) throw std::bad_alloc();
  Convert(text.c_str(), static_cast<int>(text.size()) + 1);
}

// units counts the terminating zero (-1: up to it).
void UtfToAnsi::Convert(const char16_t* text, int units) {
  const int size = win::WideCharToMultiByte(win::CP_ACP, text, units, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return;
  buffer_ = new char[size];
  const int written = win::WideCharToMultiByte(win::CP_ACP, text, units, buffer_, size, nullptr, nullptr);
  buffer_[size - 1] = 0;
  // "ab" with its zero gives 3 bytes written, so length_ is 2.
  length_ = written > 0 ? static_cast<size_t>(written) - 1 : 0;
}

void AnsiToUtf::Reset(const char* text) {
  delete[] buffer_;
  buffer_ = nullptr;
  length_ = 0;
  if (text) Convert(text, -1);
}

void AnsiToUtf::Reset(const std::string& text) {
  delete[] buffer_;
  buffer_ = nullptr;
  length_ = 0;
  if (text.size() >= INT_MAX) throw std::bad_alloc();
  Convert(text.c_str(), static_cast<int>(text.size()) + 1);
}

void AnsiToUtf::Convert(const char* text, int bytes) {
  const int size = win::MultiByteToWideChar(win::CP_ACP, text, bytes, nullptr, 0);
  if (size <= 0) return;
  buffer_ = new char16_t[size];
  const int written = win::MultiByteToWideChar(win::CP_ACP, text, bytes, buffer_, size);
  buffer_[size - 1] = 0;
  length_ = written > 0 ? static_cast<size_t>(written) - 1 : 0;
}

void AnsiArrayToUtf::Reset(const std::vector<std::string>& texts) {
  // Counts the texts already held, since Reset appends: 2 held and 3 new reserve 5.
  texts_.reserve(texts_.size() + texts.size());
  for (const std::string& text : texts) texts_.push_back(qor_platform::GbkToUtf16(text));
}

}  // namespace qor_script_v1
