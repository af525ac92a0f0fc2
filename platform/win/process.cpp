/*
 * Gives the process id of POSIX getpid as a DWORD.
 */
#include "platform/win/process.h"

#include <unistd.h>

namespace win {

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

}  // namespace win
