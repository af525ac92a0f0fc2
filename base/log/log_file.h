// The open file under a file appender: shared with readers, never with writers.
#pragma once

#include <cstdint>
#include <string>

namespace qor_base {

class LogFile {
 public:
  LogFile() = default;
  ~LogFile() { Close(); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Opens or creates the file (ANSI name); false when it cannot be had,
  // also when another process holds it open for writing.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const;
  uint64_t Size() const;
  // Every byte at `offset`; false when not all were written.
  bool WriteAt(const void* data, size_t len, uint64_t offset);

 private:
  int fd_ = -1;
};

}  // namespace qor_base
