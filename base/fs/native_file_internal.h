// The few system calls under the helpers, on ANSI names with either separator.
#pragma once

#include <cstdint>
#include <string>

namespace qor_base {
namespace fs {

enum class Kind { missing, file, folder };

Kind PathKind(const std::string& path);
bool MakeFolder(const std::string& path);
bool RemoveFolder(const std::string& path);
bool RemoveFile(const std::string& path);
// Clears the read-only attribute a file may carry.
void SetNormalAttributes(const std::string& path);
// Copies bytes, the read-only attribute and the last-write time; with fail_if_exists an
// existing target fails the copy.
bool CopyFileBytes(const std::string& source, const std::string& target, bool fail_if_exists);
// no_replace: an existing target fails the move, and another file system is
// reached by copying; otherwise the target is replaced (same file system only).
bool MoveFileBytes(const std::string& source, const std::string& target, bool no_replace);

}  // namespace fs
}  // namespace qor_base
