// Test controls of the thread pool.
#pragma once

#include "platform/win/system_info.h"

namespace qor_core {

// Where the watch thread reads the processor times; null restores
// win::GetSystemTimes.
using SystemTimesSource = win::BOOL (*)(win::FILETIME* idle, win::FILETIME* kernel, win::FILETIME* user);
void SetSystemTimesSourceForTest(SystemTimesSource source);

}  // namespace qor_core
