// Test controls of the calculation centre.
#pragma once

#include <cstddef>

#include "platform/win/event.h"
#include "script/calc/calculate_center.h"

namespace qor_calculate {

struct CenterTestAccess {
  // Live tasks: queued, running, waiting or ending.
  static size_t LiveCount();
  // Ids queued and not yet taken by a pool item.
  static size_t QueuedCount();
  // Tasks that returned kWaiting and wait for a wake (their pass settled).
  static size_t WaitingCount();
  // The next task id is the one after this.
  static void SetLastId(unsigned id);
  // While set, every pool item waits on the gate before it takes a task, so
  // tasks stay queued; an automatic-reset gate lets one item through per
  // Set. Null removes it (items already waiting on it still need a Set).
  static void SetDispatchGate(win::Event* gate);
};

}  // namespace qor_calculate
