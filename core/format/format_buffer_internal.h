// The text buffer of one formatted cell: it starts in a 1024-byte block of
// its own and moves to the heap only when a text outgrows it, each growth
// doubling the capacity. The text is always zero-terminated. The wrapping
// operations put the whole text written so far inside one tag.
//
// One thread uses a buffer at a time.
#pragma once

#include <cstddef>
#include <memory>

#include "core/format/tag_names_internal.h"
#include "core/format/tags.h"

namespace qor_core {

class FormatBuffer {
 public:
  static constexpr size_t kFirstBlock = 1024;

  FormatBuffer();
  FormatBuffer(const FormatBuffer&) = delete;
  FormatBuffer& operator=(const FormatBuffer&) = delete;

  // printf-style; retried after growing until the text fits.
  void AppendF(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Append(const char* bytes, size_t length);
  void Append(const char* text);
  void Clear();

  const char* c_str() const { return data_; }
  size_t size() const { return length_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return length_ == 0; }

  // "<*sc=NAME*>" text "<*sc*>".
  void WrapSysColor(SysColor color);
  // "<*f=SMALLFONT*>" text "<*f*>".
  void WrapSmallFont();
  // "<*a=LINK*>" text "<*a*>".
  void WrapLink(const char* link);
  void Wrap(TagName name, const char* value);

 private:
  // Room for at least `length` bytes and the terminating zero.
  void Reserve(size_t length);

  char first_[kFirstBlock];
  std::unique_ptr<char[]> heap_;
  char* data_;
  size_t capacity_;
  size_t length_ = 0;
};

}  // namespace qor_core
