/*
 * Puts a finished file in another's place with one rename between two flushes, the replacement's
 * bytes before it and the folder's entry after it. Each step first asks the hook held in one
 * atomic pointer, and a refusal ends the work there like a failed write. The target's own name is
 * never taken away: a backup is a second link to its bytes or a copy.
 */
#include "platform/file/safe_replace.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/file/file_error.h"
#include "platform/file/file_ops.h"
#include "platform/file/native_path.h"

namespace qor_platform {
namespace {

// Atomic, so any thread may read it while a replacement runs; null lets every step pass.
std::atomic<ReplaceStepHook> g_hook{nullptr};

bool Allowed(ReplaceStep step) {
  ReplaceStepHook hook = g_hook.load();
  if (!hook || hook(step)) return true;
  win::SetLastError(win::ERROR_WRITE_FAULT);
  return false;
}

// fsync through a descriptor of its own: the bytes reach the disk whoever
// wrote them.
bool Flush(const std::string& native, int flags) {
  int fd = ::open(native.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return win::FailFromErrno(native.c_str());
  bool ok = fsync(fd) == 0 || errno == EINVAL;  // a file system that cannot sync
  // Saved before close, which may set errno itself.
  int err = errno;
  ::close(fd);
  if (!ok) win::SetLastError(win::ErrorFromErrno(err, native.c_str()));
  return ok;
}

// "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
std::string FolderOf(const std::string& native) {
  size_t slash = native.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
}

// The backup: a second name for the target's bytes, or a flushed copy.
bool MakeBackup(std::string_view target, const std::string& target_native, std::string_view backup) {
  const std::string backup_native = NativePath(backup);
  if (backup_native.empty()) {
    win::SetLastError(win::ERROR_PATH_NOT_FOUND);
    return false;
  }
  struct stat st;
  if (::lstat(backup_native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    win::SetLastError(win::ERROR_ACCESS_DENIED);
    return false;
  }
  // link refuses a name that exists, so an earlier backup has to go first; none being there is
  // fine.
  if (::unlink(backup_native.c_str()) != 0 && errno != ENOENT)
    return win::FailFromErrno(backup_native.c_str());
  // The later rename moves only the target's name, so this link still leads to the old bytes.
  if (::link(target_native.c_str(), backup_native.c_str()) == 0) return true;
  if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != EOPNOTSUPP)
    return win::FailFromErrno(backup_native.c_str());
  return win::CopyFile(target, backup, false) && Flush(backup_native, O_RDONLY);
}

}  // namespace

void SetReplaceStepHook(ReplaceStepHook hook) { g_hook.store(hook); }

bool ReplaceFileSafely(std::string_view target, std::string_view replacement, std::string_view backup) {
  const std::string target_native = NativePath(target), replacement_native = NativePath(replacement);
  if (target_native.empty() || replacement_native.empty()) {
    win::SetLastError(win::ERROR_PATH_NOT_FOUND);
    return false;
  }
  struct stat st;
  // lstat looks at the name itself, so a link to a folder does not count as a folder here.
  const bool exists = ::lstat(target_native.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return win::FailFromErrno(target_native.c_str());
  if (exists && S_ISDIR(st.st_mode)) {
    win::SetLastError(win::ERROR_ACCESS_DENIED);
    return false;
  }
  if (!Allowed(ReplaceStep::kFlush) || !Flush(replacement_native, O_RDONLY)) return false;
  const bool backed_up = exists && !backup.empty();
  if (backed_up && (!Allowed(ReplaceStep::kBackup) || !MakeBackup(target, target_native, backup)))
    return false;
  if (!Allowed(ReplaceStep::kRename) ||
      !win::MoveFileEx(replacement, target, win::MOVEFILE_REPLACE_EXISTING)) {
    // Kept across the clean-up, so that the caller sees why the rename failed.
    const win::DWORD error = win::GetLastError();
    if (backed_up) ::unlink(NativePath(backup).c_str());
    win::SetLastError(error);
    return false;
  }
  return Allowed(ReplaceStep::kFlushFolder) && Flush(FolderOf(target_native), O_RDONLY | O_DIRECTORY);
}

}  // namespace qor_platform
