#include "platform/file/descriptor.h"

#include <errno.h>
#include <unistd.h>

namespace qor_platform {

bool CloseDescriptor(int fd) {
  if (fd < 0) {
    errno = EBADF;
    return false;
  }
  // Linux frees the descriptor even when close reports EINTR: never retried.
  return ::close(fd) == 0;
}

}  // namespace qor_platform
