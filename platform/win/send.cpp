// Sending across threads: the sender's queue carries the answer back, and a
// blocked sender goes on handling what other threads send to it, so two
// threads that send to each other at once both get their answers.
#include <algorithm>
#include <chrono>

#include "platform/win/fast_tls_internal.h"
#include "platform/win/handle_table.h"
#include "platform/win/last_error.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_internal.h"

namespace win {

namespace detail {

namespace {

// The record of hwnd when it is a live window of q's thread, else null. The
// record of the window handled last is kept (the one DispatchMessage keeps),
// so that a run of sends to one window looks nothing up in the shared table.
const WindowRecord* OwnWindow(ThreadQueue& q, HWND hwnd) {
  auto& last = q.last_dispatched;
  if (hwnd == last.hwnd && last.record && !last.record->destroying.load(std::memory_order_acquire))
    return last.record.get();
  auto rec = FindWindowRecord(hwnd);
  if (!rec || rec->thread_id != q.thread_id) return nullptr;
  last.hwnd = hwnd;
  last.record = std::move(rec);
  return last.record.get();
}

void Deliver(ThreadQueue& q, SentMessage& sm) {
  LRESULT result = 0;
  if (const WindowRecord* rec = OwnWindow(q, sm.hwnd)) {
    ++q.in_send;
    result = CallProcedure(*rec, sm.message, sm.wParam, sm.lParam);
    --q.in_send;
  }
  AnswerSent(sm, result, false);
}

enum class Queued { kYes, kNo, kStale };

// Queues sm on target; may_give_up: its sender may stop waiting before the
// answer (see SentMessage::self). With a cached view of target (cached_gone:
// the windows_gone count seen when it was made), kStale instead when the
// cache may no longer hold; *gone_now, when given, gets the count under the
// lock.
Queued QueueSent(ThreadQueue& target, const std::shared_ptr<SentMessage>& sm, bool may_give_up,
                 const uint64_t* cached_gone, uint64_t* gone_now) {
  bool wake;
  {
    std::lock_guard<std::mutex> lock(target.waiter.mutex);
    if (cached_gone && (*cached_gone != target.windows_gone || !target.alive)) return Queued::kStale;
    if (gone_now) *gone_now = target.windows_gone;
    if (!target.alive) return Queued::kNo;
    if (may_give_up) sm->self = sm;
    sm->next = nullptr;
    if (target.sent_tail) {
      target.sent_tail->next = sm.get();
    } else {
      target.sent_head.store(sm.get(), std::memory_order_release);
    }
    target.sent_tail = sm.get();
    if (!(target.change_bits & QS_SENDMESSAGE)) target.change_bits |= QS_SENDMESSAGE;
    // A waiter that is already poked has been woken, or has yet to look.
    wake = !target.waiter.poked.load(std::memory_order_relaxed);
    if (wake) target.waiter.poked.store(true, std::memory_order_release);
  }
  if (wake) target.waiter.cv.notify_one();
  return Queued::kYes;
}

// The queue a thread sent to last across threads, kept by the sending thread
// as posts keep theirs: valid while no window of that queue has gone.
struct SendTarget {
  HWND hwnd = nullptr;
  std::shared_ptr<ThreadQueue> queue;
  uint64_t gone = 0;
};

// Queues a message made by make() (in *sm) for hwnd's thread, through the
// cache when it holds, and gives the queue (in *target, when asked for).
// kOwn when hwnd is a window of the calling thread, which the cache never
// holds: nothing is made or queued. kGone, with the last error set, when the
// window is gone.
enum class Route { kQueued, kOwn, kGone };
template <typename Make>
Route QueueFor(HWND hwnd, const Make& make, ThreadQueue& mine, std::shared_ptr<ThreadQueue>* target,
               std::shared_ptr<SentMessage>* sm) {
  thread_local SendTarget last QOR_FAST_TLS;
  if (last.queue && last.hwnd == hwnd) {
    // The queue's two lines that the send writes were last written by its
    // owner: asked for now, they come while the record is made.
    PrefetchForWrite(&last.queue->waiter.mutex);
    PrefetchForWrite(&last.queue->sent_head);
    *sm = make();
    Queued r = QueueSent(*last.queue, *sm, target != nullptr, &last.gone, nullptr);
    if (r == Queued::kYes) {
      if (target) *target = last.queue;
      return Route::kQueued;
    }
    last = SendTarget{};
    if (r == Queued::kNo) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return Route::kGone;
    }
  }
  Queued r = Queued::kNo;
  uint64_t gone = 0;
  std::shared_ptr<ThreadQueue> queue;
  // Queued under the table's read lock, so the window cannot leave the table
  // between the look-up and the queueing.
  qor_platform::HandleTable::Instance().Visit(qor_platform::HandleIdOf(hwnd),
                                              qor_platform::HandleKind::kWindow, [&](void* object) {
                                                queue = static_cast<WindowRecord*>(object)->queue;
                                                if (queue.get() == &mine) return;
                                                if (!*sm) *sm = make();
                                                r = QueueSent(*queue, *sm, target != nullptr, nullptr,
                                                              &gone);
                                              });
  if (queue.get() == &mine) return Route::kOwn;
  if (r != Queued::kYes) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return Route::kGone;
  }
  if (target) *target = queue;
  last.hwnd = hwnd;
  last.queue = std::move(queue);
  last.gone = gone;
  return Route::kQueued;
}

// A record for a send of the calling thread (queue me): a spare one of its
// own when one is free, else a new one, kept as a spare while there is room.
// A spare is free once answered (so its receiver is done with its fields)
// and held by nobody else.
std::shared_ptr<SentMessage> SentRecord(ThreadQueue& me, HWND hwnd, UINT message, WPARAM wParam,
                                        LPARAM lParam) {
  constexpr size_t kSpares = 4;
  std::shared_ptr<SentMessage> sm;
  for (const auto& spare : me.spare_sent) {
    if (spare.use_count() == 1 &&
        spare->state.load(std::memory_order_acquire) == SentMessage::kAnswered) {
      sm = spare;
      break;
    }
  }
  if (!sm) {
    sm = std::make_shared<SentMessage>();
    sm->sender = CurrentQueuePtr();
    if (me.spare_sent.size() < kSpares) me.spare_sent.push_back(sm);
  }
  sm->hwnd = hwnd;
  sm->message = message;
  sm->wParam = wParam;
  sm->lParam = lParam;
  sm->result = 0;
  sm->failed = false;
  sm->state.store(SentMessage::kWaiting, std::memory_order_relaxed);
  return sm;
}

// Under me's lock: the first message sent to me, taken off its list, and
// the record's hold on itself, which keeps it for its receiver now.
SentMessage* TakeSentLocked(ThreadQueue& me, std::shared_ptr<SentMessage>* hold) {
  SentMessage* sm = me.sent_head.load(std::memory_order_relaxed);
  me.sent_head.store(sm->next, std::memory_order_release);
  if (!sm->next) me.sent_tail = nullptr;
  *hold = std::move(sm->self);
  return sm;
}

// Under target's lock: takes sm off target's list when it is there.
bool UnlinkSentLocked(ThreadQueue& target, SentMessage* sm) {
  SentMessage* prev = nullptr;
  for (SentMessage* at = target.sent_head.load(std::memory_order_relaxed); at; prev = at, at = at->next) {
    if (at != sm) continue;
    if (prev) {
      prev->next = at->next;
    } else {
      target.sent_head.store(at->next, std::memory_order_release);
    }
    if (target.sent_tail == at) target.sent_tail = prev;
    return true;
  }
  return false;
}

// false on time-out or a dead window.
bool Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, DWORD ms, LRESULT* result) {
  *result = 0;
  ThreadQueue& me = CurrentQueue();
  auto make = [&] { return SentRecord(me, hwnd, message, wParam, lParam); };
  const bool forever = ms == INFINITE;
  std::shared_ptr<ThreadQueue> target;  // kept for a withdrawal only
  std::shared_ptr<SentMessage> sm;
  switch (QueueFor(hwnd, make, me, forever ? nullptr : &target, &sm)) {
    case Route::kQueued: break;
    case Route::kOwn: *result = CallProcedure(hwnd, message, wParam, lParam); return true;
    case Route::kGone: return false;
  }

  const bool block = (flags & SMTO_BLOCK) != 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : ms);
  auto answered = [&] { return sm->state.load(std::memory_order_acquire) == SentMessage::kAnswered; };
  auto finish = [&] {
    *result = sm->result;
    if (sm->failed) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    // Answered, the record is the sender's alone: its line, which the
    // receiver wrote last, is brought back now rather than at the next send.
    PrefetchForWrite(sm.get());
    return !sm->failed;
  };
  if (SpinBriefly(
          [&] { return answered() || (!block && me.sent_head.load(std::memory_order_acquire)); }) &&
      answered()) {
    return finish();
  }
  std::unique_lock<std::mutex> lock(me.waiter.mutex);
  for (;;) {
    if (answered()) {
      lock.unlock();
      return finish();
    }
    if (!block && me.sent_head.load(std::memory_order_relaxed)) {
      HandleFirstSend(me, lock);
      lock.lock();
      continue;
    }
    int waiting = SentMessage::kWaiting;
    sm->state.compare_exchange_strong(waiting, SentMessage::kSleeping, std::memory_order_acq_rel);
    // What arrives from now on wakes this sleep (a poster wakes only a
    // waiter that is not poked yet).
    me.waiter.poked = false;
    auto woken = [&] { return answered() || (!block && me.sent_head.load(std::memory_order_relaxed)); };
    if (forever) {
      me.waiter.cv.wait(lock, woken);
    } else if (!me.waiter.cv.wait_until(lock, deadline, woken)) {
      break;
    }
  }
  lock.unlock();
  // Not handled in time: withdraw it if the owner has not taken it yet.
  {
    std::lock_guard<std::mutex> target_lock(target->waiter.mutex);
    if (UnlinkSentLocked(*target, sm.get())) {
      // Nobody else holds it now: it may serve a later send.
      sm->self.reset();
      sm->state.store(SentMessage::kAnswered, std::memory_order_release);
    }
  }
  SetLastError(ERROR_TIMEOUT);
  return false;
}

}  // namespace

void AnswerSent(SentMessage& sm, LRESULT result, bool failed) {
  sm.result = result;
  sm.failed = failed;
  // A spinning sender may see kAnswered, return, and use or free the record
  // at once: nothing touches it after.
  int waiting = SentMessage::kWaiting;
  if (sm.state.compare_exchange_strong(waiting, SentMessage::kAnswered, std::memory_order_acq_rel))
    return;
  // It sleeps, or has yet to look (kSleeping is set under its queue lock).
  // The record lives until the answer (held by a sender that waits for it,
  // else by the one who answers), and it holds the sender's queue.
  std::shared_ptr<ThreadQueue> sender = sm.sender;
  sm.state.store(SentMessage::kAnswered, std::memory_order_release);
  { std::lock_guard<std::mutex> lock(sender->waiter.mutex); }
  sender->waiter.cv.notify_one();
}

void HandleFirstSend(ThreadQueue& q, std::unique_lock<std::mutex>& lock) {
  std::shared_ptr<SentMessage> hold;  // released after the answer
  SentMessage* sm = TakeSentLocked(q, &hold);
  lock.unlock();
  Deliver(q, *sm);
}

}  // namespace detail

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result;
  detail::Send(hwnd, message, wParam, lParam, SMTO_NORMAL, INFINITE, &result);
  return result;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT ms,
                           LRESULT* result) {
  LRESULT r;
  bool ok = detail::Send(hwnd, message, wParam, lParam, flags, ms, &r);
  if (result) *result = r;
  return ok ? 1 : 0;
}

BOOL InSendMessage() { return detail::CurrentQueue().in_send > 0 ? TRUE : FALSE; }

}  // namespace win
