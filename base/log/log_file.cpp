#include "base/log/log_file_internal.h"

#include "platform/file/write_all.h"

namespace qor_base {

bool LogFile::Open(const std::string& path) {
  if (!file_.Open(path, win::GENERIC_READ | win::GENERIC_WRITE, win::FILE_SHARE_READ,
                  win::OPEN_ALWAYS))
    return false;
  if (!file_.GetSize(&size_)) size_ = 0;
  return true;
}

bool LogFile::WriteAt(const void* data, size_t len, uint64_t offset) {
  // A positioned write: the end read just before is where the line goes.
  if (!file_.IsOpen()) return false;
  bool ok = qor_platform::WriteAll(file_.Descriptor(), data, len, static_cast<int64_t>(offset));
  if (ok && offset + len > size_) size_ = offset + len;
  else if (!ok) file_.GetSize(&size_);  // a part may have reached the file
  return ok;
}

}  // namespace qor_base
