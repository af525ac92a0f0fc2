// A timer of a kernel instance (dm_timer.h): its record in the instance's
// timer map. The event library's timer event fires on the event thread; each
// firing queues a tick for the delivery thread. The record is freed on the
// event thread after the event, and never touched by the event thread's
// callback but for its kernel and id, which do not change.
#pragma once

#include <sys/time.h>

#include "base/net/dm_timer.h"

struct event;

namespace qor_base {

class CDMEvent;

struct TimerRecord {
  CDMEvent* kernel = nullptr;
  int id = 0;
  event* ev = nullptr;  // persistent, no socket
  // Under the instance's lock:
  unsigned long period_ms = 0;
  DMTimerCallback callback = nullptr;
  void* user = nullptr;
  bool active = false;
};

// The time-out of one period: whole seconds and the rest in microseconds.
timeval PeriodToTimeval(unsigned long period_ms);

}  // namespace qor_base
