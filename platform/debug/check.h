// Debug checks: QOR_DCHECK(condition) and QOR_DCHECK_MSG(condition, message)
// state what the code assumes about itself. They are for our own mistakes,
// never for bad input from outside, which gets an error and no crash.
//
// On (QOR_DCHECK_ON=1, set by the build in the sanitizer and Debug builds): a
// false condition writes "<file>:<line>: check failed: <condition>[: <message>]"
// to the debug output and to the standard error, then aborts the process.
// Off (every other build): the condition and the message are still compiled,
// so a check cannot rot, but never evaluated; a check must therefore have no
// effect the program relies on. Both forms are void expressions that may stand
// in a constexpr function.
#pragma once

#include "qor_platform_export.h"

#ifndef QOR_DCHECK_ON
#define QOR_DCHECK_ON 0
#endif

namespace qor_platform {

// What a failed check calls; message may be null.
[[noreturn]] QOR_PLATFORM_API void CheckFailed(const char* file, int line, const char* condition,
                                               const char* message);

}  // namespace qor_platform

#define QOR_DCHECK_EVAL_(condition, text, message)     \
  (static_cast<bool>(condition) ? static_cast<void>(0) \
                                : ::qor_platform::CheckFailed(__FILE__, __LINE__, text, message))

#if QOR_DCHECK_ON
#define QOR_DCHECK_MSG(condition, message) QOR_DCHECK_EVAL_(condition, #condition, message)
#else
#define QOR_DCHECK_MSG(condition, message) \
  (true ? static_cast<void>(0) : QOR_DCHECK_EVAL_(condition, #condition, message))
#endif

#define QOR_DCHECK(condition) QOR_DCHECK_MSG(condition, nullptr)
