// Descriptors handed out of the file layer (win::File::Release) to callers
// that keep the bare descriptor: moving its position and closing it, with the
// last error set on failure as the file layer sets it.
#pragma once

#include <cstdint>

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace qor_platform {

// Moves the position by `distance` from the start, the position or the end
// (win::FILE_BEGIN, FILE_CURRENT, FILE_END); *position (when given) receives
// the new one. False for a descriptor that is not open or cannot seek.
QOR_PLATFORM_API bool SeekDescriptor(int fd, int64_t distance, win::DWORD method,
                                     uint64_t* position = nullptr);

// Closes the descriptor; the sharing of its open ends with it.
QOR_PLATFORM_API bool CloseDescriptor(int fd);

}  // namespace qor_platform
