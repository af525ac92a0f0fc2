/*
 * Carries out the Windows file and folder calls through POSIX ones. GBK names become UTF-8 Linux
 * paths first, often in StatOf, which also fetches the stat that later checks rely on. Rules that
 * Linux does not enforce itself, such as keeping a read-only or held file from being deleted or
 * replaced, are checked before the disk is changed. Copying goes through File, which takes system
 * names again.
 */
#include "platform/file/file_ops.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/file/file_error.h"
#include "platform/file/file_info_internal.h"
#include "platform/file/native_path.h"
#include "platform/file/share_lock_internal.h"
#include "platform/text/dbcs.h"

namespace win {
namespace {

bool IsLink(const std::string& native) {
  struct stat link;
  return ::lstat(native.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
}

// `mode` is that of what `native` leads to; `link` whether `native` itself is a link.
DWORD AttributesOf(std::string native, mode_t mode, bool link) {
  DWORD a = 0;
  if (S_ISDIR(mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  // Only the owner's write bit counts: 0444 is read-only, 0644 and 0200 are not.
  if (!(mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  // A symbolic link is a reparse point: what it names lies elsewhere.
  if (link) a |= FILE_ATTRIBUTE_REPARSE_POINT;
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  std::string base = native.substr(native.rfind('/') + 1);  // npos + 1 is 0
  if (base.size() > 1 && base[0] == '.' && base != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// Links are followed, so a dangling link fails here. The path is filled in even then, and
// DeleteFile and MoveFileEx use it to look at the link itself.
bool StatOf(std::string_view name, std::string* native, struct stat* st) {
  *native = qor_platform::NativePath(name);
  if (native->empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (::stat(native->c_str(), st) != 0) return FailFromErrno(native->c_str());
  return true;
}

bool Refuse(DWORD error) {
  SetLastError(error);
  return false;
}

// A file that may be removed or replaced now: not read-only, not held.
bool MayReplace(const std::string& native, const struct stat& st) {
  // unlink and rename need write permission on the folder, not on the file, so Linux would let a
  // read-only file go.
  if (!(st.st_mode & S_IWUSR)) return Refuse(ERROR_ACCESS_DENIED);
  if (qor_platform::HeldAgainstDelete(native)) return Refuse(ERROR_SHARING_VIOLATION);
  return true;
}

bool CopyBytes(const std::string& from, const std::string& to, bool fail_if_exists) {
  File in;
  if (!in.Open(qor_platform::SystemPath(from), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING))
    return false;
  File out;
  if (!out.Open(qor_platform::SystemPath(to), GENERIC_WRITE, 0,
                fail_if_exists ? CREATE_NEW : CREATE_ALWAYS))
    return false;
  std::vector<char> buf(1 << 16);
  for (;;) {
    DWORD n = 0;
    if (!in.Read(buf.data(), static_cast<DWORD>(buf.size()), &n)) return false;
    if (n == 0) break;
    DWORD written = 0;
    if (!out.Write(buf.data(), n, &written)) return false;
  }
  // The times are set after the last write, which would otherwise change the write time again.
  // Failing to carry over times or mode does not fail the copy.
  FILETIME write = 0, access = 0;
  in.GetTimes(nullptr, &access, &write);
  out.SetTimes(nullptr, &access, &write);
  struct stat st;
  if (fstat(in.Descriptor(), &st) == 0) fchmod(out.Descriptor(), st.st_mode & 07777);
  return true;
}

}  // namespace

DWORD GetFileAttributes(std::string_view name) {
  std::string native;
  struct stat st;
  if (!StatOf(name, &native, &st)) return INVALID_FILE_ATTRIBUTES;
  return AttributesOf(native, st.st_mode, IsLink(native));
}

BOOL SetFileAttributes(std::string_view name, DWORD attributes) {
  std::string native;
  struct stat st;
  if (!StatOf(name, &native, &st)) return false;
  mode_t mode = st.st_mode & 07777;
  // Setting read-only takes every write bit away (0664 becomes 0444); clearing it gives back the
  // owner's alone (0444 becomes 0644).
  if (attributes & FILE_ATTRIBUTE_READONLY)
    mode &= ~static_cast<mode_t>(0222);
  else
    mode |= S_IWUSR;
  if (::chmod(native.c_str(), mode) != 0) return FailFromErrno(native.c_str());
  return true;
}

BOOL GetFileAttributesEx(std::string_view name, FileInfo* info) {
  const std::string native = qor_platform::NativePath(name);
  if (native.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  return qor_platform::FileInfoOf(native, qor_platform::LinkKnown::kUnknown, info);
}

BOOL DeleteFile(std::string_view name) {
  std::string native;
  struct stat st;
  if (!StatOf(name, &native, &st)) {
    // A link that names nothing is still there to delete.
    struct stat link;
    // Unless the name is a link, the error that StatOf set stands as the reason.
    if (native.empty() || ::lstat(native.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return false;
    if (::unlink(native.c_str()) != 0) return FailFromErrno(native.c_str());
    return true;
  }
  // The stat is of what the name leads to, so a link to a folder is refused too; RemoveDirectory
  // takes such links.
  if (S_ISDIR(st.st_mode)) return Refuse(ERROR_ACCESS_DENIED);
  if (!MayReplace(native, st)) return false;
  if (::unlink(native.c_str()) != 0) return FailFromErrno(native.c_str());
  return true;
}

BOOL MoveFileEx(std::string_view from, std::string_view to, DWORD flags) {
  std::string src, dst = qor_platform::NativePath(to);
  struct stat st, target;
  // A link that names nothing moves as itself.
  if (!StatOf(from, &src, &st) && (src.empty() || ::lstat(src.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)))
    return false;
  if (dst.empty()) return Refuse(ERROR_PATH_NOT_FOUND);
  if (!S_ISDIR(st.st_mode) && qor_platform::HeldAgainstDelete(src))
    return Refuse(ERROR_SHARING_VIOLATION);
  // rename replaces a link itself, not the file it leads to, so the target is looked at with
  // lstat.
  if (::lstat(dst.c_str(), &target) == 0) {
    // The same device and inode mean that nothing else is replaced: moving an ordinary file onto
    // its own name passes even with flags 0.
    bool same = target.st_dev == st.st_dev && target.st_ino == st.st_ino;
    if (!same) {
      if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Refuse(ERROR_ALREADY_EXISTS);
      if (S_ISDIR(st.st_mode) || S_ISDIR(target.st_mode)) return Refuse(ERROR_ACCESS_DENIED);
      if (!MayReplace(dst, target)) return false;
    }
  }
  if (::rename(src.c_str(), dst.c_str()) == 0) return true;
  if (errno != EXDEV) return FailFromErrno(dst.c_str());
  if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(st.st_mode)) return Refuse(ERROR_NOT_SAME_DEVICE);
  // The target was checked above, so it may be overwritten; the source is removed only after the
  // whole copy has succeeded.
  if (!CopyBytes(src, dst, false)) return false;
  if (::unlink(src.c_str()) != 0) return FailFromErrno(src.c_str());
  return true;
}

BOOL CopyFile(std::string_view from, std::string_view to, bool fail_if_exists) {
  std::string src, dst = qor_platform::NativePath(to);
  struct stat st, target;
  if (!StatOf(from, &src, &st)) return false;
  if (S_ISDIR(st.st_mode)) return Refuse(ERROR_ACCESS_DENIED);
  if (::stat(dst.c_str(), &target) == 0) {
    if (fail_if_exists) return Refuse(ERROR_FILE_EXISTS);
    // Caught before any open, since CREATE_ALWAYS empties an existing file, which here would be
    // the source.
    if (target.st_dev == st.st_dev && target.st_ino == st.st_ino)
      return Refuse(ERROR_SHARING_VIOLATION);  // a file onto itself
    if (S_ISDIR(target.st_mode) || !(target.st_mode & S_IWUSR)) return Refuse(ERROR_ACCESS_DENIED);
  }
  return CopyBytes(src, dst, fail_if_exists);
}

BOOL CreateDirectory(std::string_view name) {
  std::string native = qor_platform::NativePath(name);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  if (native.empty()) return Refuse(ERROR_PATH_NOT_FOUND);
  if (::mkdir(native.c_str(), 0777) == 0) return true;
  // ErrorFromErrno would turn EEXIST into ERROR_FILE_EXISTS, but a taken folder name has its own
  // code.
  if (errno == EEXIST) return Refuse(ERROR_ALREADY_EXISTS);
  return FailFromErrno(native.c_str());
}

BOOL RemoveDirectory(std::string_view name) {
  std::string native;
  struct stat st;
  if (!StatOf(name, &native, &st)) return false;
  if (!S_ISDIR(st.st_mode)) return Refuse(ERROR_DIRECTORY);
  // A link to a folder goes as a link; the folder it names stays.
  struct stat link;
  // rmdir fails on a symbolic link, even one that leads to a folder, so the link is unlinked.
  if (::lstat(native.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (::unlink(native.c_str()) != 0) return FailFromErrno(native.c_str());
    return true;
  }
  if (::rmdir(native.c_str()) != 0) return FailFromErrno(native.c_str());
  return true;
}

std::string GetCurrentDirectory() {
  // With a null buffer and size 0, glibc allocates one of the needed length, which must be given
  // back through free.
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) return {};
  std::string out = qor_platform::SystemPath(cwd);
  free(cwd);
  return out;
}

BOOL SetCurrentDirectory(std::string_view name) {
  std::string native = qor_platform::NativePath(name);
  if (native.empty() || ::chdir(native.c_str()) != 0) return FailFromErrno(native.c_str());
  return true;
}

std::string GetTempPath() {
  const char* dir = getenv("TMPDIR");
  std::string out = qor_platform::SystemPath(dir && *dir ? dir : "/tmp");
  if (!qor_platform::IsPathSeparator(out.back())) out += '/';
  return out;
}

uint32_t GetTempFileName(std::string_view folder, std::string_view prefix, uint32_t unique,
                         std::string* name) {
  std::string base(folder);
  // The last byte alone cannot tell: in GBK a 0x5C may be the second half of a character. A folder
  // ending in such a character still needs its separator, hence the search by whole characters.
  if (base.empty() || !qor_platform::IsPathSeparator(base.back()) ||
      qor_platform::GbkFindLastOf(base, "\\/") != base.size() - 1)
    base += '/';
  size_t cut = 0;
  // Advances by whole characters, so none is split: three two-byte characters give a cut of 6.
  for (int k = 0; k < 3 && cut < prefix.size(); ++k) cut += qor_platform::GbkCharSize(prefix, cut);
  base.append(prefix.substr(0, cut));
  auto form = [&](uint32_t n) {
    char hex[16];
    snprintf(hex, sizeof hex, "%X.TMP", n);
    return base + hex;
  };
  // A given number is used by its low 16 bits without touching the disk: 0x12345 forms a name
  // ending in 2345.TMP and returns 0x2345.
  if (unique != 0) {
    *name = form(unique & 0xFFFF);
    return unique & 0xFFFF;
  }
  // Time and process number vary the starting point. The search wraps within 16 bits and skips 0,
  // which means failure to the caller: after 0xFFFF comes 1.
  uint32_t start = static_cast<uint32_t>(time(nullptr) ^ getpid()) & 0xFFFF;
  for (uint32_t k = 0; k < 0x10000; ++k) {
    uint32_t n = (start + k) & 0xFFFF;
    if (n == 0) continue;
    File f;
    // CREATE_NEW tests and creates in one step, so two processes cannot both take a number. The
    // empty file stays behind to hold the name.
    if (f.Open(form(n), GENERIC_WRITE, 0, CREATE_NEW, qor_platform::kFileOwnerOnly)) {
      *name = form(n);
      return n;
    }
    // Only a taken name is worth another number; other errors, such as a missing folder, end the
    // search with their own code.
    if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

}  // namespace win

namespace qor_platform {

bool FileInfoOf(const std::string& native, LinkKnown link, win::FileInfo* info) {
  // statx gives what stat does and the birth time in the same look-up.
  struct statx sx;
  if (::statx(AT_FDCWD, native.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return win::FailFromErrno(native.c_str());
  const bool is_link = link == LinkKnown::kUnknown ? win::IsLink(native) : link == LinkKnown::kLink;
  info->attributes = win::AttributesOf(native, sx.stx_mode, is_link);
  info->size = S_ISDIR(sx.stx_mode) ? 0 : static_cast<uint64_t>(sx.stx_size);
  info->write = FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  info->access = FileTimeFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  // Not every file system records a birth time; stx_mask tells whether it was filled in, and the
  // write time is used otherwise.
  info->creation =
      (sx.stx_mask & STATX_BTIME) ? FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : info->write;
  return true;
}

bool GetFilePermissions(std::string_view name, uint32_t* permissions) {
  std::string native;
  struct stat st;
  if (!win::StatOf(name, &native, &st)) return false;
  *permissions = static_cast<uint32_t>(st.st_mode & 07777);
  return true;
}

// Nanoseconds are cut down to whole steps of 100, so 250 ns count as 2.
bool GetLastWriteTime(std::string_view name, win::FILETIME* write) {
  std::string native;
  struct stat st;
  if (!win::StatOf(name, &native, &st)) return false;
  *write = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return true;
}

bool PathExists(std::string_view name) {
  const std::string native = NativePath(name);
  struct stat st;
  return !native.empty() && ::stat(native.c_str(), &st) == 0;
}

}  // namespace qor_platform
