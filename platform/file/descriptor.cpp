/*
 * Moves and closes bare descriptors, turning each errno into a last error; nothing is kept between
 * calls, so the caller alone owns the descriptor.
 */
#include "platform/file/descriptor.h"

#include <errno.h>
#include <unistd.h>

#include "platform/file/file.h"
#include "platform/file/file_error.h"

namespace qor_platform {

bool SeekDescriptor(int fd, int64_t distance, win::DWORD method, uint64_t* position) {
  if (method > win::FILE_END) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return false;
  }
  int whence = method == win::FILE_CURRENT ? SEEK_CUR : method == win::FILE_END ? SEEK_END : SEEK_SET;
  // A negative descriptor never reaches lseek, so errno is read below only after a call that set
  // it. Seeking -10 from a position of 4 gives EINVAL, reported as a negative seek.
  off_t pos = fd < 0 ? -1 : ::lseek(fd, static_cast<off_t>(distance), whence);
  if (pos < 0) {
    win::SetLastError(fd < 0            ? win::ERROR_INVALID_HANDLE
                      : errno == EINVAL ? win::ERROR_NEGATIVE_SEEK
                                        : win::ErrorFromErrno(errno, nullptr));
    return false;
  }
  if (position) *position = static_cast<uint64_t>(pos);
  return true;
}

bool CloseDescriptor(int fd) {
  // The descriptor is gone even when close reports an error: it is not retried.
  if (fd < 0 || ::close(fd) != 0) {
    win::SetLastError(fd < 0 ? win::ERROR_INVALID_HANDLE : win::ErrorFromErrno(errno, nullptr));
    return false;
  }
  return true;
}

}  // namespace qor_platform
