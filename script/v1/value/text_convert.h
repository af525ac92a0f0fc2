// The converters between the first script language's UTF-16 texts and the
// ANSI code page (936, GBK) of the rest of the system, used where a script's
// text reaches a client, the indicator factory or the calculation centre.
// A character that the code page cannot hold becomes "?". Each converter
// owns its buffer until Reset or destruction. Any thread; one object
// belongs to one thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "qor_script_export.h"

namespace qor_script_v1 {

// UTF-16 to GBK.
class QOR_SCRIPT_API UtfToAnsi {
 public:
  UtfToAnsi() = default;
  explicit UtfToAnsi(const char16_t* text) { Reset(text); }
  explicit UtfToAnsi(const std::u16string& text) { Reset(text); }
  UtfToAnsi(const UtfToAnsi&) = delete;
  UtfToAnsi& operator=(const UtfToAnsi&) = delete;
  ~UtfToAnsi() { delete[] buffer_; }

  // A null text leaves a null buffer and length 0.
  void Reset(const char16_t* text);
  void Reset(const std::u16string& text);

  // Null only after a null text or before the first Reset.
  operator const char*() const { return buffer_; }
  // Bytes, without the terminating zero.
  size_t Len() const { return length_; }

 private:
  void Convert(const char16_t* text, int units);

  char* buffer_ = nullptr;
  size_t length_ = 0;
};

// GBK to UTF-16.
class QOR_SCRIPT_API AnsiToUtf {
 public:
  AnsiToUtf() = default;
  explicit AnsiToUtf(const char* text) { Reset(text); }
  explicit AnsiToUtf(const std::string& text) { Reset(text); }
  AnsiToUtf(const AnsiToUtf&) = delete;
  AnsiToUtf& operator=(const AnsiToUtf&) = delete;
  ~AnsiToUtf() { delete[] buffer_; }

  void Reset(const char* text);
  void Reset(const std::string& text);

  operator const char16_t*() const { return buffer_; }
  // UTF-16 units, without the terminating zero.
  size_t Len() const { return length_; }

 private:
  void Convert(const char* text, int bytes);

  char16_t* buffer_ = nullptr;
  size_t length_ = 0;
};

// A list of GBK texts as UTF-16 texts, in order.
class QOR_SCRIPT_API AnsiArrayToUtf {
 public:
  AnsiArrayToUtf() = default;
  explicit AnsiArrayToUtf(const std::vector<std::string>& texts) { Reset(texts); }
  AnsiArrayToUtf(const AnsiArrayToUtf&) = default;
  AnsiArrayToUtf& operator=(const AnsiArrayToUtf&) = default;

  // Appends each text converted (callers use a fresh object).
  void Reset(const std::vector<std::string>& texts);

  operator const std::vector<std::u16string>&() const { return texts_; }

 private:
  std::vector<std::u16string> texts_;
};

}  // namespace qor_script_v1
