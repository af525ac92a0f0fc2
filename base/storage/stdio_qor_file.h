// The store's file object in text mode: lines read and written with
// carriage return and line feed, as text files of the system are kept.
// Opened as text unless the mode says typeBinary; Read and Write need binary
// mode, the string operations text mode (each failure is logged). Same
// threading and failure rules as CQorFile.
#pragma once

#include <cstdint>
#include <string>

#include "base/storage/qor_file.h"
#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API CStdioQorFile : public CQorFile {
 public:
  CStdioQorFile() = default;

  // False for typeText with typeBinary together.
  bool Open(const char* path, unsigned mode) override;
  uint64_t Read(void* buffer, uint64_t count) override;
  void Write(const void* buffer, uint64_t count) override;

  // Every line feed is written as carriage return and line feed.
  virtual void WriteString(const char* text);
  // The next line without its line feed and the carriage return before it;
  // the last line of a file needs no line feed. False at the end.
  virtual bool ReadString(std::string& line);
  // The next line into `buffer` of `size` (at least 1) bytes, ended with a
  // NUL: followed by a line feed when it had one and fits, else cut to
  // size - 1 bytes. Null at the end.
  virtual char* ReadString(char* buffer, unsigned size);

 private:
  bool ReadLine(std::string& line, bool* line_feed);

  uint32_t type_ = 0;  // typeText or typeBinary after Open
};

}  // namespace qor_base
