#include "platform/file/atomic_write_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "platform/file/file_error.h"
#include "platform/file/write_all.h"

namespace qor_platform {
namespace {

std::atomic<unsigned> g_counter{0};

}  // namespace

bool ReplaceFileAtomically(const std::string& native, std::string_view bytes, mode_t mode) {
  std::string temp = native + ".~" + std::to_string(getpid()) + "." + std::to_string(g_counter++);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return win::FailFromErrno(temp.c_str());
  // fchmod too: the umask must not widen or narrow what the caller asked for.
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok || ::rename(temp.c_str(), native.c_str()) != 0) {
    if (ok) err = errno;
    ::unlink(temp.c_str());
    win::SetLastError(win::ErrorFromErrno(err, native.c_str()));
    return false;
  }
  // The rename itself is on disk once the folder is.
  size_t slash = native.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace qor_platform
