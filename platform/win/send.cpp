// Sending across threads: the sender's queue carries the answer back, and a
// blocked sender goes on handling what other threads send to it, so two
// threads that send to each other at once both get their answers.
#include <algorithm>
#include <chrono>

#include "platform/win/last_error.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_internal.h"

namespace win {

namespace detail {

namespace {

void Reply(SentMessage& sm, LRESULT result) {
  {
    std::lock_guard<std::mutex> lock(sm.sender->waiter.mutex);
    sm.result = result;
    sm.done = true;
    sm.answered.store(true, std::memory_order_release);
  }
  sm.sender->waiter.cv.notify_one();
}

void Deliver(ThreadQueue& q, SentMessage& sm) {
  LRESULT result = 0;
  auto rec = FindWindowRecord(sm.hwnd);
  if (rec && rec->thread_id == q.thread_id) {
    ++q.in_send;
    result = CallProcedure(*rec, sm.message, sm.wParam, sm.lParam);
    --q.in_send;
  }
  Reply(sm, result);
}

// false on time-out or a dead window.
bool Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, DWORD ms, LRESULT* result) {
  *result = 0;
  auto rec = FindWindowRecord(hwnd);
  if (!rec) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  auto me = CurrentQueuePtr();
  ThreadQueue& target = *rec->queue;
  if (&target == me.get()) {
    *result = CallProcedure(hwnd, message, wParam, lParam);
    return true;
  }
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->message = message;
  sm->wParam = wParam;
  sm->lParam = lParam;
  sm->sender = me;
  {
    std::lock_guard<std::mutex> lock(target.waiter.mutex);
    if (!target.alive) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    target.sent.push_back(sm);
    target.sent_count.store(target.sent.size(), std::memory_order_release);
    target.change_bits |= QS_SENDMESSAGE;
    target.waiter.poked = true;
  }
  target.waiter.cv.notify_one();

  const bool block = (flags & SMTO_BLOCK) != 0;
  const bool forever = ms == INFINITE;
  const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : ms);
  SpinBriefly([&] {
    return sm->answered.load(std::memory_order_acquire) ||
           (!block && me->sent_count.load(std::memory_order_acquire) > 0);
  });
  std::unique_lock<std::mutex> lock(me->waiter.mutex);
  for (;;) {
    if (sm->done) {
      *result = sm->result;
      if (sm->failed) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return !sm->failed;
    }
    if (!block && !me->sent.empty()) {
      auto incoming = me->sent.front();
      me->sent.pop_front();
      me->sent_count.store(me->sent.size(), std::memory_order_release);
      lock.unlock();
      Deliver(*me, *incoming);
      lock.lock();
      continue;
    }
    auto woken = [&] { return sm->done || (!block && !me->sent.empty()); };
    if (forever) {
      me->waiter.cv.wait(lock, woken);
    } else if (!me->waiter.cv.wait_until(lock, deadline, woken)) {
      break;
    }
  }
  lock.unlock();
  // Not handled in time: withdraw it if the owner has not taken it yet.
  {
    std::lock_guard<std::mutex> target_lock(target.waiter.mutex);
    auto it = std::find(target.sent.begin(), target.sent.end(), sm);
    if (it != target.sent.end()) {
      target.sent.erase(it);
      target.sent_count.store(target.sent.size(), std::memory_order_release);
    }
  }
  SetLastError(ERROR_TIMEOUT);
  return false;
}

}  // namespace

void ProcessIncomingSends(ThreadQueue& q) {
  for (;;) {
    std::shared_ptr<SentMessage> sm;
    {
      std::lock_guard<std::mutex> lock(q.waiter.mutex);
      if (q.sent.empty()) return;
      sm = q.sent.front();
      q.sent.pop_front();
      q.sent_count.store(q.sent.size(), std::memory_order_release);
    }
    Deliver(q, *sm);
  }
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
