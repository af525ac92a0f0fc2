// Events with manual or automatic reset, and timed waits on one or several.
#pragma once

#include <atomic>
#include <vector>

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

namespace detail {
struct Waiter;

// The waiters registered on one event, under the kernel lock. The first few
// are kept inline, so that a wait on an event few threads wait on (a
// synchronous command's own) allocates nothing.
class WaiterList {
 public:
  void Add(Waiter* waiter);
  // Removes one registration of waiter, if any.
  void Remove(Waiter* waiter);
  void PokeAll() const;

 private:
  static constexpr int kInline = 4;
  Waiter* inline_[kInline] = {};
  int inline_count_ = 0;
  std::vector<Waiter*> more_;
};
}  // namespace detail

class QOR_PLATFORM_API Event {
 public:
  // An automatic-reset event lets exactly one wait through per Set. A wait that
  // may block spins a few microseconds on the events before it sleeps.
  Event(bool manual_reset, bool initial_state);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  // WAIT_OBJECT_0 when signalled within ms (an automatic event is reset by
  // the wait), WAIT_TIMEOUT otherwise; ms may be INFINITE.
  DWORD Wait(DWORD ms);
  bool manual_reset() const { return manual_; }

 private:
  friend struct EventAccess;
  const bool manual_;
  // Changed under the kernel lock; atomic so that a waiter about to sleep
  // may look without it while it spins.
  std::atomic<bool> signalled_;
  detail::WaiterList waiters_;  // under the kernel lock
};

// WAIT_OBJECT_0 + i for the first signalled event i (wait_all false), or
// WAIT_OBJECT_0 when all are signalled at once (wait_all true); automatic
// events that satisfied the wait are reset. WAIT_TIMEOUT on time-out;
// WAIT_FAILED (ERROR_INVALID_PARAMETER) for no events, too many, or a null one.
QOR_PLATFORM_API DWORD WaitForMultipleObjects(DWORD count, Event* const* events, bool wait_all, DWORD ms);
QOR_PLATFORM_API DWORD WaitForSingleObject(Event* event, DWORD ms);

}  // namespace win
