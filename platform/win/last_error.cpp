/*
 * Holds one error code per thread, so a failure elsewhere never overwrites it.
 */
#include "platform/win/last_error.h"

namespace win {

namespace {
thread_local DWORD t_last_error = ERROR_SUCCESS;
}

DWORD GetLastError() { return t_last_error; }
void SetLastError(DWORD code) { t_last_error = code; }

}  // namespace win
