// Repeating timers of a kernel instance (dm_kernel.h). Each tick of an
// active timer runs its callback on the instance's delivery thread. Ids count
// from 1 per instance and are never reused. Every function may be called
// from any thread; the instance's lock is never held while a callback runs.
#pragma once

#include "qor_base_export.h"

namespace qor_base {

using DMTimerCallback = void (*)(int timer, void* user);

// A new timer, inactive unless start is nonzero; 0 when the instance has no
// event thread or the timer cannot be made (logged).
QOR_BASE_API int DMCreateTimer(void* kernel, DMTimerCallback callback, void* user,
                               unsigned long period_ms, int start);
// Replaces callback, user and period: 1. An active timer keeps its running
// interval until it is deactivated and activated again. 0 for an unknown id.
QOR_BASE_API int DMAssignTimer(void* kernel, int timer, DMTimerCallback callback, void* user,
                               unsigned long period_ms);
// Nonzero flag activates, 0 deactivates: 1, also when nothing changes; 0 for
// an unknown id or when the event library refuses (logged). A tick already
// queued when the timer is deactivated still runs.
QOR_BASE_API int DMActiveTimer(void* kernel, int timer, int flag);
// Deactivates and frees the timer: 1; 0 for an unknown id. A tick already
// queued finds no timer and is dropped.
QOR_BASE_API int DMDestroyTimer(void* kernel, int timer);

}  // namespace qor_base
