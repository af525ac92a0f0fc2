// Writing every byte to a descriptor: the loop that short writes and signals
// need, written once. Inline: a caller that writes a line at a time (the log
// file) returns through one frame less after each system call.
#pragma once

#include <errno.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace qor_platform {

// Writes all `length` bytes at `offset`, or at the current position when it is
// -1; false when not all of them were written (errno tells why).
inline bool WriteAll(int fd, const void* data, size_t length, int64_t offset = -1) {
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
