/*
 * Turns the errno of a failed system call into the Windows code that callers read from the last
 * error. ENOENT alone needs a further look-up, because Windows tells a missing file from a missing
 * folder and Linux does not.
 */
#include "platform/file/file_error.h"

#include <errno.h>
#include <sys/stat.h>

#include <string>

namespace win {
namespace {

// ENOENT means a missing file when its folder exists, else a missing path.
bool FolderExists(const char* native) {
  std::string path = native ? native : "";
  size_t slash = path.rfind('/');
  // A name without a slash, or a null one, counts as lying in an existing folder; "a/b/c" is
  // tested by "a/b".
  if (slash == std::string::npos) return true;
  std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

DWORD ErrorFromErrno(int err, const char* native) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return FolderExists(native) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EACCES: case EPERM: case EROFS: case EISDIR: return ERROR_ACCESS_DENIED;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY: case ETXTBSY: return ERROR_SHARING_VIOLATION;
    default: return ERROR_ACCESS_DENIED;
  }
}

bool FailFromErrno(const char* native) {
  // errno is read here before the stat in FolderExists can change it, so call this straight after
  // the failed call.
  SetLastError(ErrorFromErrno(errno, native));
  return false;
}

}  // namespace win
