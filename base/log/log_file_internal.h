// The open file under a file appender: shared with readers, never with writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file/file.h"
#include "platform/file/write_all.h"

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
  // Every byte at `offset`; false when not all were written. Inline: a line
  // is written a few calls deep, and each return after the system call is
  // predicted afresh.
  bool WriteAt(const void* data, size_t len, uint64_t offset) {
    // A positioned write: the end read just before is where the line goes.
    if (!file_.IsOpen()) return false;
    const bool ok = qor_platform::WriteAll(file_.Descriptor(), data, len, static_cast<int64_t>(offset));
    if (ok && offset + len > size_) size_ = offset + len;
    else if (!ok) file_.GetSize(&size_);  // a part may have reached the file
    return ok;
  }

 private:
  win::File file_;
  // The size as this appender last wrote it: nobody else writes the file,
  // since it is shared for reading only.
  uint64_t size_ = 0;
};

}  // namespace qor_base
