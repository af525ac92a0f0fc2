// Reading a whole file into memory in one call, through the file layer's
// opens: a file that another open holds without sharing reading is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file/file.h"
#include "qor_platform_export.h"

namespace qor_platform {

// No limit but memory: a file too large for it throws std::bad_alloc.
constexpr uint64_t kAnyFileSize = UINT64_MAX;

// Reads every byte of the file `name` (a system name: GBK, either separator)
// into *bytes, replacing what it held. The file is opened for reading with
// `share` (by default reading and writing are shared, so a file that another
// open is writing can be read) and read in blocks of 64 KiB until its end.
// False with the last error set when the file cannot be opened (a missing
// name: ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND; a folder:
// ERROR_ACCESS_DENIED; held: ERROR_SHARING_VIOLATION), when a read fails, or
// when it holds more than `limit` bytes (ERROR_FILE_TOO_LARGE, also for a file
// that grows past it while read). *bytes then holds what was read before the
// failure: nothing when the file did not open or was larger than the limit.
QOR_PLATFORM_API bool ReadWholeFile(std::string_view name, std::string* bytes, uint64_t limit,
                                    win::DWORD share = win::FILE_SHARE_READ | win::FILE_SHARE_WRITE);

// The same for a Linux path (UTF-8, "/"), for callers that hold one already.
QOR_PLATFORM_API bool ReadWholeNativeFile(const std::string& native, std::string* bytes, uint64_t limit,
                                          win::DWORD share = win::FILE_SHARE_READ |
                                                             win::FILE_SHARE_WRITE);

}  // namespace qor_platform
