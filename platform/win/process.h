// The calling process.
#pragma once

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

QOR_PLATFORM_API DWORD GetCurrentProcessId();

}  // namespace win
