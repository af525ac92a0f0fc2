// The open file under a file appender: shared with readers, never with writers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file/file.h"

namespace qor_base {

class LogFile {
 public:
  // Opens or creates the file (ANSI name); false when it cannot be had,
  // also when another process holds it open in a way that does not share.
  bool Open(const std::string& path);
  void Close() {
    file_.Close();
    size_ = 0;
  }
  bool IsOpen() const { return file_.IsOpen(); }
  uint64_t Size() const { return size_; }
  // Every byte at `offset`; false when not all were written.
  bool WriteAt(const void* data, size_t len, uint64_t offset);

 private:
  win::File file_;
  // The size as this appender last wrote it: nobody else writes the file,
  // since it is shared for reading only.
  uint64_t size_ = 0;
};

}  // namespace qor_base
