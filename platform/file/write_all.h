// Writing every byte to a descriptor: the loop that short writes and signals
// need, written once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qor_platform_export.h"

namespace qor_platform {

// Writes all `length` bytes at `offset`, or at the current position when it is
// -1; false when not all of them were written (errno tells why).
QOR_PLATFORM_API bool WriteAll(int fd, const void* data, size_t length, int64_t offset = -1);

}  // namespace qor_platform
