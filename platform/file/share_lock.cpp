#include "platform/file/share_lock_internal.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/file/file.h"

namespace qor_platform {
namespace {

// One byte per fact, at 2^62 and up: no file reaches there.
enum Mark : off_t { kReading, kWriting, kRefusingRead, kRefusingWrite, kRefusingDelete };
constexpr off_t kMarkBase = off_t{1} << 62;

struct flock MarkRange(short type, Mark mark) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kMarkBase + mark;
  fl.l_len = 1;
  return fl;
}

bool Lock(int fd, Mark mark) {
  struct flock fl = MarkRange(F_RDLCK, mark);
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Whether another open holds the mark (an exclusive lock would meet it).
bool HeldByOther(int fd, Mark mark) {
  struct flock fl = MarkRange(F_WRLCK, mark);
  return fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

}  // namespace

bool TakeShareLocks(int fd, win::DWORD access, win::DWORD share) {
  bool reads = access & win::GENERIC_READ, writes = access & win::GENERIC_WRITE;
  // Marks first, checks after: of two opens that race, neither misses the other.
  // Shared locks never meet each other, so a refused one means a file system
  // without locks, where sharing cannot be seen and every open goes ahead.
  if ((reads && !Lock(fd, kReading)) || (writes && !Lock(fd, kWriting)) ||
      (!(share & win::FILE_SHARE_READ) && !Lock(fd, kRefusingRead)) ||
      (!(share & win::FILE_SHARE_WRITE) && !Lock(fd, kRefusingWrite)) ||
      (!(share & win::FILE_SHARE_DELETE) && !Lock(fd, kRefusingDelete)))
    return true;
  if (reads && HeldByOther(fd, kRefusingRead)) return false;
  if (writes && HeldByOther(fd, kRefusingWrite)) return false;
  if (!(share & win::FILE_SHARE_READ) && HeldByOther(fd, kReading)) return false;
  if (!(share & win::FILE_SHARE_WRITE) && HeldByOther(fd, kWriting)) return false;
  return true;
}

bool HeldAgainstDelete(const std::string& native) {
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  bool held = HeldByOther(fd, kRefusingDelete);
  ::close(fd);
  return held;
}

}  // namespace qor_platform
