// Files and folders handled by their system names (GBK, either separator),
// with the rules of the Windows calls of the same names. Failures set the
// last error (platform/win/last_error.h, file_error.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/file/file.h"
#include "qor_platform_export.h"

namespace win {

// FILE_ATTRIBUTE_DIRECTORY for a folder; READONLY when the owner may not
// write; HIDDEN for a name beginning with "."; NORMAL when none of these.
// INVALID_FILE_ATTRIBUTES when the name leads nowhere.
QOR_PLATFORM_API DWORD GetFileAttributes(std::string_view name);
// Only the read-only attribute changes anything on Linux.
QOR_PLATFORM_API BOOL SetFileAttributes(std::string_view name, DWORD attributes);

struct FileInfo {
  DWORD attributes = 0;
  uint64_t size = 0;  // 0 for a folder
  FILETIME creation = 0, access = 0, write = 0;
};
QOR_PLATFORM_API BOOL GetFileAttributesEx(std::string_view name, FileInfo* info);

// Deletes a file: not a folder (access denied), not one with the read-only
// attribute (access denied), not one held open without FILE_SHARE_DELETE
// (sharing violation).
QOR_PLATFORM_API BOOL DeleteFile(std::string_view name);

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1, MOVEFILE_COPY_ALLOWED = 0x2;
// Renames or moves a file or folder. An existing target fails it
// (ERROR_ALREADY_EXISTS) unless MOVEFILE_REPLACE_EXISTING lets a file replace
// a file; another file system is reached only with MOVEFILE_COPY_ALLOWED (files).
QOR_PLATFORM_API BOOL MoveFileEx(std::string_view from, std::string_view to, DWORD flags);
inline BOOL MoveFile(std::string_view from, std::string_view to) { return MoveFileEx(from, to, 0); }

// Copies a file's bytes, read-only attribute and last-write time; with
// `fail_if_exists` an existing target fails it (ERROR_FILE_EXISTS).
QOR_PLATFORM_API BOOL CopyFile(std::string_view from, std::string_view to, bool fail_if_exists);

// Makes one folder (its parent must exist: ERROR_PATH_NOT_FOUND);
// ERROR_ALREADY_EXISTS when the name is taken.
QOR_PLATFORM_API BOOL CreateDirectory(std::string_view name);
// Removes an empty folder (ERROR_DIR_NOT_EMPTY otherwise).
QOR_PLATFORM_API BOOL RemoveDirectory(std::string_view name);

// The process's current folder (GBK, no trailing separator), and changing it.
QOR_PLATFORM_API std::string GetCurrentDirectory();
QOR_PLATFORM_API BOOL SetCurrentDirectory(std::string_view name);

// The folder for temporary files (TMPDIR, else /tmp), ending with "/".
QOR_PLATFORM_API std::string GetTempPath();
// GetTempFileName: "<folder>/<up to 3 characters of prefix><hex number>.TMP".
// With `unique` 0 a number not in use is found and the file is created empty,
// exclusively and readable and writable by its owner alone (the temporary
// folder may be shared by every user); otherwise the name is only formed.
// Returns the number, 0 on failure.
QOR_PLATFORM_API uint32_t GetTempFileName(std::string_view folder, std::string_view prefix,
                                          uint32_t unique, std::string* name);

}  // namespace win

namespace qor_platform {

// The permission bits (07777: read, write and execute for owner, group and
// others, and the set-id and sticky bits) of the file or folder the name leads
// to, as archives record them. False with the last error set when it leads nowhere.
QOR_PLATFORM_API bool GetFilePermissions(std::string_view name, uint32_t* permissions);
// The last-write time of the file or folder the name leads to, as
// win::GetFileAttributesEx gives it, with one query of the system (for a
// caller that checks a file's time often). False with the last error set
// when it leads nowhere.
QOR_PLATFORM_API bool GetLastWriteTime(std::string_view name, win::FILETIME* write);

// Whether the name leads to a file or folder, in one look-up (a link is
// followed): for searches that try many names and need no attributes. The
// last error is left as it was, since telling a missing file from a missing
// folder would cost a second look-up.
QOR_PLATFORM_API bool PathExists(std::string_view name);

}  // namespace qor_platform
