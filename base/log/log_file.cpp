#include "base/log/log_file.h"

#include "base/fs/native_file.h"

namespace qor_base {

bool LogFile::Open(const std::string& path) {
  return file_.Open(path, win::GENERIC_READ | win::GENERIC_WRITE, win::FILE_SHARE_READ,
                    win::OPEN_ALWAYS);
}

uint64_t LogFile::Size() const {
  uint64_t size = 0;
  return file_.GetSize(&size) ? size : 0;
}

bool LogFile::WriteAt(const void* data, size_t len, uint64_t offset) {
  // A positioned write: the end read just before is where the line goes.
  return file_.IsOpen() && fs::WriteAll(file_.Descriptor(), data, len, static_cast<int64_t>(offset));
}

}  // namespace qor_base
