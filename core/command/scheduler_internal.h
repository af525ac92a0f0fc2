// What the scheduler's files share.
#pragma once

#include <cstdint>

#include "core/value/value.h"
#include "platform/win/event.h"

namespace cmd_system {

// The UI thread's wait: for the event or for any message to the thread,
// dispatching every message that arrives, in slices of 100 ms for a finite
// time-out (win::INFINITE never gives up). A WM_QUIT met on the way is posted
// again once the wait ends. True when the event came; a set cancel event (may
// be null) ends the wait with false, as a time-out does; a failed wait is
// logged and gives false.
bool PumpingWait(win::Event* event, uint32_t timeout_ms, win::Event* cancel = nullptr);

// A copy of the Value that shares nothing with it, for a Value handed to
// another thread: a matrix is copied whole, nested matrices too
// (Matrix::Clone), and a reference gives the data it leads to. False, with a
// null copy, when a matrix cannot be copied; never throws.
bool Detach(const qor_value::Value& value, qor_value::Value* copy);
// The same; null when it cannot be copied.
qor_value::Value Detached(const qor_value::Value& value);

}  // namespace cmd_system
