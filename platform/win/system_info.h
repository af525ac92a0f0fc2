// What the thread pool asks of the machine: the number of processors and the
// processor times it uses to measure the load.
#pragma once

#include "platform/win/clock.h"
#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

struct SYSTEM_INFO {
  DWORD dwPageSize;
  DWORD dwNumberOfProcessors;
};
QOR_PLATFORM_API void GetNativeSystemInfo(SYSTEM_INFO* info);

// Time all processors spent idle, in the kernel (idle time included, as on
// Windows) and in user code since boot, in 100-nanosecond units. false when
// the times cannot be read.
QOR_PLATFORM_API BOOL GetSystemTimes(FILETIME* idle, FILETIME* kernel, FILETIME* user);

}  // namespace win
