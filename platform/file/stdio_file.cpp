/*
 * Opens through win::File for its sharing rules, then hands the bare descriptor to a C stream, so
 * that fclose ends both.
 */
#include "platform/file/stdio_file.h"

#include <unistd.h>

#include "platform/file/file.h"
#include "platform/win/last_error.h"

namespace qor_platform {

FILE* OpenStdioFile(std::string_view name, StdioAccess access) {
  win::File file;
  const bool read = access == StdioAccess::kRead;
  if (!file.Open(name, read ? win::GENERIC_READ : win::GENERIC_WRITE,
                 read ? win::FILE_SHARE_READ | win::FILE_SHARE_WRITE : win::FILE_SHARE_READ,
                 read ? win::OPEN_EXISTING : win::CREATE_ALWAYS))
    return nullptr;
  // The descriptor is this function's to close until fdopen succeeds and the stream owns it.
  int fd = file.Release();
  FILE* stream = fdopen(fd, read ? "rb" : "wb");
  if (!stream) {
    ::close(fd);
    win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
  }
  return stream;
}

}  // namespace qor_platform
