/*
 * Builds a text by appending at its end and putting tags around everything written so far. Growing
 * moves the text to a new block, so a pointer from c_str() holds only until the next change.
 * length_ leaves out the terminating zero, while capacity_ has to cover it. Each wrap encloses the
 * earlier ones, so the order of calls decides the nesting.
 */
#include "core/format/format_buffer_internal.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qor_core {

FormatBuffer::FormatBuffer() : data_(first_), capacity_(kFirstBlock) { first_[0] = 0; }

void FormatBuffer::Reserve(size_t length) {
  // Strictly less, to leave a byte for the zero: 1023 characters fit in 1024 bytes, while 1024
  // grow the block to 2048.
  if (length < capacity_) return;
  size_t capacity = capacity_;
  while (capacity <= length) capacity += capacity;
  std::unique_ptr<char[]> grown(new char[capacity]);
  std::memcpy(grown.get(), data_, length_ + 1);
  heap_.swap(grown);
  data_ = heap_.get();
  capacity_ = capacity;
}

void FormatBuffer::AppendF(const char* format, ...) {
  for (;;) {
    // vsnprintf uses up the argument list, so each attempt starts a new one.
    va_list args;
    va_start(args, format);
    const int wrote = std::vsnprintf(data_ + length_, capacity_ - length_, format, args);
    va_end(args);
    if (wrote < 0) {
      data_[length_] = 0;
      return;
    }
    // The count leaves out the zero: with 1000 of 1024 bytes used, 24 more characters do not fit,
    // and the second pass runs with 2048.
    if (static_cast<size_t>(wrote) < capacity_ - length_) {
      length_ += static_cast<size_t>(wrote);
      return;
    }
    data_[length_] = 0;
    Reserve(length_ + static_cast<size_t>(wrote));
  }
}

void FormatBuffer::Append(const char* bytes, size_t length) {
  Reserve(length_ + length);
  std::memcpy(data_ + length_, bytes, length);
  length_ += length;
  data_[length_] = 0;
}

void FormatBuffer::Append(const char* text) { Append(text, std::strlen(text)); }

void FormatBuffer::Clear() {
  length_ = 0;
  data_[0] = 0;
}

void FormatBuffer::Wrap(TagName name, const char* value) {
  const char* tag = TagNameText(name);
  const size_t tag_length = std::strlen(tag), value_length = std::strlen(value);
  const size_t open = tag_length + value_length + 5;  // "<*" tag "=" value "*>"
  const size_t close = tag_length + 4;                // "<*" tag "*>"
  Reserve(length_ + open + close);
  // memmove, because source and target overlap once the text is longer than the opening tag. For
  // the tag sc and a four-letter value, open is 11 and close is 6.
  std::memmove(data_ + open, data_, length_);
  char* at = data_;
  std::memcpy(at, "<*", 2);
  std::memcpy(at + 2, tag, tag_length);
  at[2 + tag_length] = '=';
  std::memcpy(at + 3 + tag_length, value, value_length);
  std::memcpy(at + 3 + tag_length + value_length, "*>", 2);
  at = data_ + open + length_;
  std::memcpy(at, "<*", 2);
  std::memcpy(at + 2, tag, tag_length);
  std::memcpy(at + 2 + tag_length, "*>", 2);
  length_ += open + close;
  data_[length_] = 0;
}

void FormatBuffer::WrapSysColor(SysColor color) { Wrap(kTagSysColor, SysColorName(color)); }
void FormatBuffer::WrapSmallFont() { Wrap(kTagFont, SysFontName(kSmallFont)); }
void FormatBuffer::WrapLink(const char* link) { Wrap(kTagLink, link ? link : ""); }

}  // namespace qor_core
