#include "platform/win/event.h"

#include <algorithm>

#include "platform/win/last_error.h"
#include "platform/win/wait_internal.h"

namespace win {

namespace {
// One lock over the state of every event, so that waiting on several and
// taking automatic events at once is a single atomic step.
std::mutex& KernelLock() {
  static std::mutex* lock = [] {
    auto* made = new std::mutex;  // outlives every static event
    // Every set and every wait meets here, for a few instructions at a time.
    qor_platform::SpinBeforeSleeping(*made);
    return made;
  }();
  return *lock;
}
}  // namespace

struct EventAccess {
  static std::atomic<bool>& signalled(Event* e) { return e->signalled_; }
  static detail::WaiterList& waiters(Event* e) { return e->waiters_; }
};

Event::Event(bool manual_reset, bool initial_state) : manual_(manual_reset), signalled_(initial_state) {}

Event::~Event() = default;

void Event::Set() {
  std::lock_guard<std::mutex> lock(KernelLock());
  signalled_.store(true, std::memory_order_release);
  waiters_.PokeAll();
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(KernelLock());
  signalled_.store(false, std::memory_order_relaxed);
}

DWORD Event::Wait(DWORD ms) {
  Event* self = this;
  return WaitForMultipleObjects(1, &self, false, ms);
}

DWORD WaitForSingleObject(Event* event, DWORD ms) { return WaitForMultipleObjects(1, &event, false, ms); }

DWORD WaitForMultipleObjects(DWORD count, Event* const* events, bool wait_all, DWORD ms) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !events) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  detail::Waiter waiter;
  return detail::WaitOn(count, events, wait_all, ms, waiter, nullptr);
}

namespace detail {

namespace {

bool Signalled(Event* e) { return EventAccess::signalled(e).load(std::memory_order_acquire); }

// Under the kernel lock: the index of the event that satisfies the wait, with
// automatic events taken, or -1.
int TrySatisfy(DWORD count, Event* const* events, bool wait_all) {
  if (wait_all) {
    for (DWORD i = 0; i < count; ++i)
      if (!Signalled(events[i])) return -1;
    for (DWORD i = 0; i < count; ++i)
      if (!events[i]->manual_reset())
        EventAccess::signalled(events[i]).store(false, std::memory_order_relaxed);
    return 0;
  }
  for (DWORD i = 0; i < count; ++i) {
    if (Signalled(events[i])) {
      if (!events[i]->manual_reset())
        EventAccess::signalled(events[i]).store(false, std::memory_order_relaxed);
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Without the lock: whether the wait may now be satisfied.
bool MaySatisfy(DWORD count, Event* const* events, bool wait_all) {
  for (DWORD i = 0; i < count; ++i) {
    if (Signalled(events[i]) != wait_all) return !wait_all;
  }
  return wait_all;
}

void Unregister(DWORD count, Event* const* events, Waiter& waiter) {
  for (DWORD i = 0; i < count; ++i) EventAccess::waiters(events[i]).Remove(&waiter);
}

}  // namespace

void WaiterList::Add(Waiter* waiter) {
  if (inline_count_ < kInline) {
    inline_[inline_count_++] = waiter;
  } else {
    more_.push_back(waiter);
  }
}

void WaiterList::Remove(Waiter* waiter) {
  for (int i = 0; i < inline_count_; ++i) {
    if (inline_[i] != waiter) continue;
    // Pokes go to every waiter alike, so order need not be kept; a slot
    // freed inline takes one from the overflow.
    inline_[i] = inline_[--inline_count_];
    if (!more_.empty()) {
      inline_[inline_count_++] = more_.back();
      more_.pop_back();
    }
    return;
  }
  auto it = std::find(more_.begin(), more_.end(), waiter);
  if (it != more_.end()) more_.erase(it);
}

void WaiterList::PokeAll() const {
  for (int i = 0; i < inline_count_; ++i) inline_[i]->Poke();
  for (Waiter* w : more_) w->Poke();
}

DWORD WaitOn(DWORD count, Event* const* events, bool wait_all, DWORD ms, Waiter& waiter, const ReadyCheck& ready) {
  for (DWORD i = 0; i < count; ++i) {
    if (!events[i]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  const bool forever = ms == INFINITE;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : ms);
  // An event is often set a moment after the wait begins (an answer, the
  // next command): a spin spares the setter a wake-up and this thread a
  // rescheduling. The spin comes before the waiter is registered, so that a
  // set met while spinning costs its setter no poke and this thread one look
  // under the lock. A queue's wait (ready) has its own spin.
  const bool spin = !ready && ms != 0;
  {
    std::lock_guard<std::mutex> lock(KernelLock());
    int hit = TrySatisfy(count, events, wait_all);
    if (hit >= 0) return WAIT_OBJECT_0 + static_cast<DWORD>(hit);
    if (!spin)
      for (DWORD i = 0; i < count; ++i) EventAccess::waiters(events[i]).Add(&waiter);
  }
  if (spin) {
    SpinBriefly([&] { return MaySatisfy(count, events, wait_all); });
    // Satisfied now, or registered before the lock is left: a set after
    // this look pokes the waiter.
    std::lock_guard<std::mutex> lock(KernelLock());
    int hit = TrySatisfy(count, events, wait_all);
    if (hit >= 0) return WAIT_OBJECT_0 + static_cast<DWORD>(hit);
    for (DWORD i = 0; i < count; ++i) EventAccess::waiters(events[i]).Add(&waiter);
  }
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    bool timed_out = false;
    bool is_ready = false;
    {
      std::unique_lock<std::mutex> lock(waiter.mutex);
      Clock::time_point wake_by = forever ? Clock::time_point::max() : deadline;
      if (ready && ready(&wake_by)) {
        is_ready = true;
      } else {
        while (!waiter.poked) {
          if (wake_by == Clock::time_point::max()) {
            waiter.cv.wait(lock);
          } else if (waiter.cv.wait_until(lock, wake_by) == std::cv_status::timeout) {
            break;
          }
        }
        timed_out = !waiter.poked && !forever && Clock::now() >= deadline;
        waiter.poked = false;
      }
    }
    std::lock_guard<std::mutex> lock(KernelLock());
    int hit = TrySatisfy(count, events, wait_all);
    if (hit >= 0) {
      result = WAIT_OBJECT_0 + static_cast<DWORD>(hit);
    } else if (is_ready) {
      result = WAIT_OBJECT_0 + count;
    } else if (!timed_out) {
      continue;
    }
    Unregister(count, events, waiter);
    return result;
  }
}

}  // namespace detail
}  // namespace win
