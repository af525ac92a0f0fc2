// Directory listings as directory searches see them: sorted by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qor_platform_export.h"

namespace win {

struct DirEntry {
  std::string name;  // as stored on disk
  bool directory = false;
  uint64_t size = 0;
  int64_t modified = 0;  // seconds since 1970
};

// Entries of a folder (a system file name) whose names match the pattern,
// "." and ".." first as directory searches report them, the rest sorted by
// name byte for byte. False when the folder cannot be read.
QOR_PLATFORM_API bool ListDirectory(std::string_view folder, std::string_view pattern,
                                    std::vector<DirEntry>* out);

}  // namespace win
