#include "platform/file/write_all.h"

#include <errno.h>
#include <unistd.h>

namespace qor_platform {

bool WriteAll(int fd, const void* data, size_t length, int64_t offset) {
  const char* p = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t n = offset < 0 ? ::write(fd, p, length) : ::pwrite(fd, p, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing would be asked again for ever.
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    p += n;
    length -= static_cast<size_t>(n);
    if (offset >= 0) offset += n;
  }
  return true;
}

}  // namespace qor_platform
