// The name of the user the process runs as, as GetUserNameA gives it: the
// owner of the process (its effective user id) looked up in the system's
// user database, in GBK.
#pragma once

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

constexpr DWORD ERROR_NONE_MAPPED = 1332;

// `*size` holds the buffer's size in characters. On success the name and its
// terminating zero are copied and *size becomes their count. A buffer that is
// too small, or a null one, gets nothing: *size becomes the count needed and
// the last error ERROR_INSUFFICIENT_BUFFER. A null size gives
// ERROR_INVALID_PARAMETER; a user without a name ERROR_NONE_MAPPED.
QOR_PLATFORM_API BOOL GetUserName(char* buffer, DWORD* size);

}  // namespace win
