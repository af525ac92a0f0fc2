/*
 * Runs the timers of a kernel instance on libevent timeouts. A firing on the event thread only
 * queues a TimerCmd, and its Execute later calls the user's callback. The command carries the
 * timer's id, not its record, so a tick still queued when its timer is destroyed finds nothing and
 * ends quietly. The functions that take a handle look the record up and change it under the
 * instance's lock.
 */
#include <event2/event.h>

#include "base/net/dm_timer.h"
#include "base/net/kernel_cmds_internal.h"
#include "base/net/kernel_internal.h"
#include "base/net/timer_internal.h"

namespace qor_base {

namespace {

// Event thread. Takes no lock: deactivation waits, under the instance's
// lock, for a running firing to end.
void OnTick(evutil_socket_t, short, void* arg) {
  auto* timer = static_cast<TimerRecord*>(arg);
  timer->kernel->Queue(new TimerCmd(timer->kernel, timer->id), CCmdExecutor::PRIORITY_HIGH);
}

// event_free also takes a pending event out of the base, so it must come before the record, which
// is the event's argument, is deleted.
void FreeTimer(TimerRecord* timer) {
  event_free(timer->ev);
  delete timer;
}

void FreeOnEventThread(int, void* timer) { FreeTimer(static_cast<TimerRecord*>(timer)); }

// Under the instance's lock.
TimerRecord* Find(CDMEvent& kernel, int id) {
  auto it = kernel.timers.find(id);
  return it == kernel.timers.end() ? nullptr : it->second;
}

// The period is read only here; the persistent event then repeats with it until it is deactivated.
// On failure the timer stays marked inactive, so a later call can try again.
int Activate(CDMEvent& kernel, TimerRecord& timer) {
  timeval tv = PeriodToTimeval(timer.period_ms);
  if (event_add(timer.ev, &tv) != 0) {
    kernel.Log(QorLog::kError, "fail to add timer event to event base");
    return 0;
  }
  timer.active = true;
  return 1;
}

int Deactivate(CDMEvent& kernel, TimerRecord& timer) {
  if (event_del(timer.ev) != 0) {
    kernel.Log(QorLog::kError, "fail to remove timer event from event base");
    return 0;
  }
  timer.active = false;
  return 1;
}

}  // namespace

// 1500 ms gives 1 s and 500000 us. Taking the remainder first keeps tv_usec below one million.
timeval PeriodToTimeval(unsigned long period_ms) {
  timeval tv;
  tv.tv_sec = static_cast<time_t>(period_ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((period_ms % 1000) * 1000);
  return tv;
}

int DMCreateTimer(void* handle, DMTimerCallback callback, void* user, unsigned long period_ms,
                  int start) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return 0;
  AutoLock lock(kernel->lock);
  if (!kernel->ready()) return 0;
  auto* timer = new TimerRecord;
  timer->kernel = kernel;
  timer->period_ms = period_ms;
  timer->callback = callback;
  timer->user = user;
  timer->id = kernel->next_timer_id;
  timer->ev = event_new(kernel->base(), -1, EV_PERSIST, &OnTick, timer);
  if (!timer->ev) {
    kernel->Log(QorLog::kError, "couldn't create timer event");
    delete timer;
    return 0;
  }
  // The id is used up only once the event exists. Ids are not handed out again on destroy, so a
  // late tick cannot reach a newer timer.
  ++kernel->next_timer_id;
  kernel->timers[timer->id] = timer;
  // A failed start does not undo the creation: the id is returned and the timer stays inactive.
  if (start) Activate(*kernel, *timer);
  return timer->id;
}

int DMAssignTimer(void* handle, int id, DMTimerCallback callback, void* user, unsigned long period_ms) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return 0;
  AutoLock lock(kernel->lock);
  TimerRecord* timer = Find(*kernel, id);
  if (!timer) {
    kernel->Log(QorLog::kWarning, "timer %d not existed on assign", id);
    return 0;
  }
  // Ticks already queued use the new callback and user, since Execute reads them when it runs. A
  // new period counts from the next activation; a running timer keeps its old one until then.
  timer->callback = callback;
  timer->user = user;
  timer->period_ms = period_ms;
  return 1;
}

int DMActiveTimer(void* handle, int id, int flag) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return 0;
  AutoLock lock(kernel->lock);
  TimerRecord* timer = Find(*kernel, id);
  if (!timer) {
    kernel->Log(QorLog::kWarning, "timer %d not existed on active", id);
    return 0;
  }
  // Adding an event that is already pending would restart its period, so a timer already in the
  // wanted state is left alone. Any nonzero flag means on.
  if ((flag != 0) == timer->active) return 1;
  return flag ? Activate(*kernel, *timer) : Deactivate(*kernel, *timer);
}

int DMDestroyTimer(void* handle, int id) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return 0;
  AutoLock lock(kernel->lock);
  TimerRecord* timer = Find(*kernel, id);
  if (!timer) {
    kernel->Log(QorLog::kWarning, "timer %d not existed on destroy", id);
    return 0;
  }
  if (timer->active) Deactivate(*kernel, *timer);
  // Out of the map before it is freed, so that no later Find can return it.
  kernel->timers.erase(id);
  // Freeing on the event thread keeps the record from vanishing under an OnTick there. If the post
  // is refused, nobody else will free it, so it is done here.
  if (kernel->event_thread->Post(&FreeOnEventThread, 0, timer) != 0) FreeTimer(timer);
  return 1;
}

// Takes no lock and frees on the calling thread, so the event thread must no longer be firing
// timers.
void FreeAllTimers(CDMEvent& kernel) {
  for (auto& entry : kernel.timers) FreeTimer(entry.second);
  kernel.timers.clear();
}

int TimerCmd::Execute() {
  DMTimerCallback callback = nullptr;
  void* user = nullptr;
  {
    // The lock covers the copying only. The callback runs without it, so it may create, change or
    // destroy timers, its own included; user must stay valid for a call already under way.
    AutoLock lock(kernel->lock);
    TimerRecord* timer = Find(*kernel, timer_id);
    if (!timer) {
      kernel->Log(QorLog::kMessage, "timer %d not existed on timer command", timer_id);
      return 1;
    }
    callback = timer->callback;
    user = timer->user;
  }
  if (!callback) {
    kernel->Log(QorLog::kWarning, "timer callback not supported on timer %d", timer_id);
    return 1;
  }
  callback(timer_id, user);
  return 1;
}

}  // namespace qor_base
