#include "base/log/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fs/native_file.h"
#include "platform/file/native_path.h"

namespace qor_base {

bool LogFile::Open(const std::string& path) {
  Close();
  fd_ = open(win::NativePath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

void LogFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool LogFile::IsOpen() const { return fd_ >= 0; }

uint64_t LogFile::Size() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool LogFile::WriteAt(const void* data, size_t len, uint64_t offset) {
  return fd_ >= 0 && fs::WriteAll(fd_, data, len, static_cast<int64_t>(offset));
}

}  // namespace qor_base
