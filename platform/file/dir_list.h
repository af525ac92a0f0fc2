// Directory listings as directory searches see them: sorted by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file/file.h"
#include "qor_platform_export.h"

namespace qor_platform {

struct DirEntry {
  std::string name;  // GBK, converted from the UTF-8 name on disk
  bool directory = false;
  uint64_t size = 0;
  int64_t modified = 0;  // seconds since 1970
  win::DWORD attributes = win::FILE_ATTRIBUTE_NORMAL;
  win::FILETIME creation = 0, access = 0, write = 0;
};

// Entries of a folder (a system file name) whose names match the pattern
// (see wildcard.h), "." and ".." first as directory searches report them, the
// rest sorted by name in character order (the bytes of their UTF-8 names).
// False when the folder cannot be read, with the last error set.
QOR_PLATFORM_API bool ListDirectory(std::string_view folder, std::string_view pattern,
                                    std::vector<DirEntry>* out);

}  // namespace qor_platform
