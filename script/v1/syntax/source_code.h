// The character sources of the first script language: SourceCode hands the
// lexer one UTF-16 code unit at a time, and 0xFFFF at the end (and at every
// call after it). BufferScript reads a text it owns; FileScript reads a
// script file.
//
// Script files are read the way the system's scripts were written for a
// "Unicode text mode" reader: a byte-order mark decides the encoding (FF FE
// UTF-16LE, FE FF UTF-16BE, EF BB BF UTF-8; the mark itself is not text),
// and a file without a mark is read as GBK, the system's ANSI code page.
// Bytes that do not decode become U+FFFD in UTF-8 and UTF-16 (an odd last
// byte of a UTF-16 file too) and "?" in GBK. CR LF becomes LF, as text mode
// made it; a lone CR stays. A code unit 0xFFFF in a text reads as the end
// (the lexer stops at it), as it did from the wide-character reader.
//
// A source belongs to one thread at a time; one source serves one parse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qor_script_export.h"

namespace qor_script_v1 {

class QOR_SCRIPT_API SourceCode {
 public:
  static constexpr uint16_t kEnd = 0xFFFF;

  virtual ~SourceCode();
  // The next code unit, or kEnd.
  virtual uint16_t GetChar() = 0;
};

class QOR_SCRIPT_API BufferScript : public SourceCode {
 public:
  // Copies length units of text (null: an empty text).
  BufferScript(const char16_t* text, size_t length);
  explicit BufferScript(std::u16string text) : buffer_(std::move(text)) {}

  uint16_t GetChar() override {
    return position_ == buffer_.size() ? kEnd : static_cast<uint16_t>(buffer_[position_++]);
  }

 private:
  std::u16string buffer_;
  size_t position_ = 0;
};

class QOR_SCRIPT_API FileScript : public SourceCode {
 public:
  FileScript() = default;
  // Open(path) at once; IsOpen() tells whether it opened.
  explicit FileScript(std::string_view path) { Open(path); }

  // Reads the file `path` (a system name: GBK, either separator) through
  // the file layer and decodes it as above; the file is closed again before
  // Open returns. False, with the last error of the file layer, when the
  // file cannot be opened or read; the source is then empty (GetChar gives
  // kEnd). Throws only std::bad_alloc, for a file larger than memory.
  bool Open(std::string_view path);
  bool IsOpen() const { return open_; }

  uint16_t GetChar() override {
    return position_ == text_.size() ? kEnd : static_cast<uint16_t>(text_[position_++]);
  }

 private:
  std::u16string text_;
  size_t position_ = 0;
  bool open_ = false;
};

// The text of a script file's bytes, decoded as the header says.
QOR_SCRIPT_API std::u16string DecodeScriptFile(std::string_view bytes);

}  // namespace qor_script_v1
