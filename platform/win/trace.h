// Diagnostics of the win layer itself (an abandoned thread, an unknown id):
// written to stderr, or to a sink that a test or the host's log installs.
#pragma once

#include <functional>
#include <string>

#include "qor_platform_export.h"

namespace win {

using TraceSink = std::function<void(const std::string& line)>;

// Replaces the sink; an empty function restores stderr. Returns the previous sink.
QOR_PLATFORM_API TraceSink SetTraceSink(TraceSink sink);

// printf-style; one line per call.
QOR_PLATFORM_API void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace win
