/*
 * Forwards the helpers' basic file operations to the win layer and reduces its attribute and flag
 * values to Kind and bool. No state is kept, so a PathKind answer can be out of date by the next
 * call.
 */
#include "base/fs/native_file_internal.h"

#include "platform/file/file_ops.h"

namespace qor_base {
namespace fs {

Kind PathKind(const std::string& path) {
  if (path.empty()) return Kind::missing;
  win::DWORD attributes = win::GetFileAttributes(path);
  // This test must come before the folder bit: in Win32 the failure value has every bit set and
  // would read as a folder.
  if (attributes == win::INVALID_FILE_ATTRIBUTES) return Kind::missing;
  return attributes & win::FILE_ATTRIBUTE_DIRECTORY ? Kind::folder : Kind::file;
}

bool MakeFolder(const std::string& path) { return win::CreateDirectory(path); }

bool RemoveFolder(const std::string& path) { return win::RemoveDirectory(path); }

bool RemoveFile(const std::string& path) { return win::DeleteFile(path); }

void SetNormalAttributes(const std::string& path) {
  win::SetFileAttributes(path, win::FILE_ATTRIBUTE_NORMAL);
}

bool CopyFileBytes(const std::string& source, const std::string& target, bool fail_if_exists) {
  return win::CopyFile(source, target, fail_if_exists);
}

bool MoveFileBytes(const std::string& source, const std::string& target, bool no_replace) {
  return win::MoveFileEx(source, target,
                         no_replace ? win::MOVEFILE_COPY_ALLOWED : win::MOVEFILE_REPLACE_EXISTING);
}

}  // namespace fs
}  // namespace qor_base
