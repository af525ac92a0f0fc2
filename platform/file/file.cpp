/*
 * Implements win::File over a Linux descriptor: opening by Windows access, sharing and disposition
 * rules, then reading, writing, seeking, sizes and times. OpenNative does the deciding and stores
 * the descriptor with the access asked for; the later operations check these two, mostly through
 * Usable, before they touch the file. The object owns its descriptor until Close, a move or
 * Release gives it up. Failures return false and leave the reason in the last error.
 */
#include "platform/file/file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file/file_error.h"
#include "platform/file/native_path.h"
#include "platform/file/share_lock_internal.h"

namespace win {
namespace {

// A null time becomes UTIME_OMIT, which leaves that time of the file as it is.
timespec ToTimespec(const FILETIME* t) {
  timespec ts;
  if (!t) {
    ts.tv_sec = 0;
    ts.tv_nsec = UTIME_OMIT;
    return ts;
  }
  int64_t since_1970 = static_cast<int64_t>(*t) - static_cast<int64_t>(qor_platform::kFileTimeOf1970);
  int64_t sec = since_1970 / 10000000, rest = since_1970 % 10000000;
  // Division rounds toward zero, but tv_nsec must not be negative. One tick before 1970 gives sec
  // 0 and rest -1, which becomes sec -1 and rest 9999999, that is 999999900 ns.
  if (rest < 0) {
    rest += 10000000;
    --sec;
  }
  ts.tv_sec = static_cast<time_t>(sec);
  ts.tv_nsec = static_cast<long>(rest * 100);
  return ts;
}

}  // namespace

// Every bit in `needed` must have been asked for at opening; 0 asks only for an open file.
bool File::Usable(DWORD needed) const {
  if (fd_ < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if ((access_ & needed) != needed) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

File::~File() { Close(); }

// The source keeps its access_, but its fd_ of -1 makes Usable refuse it first.
File::File(File&& other) noexcept : fd_(other.fd_), access_(other.access_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  // Without this test, assigning a file to itself would close the descriptor it is about to keep.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    access_ = other.access_;
    other.fd_ = -1;
  }
  return *this;
}

bool File::Open(std::string_view name, DWORD access, DWORD share, DWORD disposition,
                DWORD attributes) {
  return OpenNative(qor_platform::NativePath(name), access, share, disposition, attributes);
}

bool File::OpenNative(const std::string& native, DWORD access, DWORD share, DWORD disposition,
                      DWORD attributes) {
  // Whatever was open is given up first, so a failed open leaves the object closed.
  Close();
  if (native.empty() || disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    SetLastError(native.empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return false;
  }
  const bool no_follow = attributes & FILE_FLAG_OPEN_REPARSE_POINT;
  struct stat st;
  bool existed = (no_follow ? ::lstat(native.c_str(), &st) : ::stat(native.c_str(), &st)) == 0;
  // Only files are opened: not folders, links not to be followed, pipes,
  // devices or sockets (a pipe's open would wait for its other end).
  if (existed && !S_ISREG(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (existed && disposition == CREATE_NEW) {
    SetLastError(ERROR_FILE_EXISTS);
    return false;
  }
  if (!existed && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) {
    SetLastError(ErrorFromErrno(ENOENT, native.c_str()));
    return false;
  }
  // Emptying an existing file needs a writable descriptor even when the caller asked only to read.
  // CREATE_ALWAYS with GENERIC_READ on an existing file of mode 0444 is therefore refused below.
  bool writes = access & GENERIC_WRITE || disposition == TRUNCATE_EXISTING ||
                (existed && disposition == CREATE_ALWAYS);
  // The read-only attribute holds for every user, root included.
  if (existed && writes && !(st.st_mode & S_IWUSR)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }

  // The descriptor is readable whenever it can be, for the sharing locks.
  // Non-blocking until it is known to be a file: the name may have changed since.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (no_follow ? O_NOFOLLOW : 0);
  if (disposition == CREATE_NEW) flags |= O_CREAT | O_EXCL;
  if (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) flags |= O_CREAT;
  // Counts only when the open creates the file, and the umask still narrows it: 0666 under a umask
  // of 022 gives 0644.
  mode_t mode = attributes & qor_platform::kFileOwnerOnly
                    ? (attributes & FILE_ATTRIBUTE_READONLY ? 0400 : 0600)
                    : (attributes & FILE_ATTRIBUTE_READONLY ? 0444 : 0666);
  int fd = ::open(native.c_str(), flags | (writes ? O_RDWR : O_RDONLY), mode);
  bool lockable = true;
  // O_RDWR fails on a file that may be written but not read. The second try drops reading, and is
  // made only when the caller did not ask for it.
  if (fd < 0 && writes && errno == EACCES && !(access & GENERIC_READ)) {
    fd = ::open(native.c_str(), flags | O_WRONLY, mode);
    lockable = false;  // a write-only file: its opens cannot be seen
  }
  if (fd < 0) {
    // The name became a link after the lstat above; it gets the same error as a link seen there.
    if (no_follow && errno == ELOOP) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    return FailFromErrno(native.c_str());
  }
  struct stat opened;
  // Looks at the descriptor rather than the name, so what is checked is what was opened.
  // O_NONBLOCK served only the open and is cleared here.
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (lockable && !qor_platform::TakeShareLocks(fd, access, share)) {
    ::close(fd);
    SetLastError(ERROR_SHARING_VIOLATION);
    return false;
  }
  // Truncation waits until the sharing is known to allow it.
  if (existed && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) &&
      ftruncate(fd, 0) != 0) {
    // Saved because close may overwrite errno.
    int err = errno;
    ::close(fd);
    SetLastError(ErrorFromErrno(err, native.c_str()));
    return false;
  }
  fd_ = fd;
  // Keeps what the caller asked for, not what the descriptor can do: a file opened O_RDWR for the
  // locks or for truncation still refuses a Read or Write that was not requested.
  access_ = access;
  // Success also sets the last error, which is how a caller of CREATE_ALWAYS or OPEN_ALWAYS learns
  // whether the file was there before.
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return true;
}

void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  access_ = 0;
}

// The caller must close the returned descriptor, which is -1 when nothing was open. Its sharing
// lasts until then.
int File::Release() {
  int fd = fd_;
  fd_ = -1;
  access_ = 0;
  return fd;
}

// Repeats until `count` bytes have come or the file ends, so a short count with true means the
// end. With 30 bytes left and 100 asked for, read gives 30, then 0, and *done is 30. After an
// error *done still tells how much arrived.
bool File::Read(void* buffer, DWORD count, DWORD* done) {
  if (done) *done = 0;
  if (!Usable(GENERIC_READ)) return false;
  DWORD total = 0;
  char* p = static_cast<char*>(buffer);
  while (total < count) {
    ssize_t n = ::read(fd_, p + total, count - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done) *done = total;
      return FailFromErrno(nullptr);
    }
    if (n == 0) break;
    total += static_cast<DWORD>(n);
  }
  if (done) *done = total;
  return true;
}

bool File::Write(const void* buffer, DWORD count, DWORD* done) {
  if (done) *done = 0;
  if (!Usable(GENERIC_WRITE)) return false;
  DWORD total = 0;
  const char* p = static_cast<const char*>(buffer);
  while (total < count) {
    // A write may take only part of the bytes; the loop goes on from where it stopped.
    ssize_t n = ::write(fd_, p + total, count - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done) *done = total;
      return FailFromErrno(nullptr);
    }
    total += static_cast<DWORD>(n);
  }
  if (done) *done = total;
  return true;
}

bool File::Seek(int64_t distance, DWORD method, uint64_t* position) {
  if (!Usable(0)) return false;
  int whence = method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : SEEK_SET;
  if (method > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  off_t pos = ::lseek(fd_, static_cast<off_t>(distance), whence);
  if (pos < 0) {
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrorFromErrno(errno, nullptr));
    return false;
  }
  if (position) *position = static_cast<uint64_t>(pos);
  return true;
}

// Gives 0 on failure too, so a closed file looks like one at its start.
uint64_t File::Position() const {
  off_t pos = fd_ < 0 ? -1 : ::lseek(fd_, 0, SEEK_CUR);
  return pos < 0 ? 0 : static_cast<uint64_t>(pos);
}

// The current position becomes the size: the file is cut there, or grows with zero bytes when the
// position lies past its end.
bool File::SetEnd() {
  if (!Usable(GENERIC_WRITE)) return false;
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(fd_, pos) != 0) return FailFromErrno(nullptr);
  return true;
}

bool File::GetSize(uint64_t* size) const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool File::Flush() {
  if (!Usable(0)) return false;
  // EINVAL means the descriptor's file does not support syncing, and counts as done.
  if (fsync(fd_) != 0 && errno != EINVAL) return FailFromErrno(nullptr);
  return true;
}

bool File::GetTimes(FILETIME* creation, FILETIME* access, FILETIME* write) const {
  struct statx sx;
  // With AT_EMPTY_PATH and an empty name, statx reports on the descriptor itself, so a renamed
  // file is still found.
  if (fd_ < 0 || statx(fd_, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  auto time = [](const statx_timestamp& t) {
    return qor_platform::FileTimeFromUnix(t.tv_sec, t.tv_nsec);
  };
  // Without a birth time, the last change of the file stands in for its creation.
  if (creation) *creation = time(sx.stx_mask & STATX_BTIME ? sx.stx_btime : sx.stx_mtime);
  if (access) *access = time(sx.stx_atime);
  if (write) *write = time(sx.stx_mtime);
  return true;
}

bool File::SetTimes(const FILETIME*, const FILETIME* access, const FILETIME* write) {
  if (!Usable(0)) return false;
  // Linux keeps the birth time itself: a creation time cannot be set.
  timespec times[2] = {ToTimespec(access), ToTimespec(write)};
  if (futimens(fd_, times) != 0) return FailFromErrno(nullptr);
  return true;
}

}  // namespace win
