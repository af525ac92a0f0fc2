// A full memory barrier on every running thread of this process at once, so
// that the threads on the frequent side of a flag handshake need none of
// their own (the Linux membarrier call, expedited and private).
#pragma once

#include "qor_platform_export.h"

namespace qor_platform {

// Registers the process once; false when the kernel does not offer it. Then
// ProcessBarrier must not be relied on.
QOR_PLATFORM_API bool ProcessBarrierAvailable();

// Returns once every thread of the process that runs has passed a full
// barrier; those that do not run pass one as they are scheduled. Costs a few
// microseconds and an interrupt of the cores running the other threads.
QOR_PLATFORM_API void ProcessBarrier();

}  // namespace qor_platform
