#include "base/fs/native_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file/native_path.h"

namespace qor_base {
namespace fs {

namespace {

std::string Native(const std::string& path) { return win::NativePath(path); }

}  // namespace

Kind PathKind(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(Native(path).c_str(), &st) != 0) return Kind::missing;
  return S_ISDIR(st.st_mode) ? Kind::folder : Kind::file;
}

bool MakeFolder(const std::string& path) { return mkdir(Native(path).c_str(), 0777) == 0; }

bool RemoveFolder(const std::string& path) { return rmdir(Native(path).c_str()) == 0; }

bool RemoveFile(const std::string& path) {
  if (PathKind(path) != Kind::file) return false;
  return unlink(Native(path).c_str()) == 0;
}

void SetNormalAttributes(const std::string& path) {
  struct stat st;
  std::string n = Native(path);
  if (stat(n.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR)) chmod(n.c_str(), st.st_mode | S_IWUSR);
}

bool WriteAll(int fd, const void* data, size_t len, int64_t offset) {
  const char* p = static_cast<const char*>(data);
  while (len > 0) {
    ssize_t n = offset < 0 ? write(fd, p, len) : pwrite(fd, p, len, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
    if (offset >= 0) offset += n;
  }
  return true;
}

bool CopyFileBytes(const std::string& source, const std::string& target, bool fail_if_exists) {
  if (PathKind(source) != Kind::file) return false;
  std::string from = Native(source), to = Native(target);
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  fstat(in, &st);
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (fail_if_exists ? O_EXCL : O_TRUNC);
  int out = open(to.c_str(), flags, st.st_mode & 0777);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  char buf[65536];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) { ok = false; break; }
    if (n == 0) break;
    if (!WriteAll(out, buf, static_cast<size_t>(n), -1)) { ok = false; break; }
  }
  // A copy keeps the source's last-write time, as the system copy does.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (ok) futimens(out, times);
  if (close(out) != 0) ok = false;
  close(in);
  if (!ok) unlink(to.c_str());
  return ok;
}

bool MoveFileBytes(const std::string& source, const std::string& target, bool no_replace) {
  std::string from = Native(source), to = Native(target);
  if (!no_replace) return rename(from.c_str(), to.c_str()) == 0;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL) {  // a file system without RENAME_NOREPLACE
    if (link(from.c_str(), to.c_str()) == 0) return unlink(from.c_str()) == 0;
  }
  if (errno != EXDEV) return false;
  if (!CopyFileBytes(source, target, true)) return false;
  return unlink(from.c_str()) == 0;
}

}  // namespace fs
}  // namespace qor_base
