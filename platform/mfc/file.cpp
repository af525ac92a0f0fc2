#include "platform/mfc/file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/file/native_path.h"

namespace mfc {

int CFileException::CauseFromErrno(int err) {
  switch (err) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return badPath;
    case EMFILE: case ENFILE: return tooManyOpenFiles;
    case EACCES: case EPERM: case EROFS: case EISDIR: case EEXIST: return accessDenied;
    case EBADF: return invalidFile;
    case ENOSPC: case EDQUOT: return diskFull;
    case EINVAL: case ESPIPE: return badSeek;
    case EIO: return hardIO;
    default: return genericException;
  }
}

CFile::CFile(const char* name, unsigned flags) {
  CFileException error;
  if (!Open(name, flags, &error)) throw error;
}

CFile::~CFile() { Abort(); }

bool CFile::Open(const char* name, unsigned flags, CFileException* error) {
  Abort();
  path_ = name ? name : "";
  int oflags = O_CLOEXEC;
  switch (flags & 3) {
    case modeWrite: oflags |= O_WRONLY; break;
    case modeReadWrite: oflags |= O_RDWR; break;
    default: oflags |= O_RDONLY; break;
  }
  if (flags & modeCreate) {
    oflags |= O_CREAT;
    if (!(flags & modeNoTruncate)) oflags |= O_TRUNC;
  }
  std::string native = win::NativePath(path_);
  fd_ = ::open(native.c_str(), oflags, 0666);
  if (fd_ < 0) {
    if (error) *error = CFileException(CFileException::CauseFromErrno(errno), errno, path_);
    return false;
  }
  struct stat st;
  if (fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    if (error) *error = CFileException(CFileException::accessDenied, EISDIR, path_);
    return false;
  }
  return true;
}

void CFile::Throw(int err) const {
  throw CFileException(CFileException::CauseFromErrno(err), err, path_);
}

unsigned CFile::Read(void* buffer, unsigned count) {
  if (fd_ < 0) Throw(EBADF);
  unsigned done = 0;
  char* p = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::read(fd_, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Throw(errno);
    }
    if (n == 0) break;
    done += static_cast<unsigned>(n);
  }
  return done;
}

void CFile::Write(const void* buffer, unsigned count) {
  if (fd_ < 0) Throw(EBADF);
  const char* p = static_cast<const char*>(buffer);
  unsigned done = 0;
  while (done < count) {
    ssize_t n = ::write(fd_, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Throw(errno);
    }
    done += static_cast<unsigned>(n);
  }
}

uint64_t CFile::Seek(int64_t offset, unsigned from) {
  if (fd_ < 0) Throw(EBADF);
  int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
  off_t pos = ::lseek(fd_, offset, whence);
  if (pos < 0) Throw(errno);
  return static_cast<uint64_t>(pos);
}

uint64_t CFile::GetLength() const {
  if (fd_ < 0) Throw(EBADF);
  struct stat st;
  if (fstat(fd_, &st) != 0) Throw(errno);
  return static_cast<uint64_t>(st.st_size);
}

uint64_t CFile::GetPosition() const {
  if (fd_ < 0) Throw(EBADF);
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) Throw(errno);
  return static_cast<uint64_t>(pos);
}

void CFile::SetLength(uint64_t length) {
  if (fd_ < 0) Throw(EBADF);
  if (ftruncate(fd_, static_cast<off_t>(length)) != 0) Throw(errno);
}

void CFile::Flush() {
  if (fd_ < 0) return;
  if (fsync(fd_) != 0 && errno != EINVAL) Throw(errno);
}

void CFile::Close() {
  if (fd_ < 0) return;
  int rc = ::close(fd_);
  fd_ = -1;
  if (rc != 0 && errno != EINTR) Throw(errno);
}

void CFile::Abort() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void CFile::Remove(const char* name) {
  std::string native = win::NativePath(name ? name : "");
  if (::unlink(native.c_str()) != 0)
    throw CFileException(CFileException::CauseFromErrno(errno), errno, name ? name : "");
}

void CFile::Rename(const char* from, const char* to) {
  std::string a = win::NativePath(from ? from : ""), b = win::NativePath(to ? to : "");
  // Windows' rename never replaces an existing file.
  struct stat st;
  if (::lstat(b.c_str(), &st) == 0)
    throw CFileException(CFileException::accessDenied, EEXIST, from ? from : "");
  if (::rename(a.c_str(), b.c_str()) != 0)
    throw CFileException(CFileException::CauseFromErrno(errno), errno, from ? from : "");
}

}  // namespace mfc
