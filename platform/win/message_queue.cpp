#include "platform/win/message_queue.h"

#include <unordered_map>

#include "platform/win/clock.h"
#include "platform/win/fast_tls_internal.h"
#include "platform/win/handle_table.h"
#include "platform/win/input.h"
#include "platform/win/last_error.h"
#include "platform/win/message_ids.h"
#include "platform/win/thread.h"
#include "platform/win/window_internal.h"

namespace win {

namespace detail {

namespace {

std::mutex& RegistryLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>>& Registry() {
  static auto* registry = new std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>>;
  return *registry;
}

// Ends the thread's queue when the thread ends without win::Thread.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  bool ended = false;
  ~QueueHolder() {
    if (queue) EndQueue(*queue);
    queue.reset();
    ended = true;
  }
};
// A queue asked for once the thread's holder has ended (in the destructor of
// a later thread-local, or of a static object on the main thread at exit,
// which may uninitialise a library and wait for its threads) goes in a second
// holder made then, so that it is a live queue and not the freed one. The
// first holder's storage stays in the thread's static block until the thread
// is gone, so its flag can still be read.
QueueHolder& Holder() {
  thread_local QueueHolder holder QOR_FAST_TLS;
  if (!holder.ended) return holder;
  thread_local QueueHolder late;
  return late;
}


UINT InputBits(UINT m) {
  if (m >= WM_KEYFIRST && m <= WM_KEYLAST) return QS_KEY;
  return m == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON;
}

// Under the queue lock: the kinds of message waiting now.
UINT StatusLocked(ThreadQueue& q, uint64_t now) {
  UINT bits = 0;
  if (q.sent_head.load(std::memory_order_relaxed)) bits |= QS_SENDMESSAGE;
  if (!q.taken.empty() || !q.posted.empty() || q.quit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  for (const MSG& m : q.input) bits |= InputBits(m.message);
  if (q.paint_pending.load(std::memory_order_relaxed) > 0) bits |= QS_PAINT;
  for (const Timer& t : q.timers)
    if (t.due <= now) bits |= QS_TIMER;
  return bits;
}

// Takes the next message for the filter in the retrieval order.
// The first posted message of list for the filter.
bool TakePosted(ThreadQueue& q, MsgRing& list, HWND hwnd, UINT min, UINT max, bool remove, MSG* out) {
  for (size_t i = 0; i < list.size(); ++i) {
    const MSG& m = list.at(i);
    if (MatchesWindow(m.hwnd, hwnd) && MessageInRange(m.message, min, max)) {
      *out = m;
      if (remove) {
        if (i == 0) {
          list.pop_front();
        } else {
          list.erase(i);
        }
      }
      q.taken_count.store(q.taken.size(), std::memory_order_relaxed);
      return true;
    }
  }
  q.taken_count.store(q.taken.size(), std::memory_order_relaxed);
  return false;
}

// When posts are arriving about as fast as the owner takes them, it would
// meet the poster on the queue lock every few: it lets the run gather first,
// for as long as it goes on growing, up to kGatherRun, and takes the run in
// one step. A lone post waits a microsecond at most, the first of a run
// four. It looks at the count once a microsecond, and at the sends between.
void GatherPosts(ThreadQueue& q) {
  size_t n = q.posted_count.load(std::memory_order_relaxed);
  if (n == 0 || n >= kGatherRun) return;
  const auto start = Clock::now();
  const auto give_up = start + std::chrono::microseconds(4);
  auto until = start + std::chrono::microseconds(1);
  auto look = start;
  for (;;) {
    // The count is looked at seldom: each look takes its line from the
    // poster, whose next write of it then waits for the line to come back.
    look += std::chrono::microseconds(1);
    auto now = Clock::now();
    while (now < look) {
      if (q.sent_head.load(std::memory_order_relaxed)) return;
      for (int i = 0; i < 4; ++i) CpuRelax();
      now = Clock::now();
    }
    const size_t now_n = q.posted_count.load(std::memory_order_relaxed);
    if (now_n >= kGatherRun || now_n < n) return;
    if (now >= give_up) return;
    if (now_n > n) {
      // The count moves in steps of kCountStep: give the next step time.
      n = now_n;
      until = now + std::chrono::microseconds(2);
    } else if (now >= until) {
      return;
    }
  }
}

// Under the queue lock: the first posted message, the quit request or the
// first input message for the filter.
bool TakeQueuedLocked(ThreadQueue& q, HWND hwnd, UINT min, UINT max, UINT kinds, bool remove, MSG* out) {
  if (kinds & QS_POSTMESSAGE) {
    if (q.taken.empty() && !q.posted.empty()) {
      q.taken.swap(q.posted);
      q.posted_count.store(0, std::memory_order_relaxed);
      q.taken_bound = q.taken.size();
    }
    if (TakePosted(q, q.taken, hwnd, min, max, remove, out) ||
        TakePosted(q, q.posted, hwnd, min, max, remove, out))
      return true;
    if (q.quit && (!hwnd || hwnd == qor_platform::ThreadMessagesOnly()) &&
        MessageInRange(WM_QUIT, min, max)) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, GetTickCount(), POINT{0, 0}};
      if (remove) q.quit = false;
      return true;
    }
  }
  if (kinds & QS_INPUT) {
    for (auto it = q.input.begin(); it != q.input.end(); ++it) {
      if ((InputBits(it->message) & kinds) && MatchesWindow(it->hwnd, hwnd) &&
          MessageInRange(it->message, min, max)) {
        *out = *it;
        if (remove) {
          NoteInputTaken(q, *it);
          q.input.erase(it);
        }
        return true;
      }
    }
  }
  return false;
}

// clear_poked: arrivals from now on wake the next wait (GetMessage).
// gather: the owner waits for a message anyway (GetMessage, no filter).
bool Take(ThreadQueue& q, HWND hwnd, UINT min, UINT max, UINT flags, MSG* out, bool clear_poked,
          bool gather = false) {
  UINT kinds = flags >> 16;
  if (kinds == 0) kinds = QS_ALLINPUT | QS_ALLPOSTMESSAGE;
  bool remove = (flags & PM_REMOVE) != 0;
  // Without a filter and with no send waiting, the next message is the first
  // of those already taken over: no lock needed. (The arrival bits stay, so
  // a pumping wait may wake once more than it must, never once less.)
  if (!hwnd && min == 0 && max == 0 && (kinds & QS_POSTMESSAGE) && !q.taken.empty() &&
      !q.sent_head.load(std::memory_order_acquire)) {
    *out = q.taken.front();
    if (remove) {
      q.taken.pop_front();
      q.taken_count.store(q.taken.size(), std::memory_order_relaxed);
    }
    return true;
  }
  if (gather && q.taken.empty()) GatherPosts(q);
  bool any_timers;  // a timer set after the look wakes the thread (SetTimer)
  {
    std::unique_lock<std::mutex> lock(q.waiter.mutex);
    // Posters and senders read these lines: each is written only when it
    // changes, so that a look that finds nothing new leaves them shared.
    for (;;) {
      any_timers = !q.timers.empty();
      // Before the sends, so none is missed: whatever arrives from now on
      // pokes the waiter again, and the wait that follows looks at once.
      if (clear_poked && q.waiter.poked.load(std::memory_order_relaxed))
        q.waiter.poked.store(false, std::memory_order_relaxed);
      if (q.change_bits) q.change_bits = 0;  // the thread has looked
      if (!(kinds & QS_SENDMESSAGE) || !q.sent_head.load(std::memory_order_relaxed)) break;
      // Whether anything but sends waited at this look: if nothing did and
      // no send came meanwhile, what came while the send was handled has
      // poked the waiter, and the queue need not be locked again to find it.
      const bool others =
          ((kinds & QS_POSTMESSAGE) && (!q.posted.empty() || !q.taken.empty() || q.quit)) ||
          ((kinds & QS_INPUT) && !q.input.empty());
      HandleFirstSend(q, lock);
      if (!others && !q.sent_head.load(std::memory_order_acquire)) break;
      lock.lock();
    }
    // Not held when only sends waited: nothing posted, no quit, no input.
    if (lock.owns_lock() && TakeQueuedLocked(q, hwnd, min, max, kinds, remove, out)) return true;
  }
  if ((kinds & QS_PAINT) && TakePaint(q, hwnd, min, max, out)) return true;
  if ((kinds & QS_TIMER) && any_timers && TakeTimer(q, hwnd, min, max, remove, out)) return true;
  return false;
}

// Sleeps until something arrives or a timer falls due.
void WaitForArrival(ThreadQueue& q) {
  if (SpinBriefly([&] { return q.waiter.poked.load(std::memory_order_acquire); })) return;
  std::unique_lock<std::mutex> lock(q.waiter.mutex);
  uint64_t now = GetTickCount64();
  uint64_t next_due = UINT64_MAX;
  // A timer that fell due after the caller last looked is not counted in
  // next_due: look again at once rather than sleep past it.
  if (TimersDueLocked(q, now, &next_due)) return;
  while (!q.waiter.poked) {
    if (next_due == UINT64_MAX) {
      q.waiter.cv.wait(lock);
    } else if (q.waiter.cv.wait_until(lock, RealWakeFor(next_due, now)) == std::cv_status::timeout) {
      break;
    }
  }
}

bool CheckFilter(ThreadQueue& q, HWND hwnd) {
  if (!hwnd || hwnd == qor_platform::ThreadMessagesOnly()) return true;
  auto rec = FindWindowRecord(hwnd);
  if (rec && rec->thread_id == q.thread_id) return true;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

enum class Posted { kYes, kNo, kStale };

// Queues m. With a cached view of q (cached_gone: the windows_gone count seen
// when it was made), kStale instead when the cache may no longer hold: a
// window of q has gone since, or q has ended. *gone_now, when given, gets the
// count under the same lock as the post.
Posted Post(ThreadQueue& q, const MSG& m, const uint64_t* cached_gone, uint64_t* gone_now) {
  bool wake;
  {
    std::unique_lock<std::mutex> lock(q.waiter.mutex);
    if (cached_gone && (*cached_gone != q.windows_gone || !q.alive)) return Posted::kStale;
    if (gone_now) *gone_now = q.windows_gone;
    if (!q.alive) {
      SetLastError(ERROR_INVALID_THREAD_ID);
      return Posted::kNo;
    }
    if (q.posted.size() + q.taken_bound >= kPostedMessageLimit &&
        q.posted.size() + q.taken_count.load(std::memory_order_relaxed) >= kPostedMessageLimit) {
      SetLastError(ERROR_NOT_ENOUGH_QUOTA);
      return Posted::kNo;
    }
    q.posted.push_back(m);
    const size_t n = q.posted.size();
    // The slots and the count line were last read by the owner: ask for
    // them before they are written, so that the write does not hold up the
    // unlock (a locked instruction waits for every earlier write) while the
    // line comes back from the owner.
    constexpr size_t kAhead = 4;
    if (n == 1) {
      for (size_t i = 0; i < kAhead; ++i) q.posted.PrefetchForPush(i);
    }
    q.posted.PrefetchForPush(kAhead);
    if (n == 1 || n % kCountStep == 0) {
      q.posted_count.store(n, std::memory_order_relaxed);
    } else if (n % kCountStep == kCountStep / 2) {
      PrefetchForWrite(&q.posted_count);
    }
    constexpr UINT kPostBits = QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if ((q.change_bits & kPostBits) != kPostBits) q.change_bits |= kPostBits;
    // A waiter that is already poked has been woken, or has yet to look.
    wake = !q.waiter.poked.load(std::memory_order_relaxed);
    if (wake) q.waiter.poked.store(true, std::memory_order_release);
  }
  if (wake) q.waiter.cv.notify_one();
  return Posted::kYes;
}

BOOL Post(ThreadQueue& q, const MSG& m) { return Post(q, m, nullptr, nullptr) == Posted::kYes; }

// The queue a thread posted to last, kept by the posting thread so that a run
// of posts to one window or thread looks nothing up in the shared tables.
struct PostTarget {
  uintptr_t key = 0;  // the window handle or the thread id
  std::shared_ptr<ThreadQueue> queue;
  uint64_t gone = 0;  // windows_gone when cached
};

// Posts through the cache when it is for key and still holds, else through
// lookup(), which posts and gives the queue it found (null: none, nothing
// posted) and its windows_gone count.
template <typename Lookup>
BOOL PostCached(PostTarget& cache, uintptr_t key, const MSG& m, Lookup lookup) {
  if (cache.queue && cache.key == key) {
    Posted r = Post(*cache.queue, m, &cache.gone, nullptr);
    if (r != Posted::kStale) return r == Posted::kYes;
  }
  Posted r = Posted::kNo;
  uint64_t gone = 0;
  std::shared_ptr<ThreadQueue> queue = lookup(&r, &gone);
  if (queue) {
    cache.key = key;
    cache.queue = std::move(queue);
    cache.gone = gone;
  } else if (cache.key == key) {
    cache = PostTarget{};  // let a dead queue go
  }
  return r == Posted::kYes;
}

}  // namespace

bool MessageInRange(UINT message, UINT min, UINT max) {
  return (min == 0 && max == 0) || (message >= min && message <= max);
}

bool MatchesWindow(HWND msg_hwnd, HWND filter) {
  if (!filter) return true;
  if (filter == qor_platform::ThreadMessagesOnly()) return msg_hwnd == nullptr;
  return msg_hwnd == filter;
}

void Wake(ThreadQueue& q, UINT bits) {
  {
    std::lock_guard<std::mutex> lock(q.waiter.mutex);
    q.change_bits |= bits;
    q.waiter.poked = true;
  }
  q.waiter.cv.notify_one();
}

std::shared_ptr<ThreadQueue> CreateQueue(DWORD thread_id) {
  auto q = std::make_shared<ThreadQueue>(thread_id);
  std::lock_guard<std::mutex> lock(RegistryLock());
  Registry()[thread_id] = q;
  return q;
}

std::shared_ptr<ThreadQueue> FindQueue(DWORD thread_id) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  auto it = Registry().find(thread_id);
  return it == Registry().end() ? nullptr : it->second.lock();
}

std::shared_ptr<ThreadQueue> CurrentQueuePtr() {
  CurrentQueue();
  return Holder().queue;
}

ThreadQueue& CurrentQueue() {
  QueueHolder& h = Holder();
  if (!h.queue) h.queue = CreateQueue(GetCurrentThreadId());
  return *h.queue;
}

void AdoptQueue(std::shared_ptr<ThreadQueue> queue) { Holder().queue = std::move(queue); }

void EndCurrentQueue() {
  QueueHolder& h = Holder();
  if (!h.queue) return;
  EndQueue(*h.queue);
  h.queue.reset();
}

void EndQueue(ThreadQueue& q) {
  TearDownQueueWindows(q);
  SentMessage* pending;
  {
    std::lock_guard<std::mutex> lock(q.waiter.mutex);
    if (!q.alive) return;
    q.alive = false;
    pending = q.sent_head.exchange(nullptr, std::memory_order_acq_rel);
    q.sent_tail = nullptr;
    q.posted = MsgRing{};  // posters may keep the queue a while: free its memory
    q.posted_count.store(0, std::memory_order_relaxed);
    q.input.clear();
    q.timers.clear();
  }
  q.last_dispatched.record.reset();  // it points back at the queue
  q.spare_sent.clear();              // so do they
  q.taken = MsgRing{};
  {
    std::lock_guard<std::mutex> lock(q.waiter.mutex);
    q.taken_bound = 0;
  }
  q.taken_count.store(0, std::memory_order_relaxed);
  while (pending) {
    SentMessage* sm = pending;
    pending = sm->next;  // before the answer, after which sm may be gone
    std::shared_ptr<SentMessage> hold = std::move(sm->self);
    AnswerSent(*sm, 0, true);
  }
  std::lock_guard<std::mutex> lock(RegistryLock());
  auto it = Registry().find(q.thread_id);
  if (it != Registry().end()) {
    auto live = it->second.lock();
    if (!live || live.get() == &q) Registry().erase(it);
  }
}

}  // namespace detail

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{hwnd, message, wParam, lParam, GetTickCount(), POINT{0, 0}};
  if (!hwnd) return detail::Post(detail::CurrentQueue(), m);
  thread_local detail::PostTarget last QOR_FAST_TLS;
  return detail::PostCached(last, reinterpret_cast<uintptr_t>(hwnd), m, [&](detail::Posted* r, uint64_t* gone) {
    std::shared_ptr<detail::ThreadQueue> queue;
    // Posted under the table's read lock, so the window cannot leave the
    // table between the look-up and the post.
    bool live = qor_platform::HandleTable::Instance().Visit(
        qor_platform::HandleIdOf(hwnd), qor_platform::HandleKind::kWindow, [&](void* object) {
          queue = static_cast<detail::WindowRecord*>(object)->queue;
          *r = detail::Post(*queue, m, nullptr, gone);
        });
    if (!live) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return queue;
  });
}

BOOL PostThreadMessage(DWORD thread_id, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{nullptr, message, wParam, lParam, GetTickCount(), POINT{0, 0}};
  thread_local detail::PostTarget last QOR_FAST_TLS;
  return detail::PostCached(last, thread_id, m, [&](detail::Posted* r, uint64_t* gone) {
    auto q = detail::FindQueue(thread_id);
    if (!q) {
      SetLastError(ERROR_INVALID_THREAD_ID);
      return q;
    }
    *r = detail::Post(*q, m, nullptr, gone);
    return q;
  });
}

void PostQuitMessage(int exit_code) {
  auto& q = detail::CurrentQueue();
  {
    std::lock_guard<std::mutex> lock(q.waiter.mutex);
    q.quit = true;
    q.quit_code = exit_code;
  }
  detail::Wake(q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT min, UINT max) {
  auto& q = detail::CurrentQueue();
  if (!msg || !detail::CheckFilter(q, hwnd)) return -1;
  for (;;) {
    const bool gather = !hwnd && min == 0 && max == 0;
    if (detail::Take(q, hwnd, min, max, PM_REMOVE, msg, true, gather)) return msg->message == WM_QUIT ? FALSE : TRUE;
    detail::WaitForArrival(q);
  }
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT flags) {
  auto& q = detail::CurrentQueue();
  if (!msg || !detail::CheckFilter(q, hwnd)) return FALSE;
  return detail::Take(q, hwnd, min, max, flags, msg, false) ? TRUE : FALSE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    // Only a procedure the timer was set with is called, never an address
    // read from the message itself.
    TIMERPROC proc = detail::FindTimerProc(detail::CurrentQueue(), msg->hwnd, msg->wParam);
    if (proc) proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (!msg->hwnd) return 0;
  auto& q = detail::CurrentQueue();
  // Most messages go to the window the last one went to: keep its record.
  if (msg->hwnd != q.last_dispatched.hwnd || !q.last_dispatched.record ||
      q.last_dispatched.record->destroying.load(std::memory_order_acquire)) {
    auto rec = detail::LiveWindow(msg->hwnd);
    if (!rec) return 0;
    if (rec->thread_id != q.thread_id) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    q.last_dispatched.hwnd = msg->hwnd;
    q.last_dispatched.record = std::move(rec);
  }
  return detail::CallProcedure(*q.last_dispatched.record, msg->message, msg->wParam, msg->lParam);
}

namespace {
// The character a key gives on a US layout, or 0.
char CharOfKey(UINT vk, bool shift, bool caps) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<char>((shift != caps) ? vk : vk + ('a' - 'A'));
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<char>(vk);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
  }
  return 0;
}
}  // namespace

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
  char c = CharOfKey(static_cast<UINT>(msg->wParam), shift, caps);
  if (c) {
    auto& q = detail::CurrentQueue();
    MSG ch{msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
           static_cast<WPARAM>(static_cast<unsigned char>(c)), msg->lParam, msg->time, msg->pt};
    q.taken.push_front(ch);  // the very next message
    q.taken_count.store(q.taken.size(), std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(q.waiter.mutex);
    ++q.taken_bound;
  }
  return TRUE;
}

DWORD GetQueueStatus(UINT flags) {
  auto& q = detail::CurrentQueue();
  std::lock_guard<std::mutex> lock(q.waiter.mutex);
  UINT now_bits = detail::StatusLocked(q, GetTickCount64()) & flags;
  UINT new_bits = q.change_bits & flags;
  q.change_bits &= ~flags;
  return MAKELONG(static_cast<WORD>(now_bits), static_cast<WORD>(new_bits));
}

DWORD MsgWaitForMultipleObjects(DWORD count, Event* const* events, BOOL wait_all, DWORD ms, DWORD wake_mask) {
  return MsgWaitForMultipleObjectsEx(count, events, ms, wake_mask, wait_all ? MWMO_WAITALL : 0);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, Event* const* events, DWORD ms, DWORD wake_mask, DWORD flags) {
  if ((flags & MWMO_WAITALL) || count > MAXIMUM_WAIT_OBJECTS - 1 || (count && !events)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  auto& q = detail::CurrentQueue();
  const bool available = (flags & MWMO_INPUTAVAILABLE) != 0;
  detail::ReadyCheck ready = [&](detail::Clock::time_point* wake_by) {
    uint64_t now = GetTickCount64();
    uint64_t next_due = UINT64_MAX;
    detail::TimersDueLocked(q, now, &next_due);
    if (next_due != UINT64_MAX) *wake_by = std::min(*wake_by, detail::RealWakeFor(next_due, now));
    UINT bits = q.change_bits;
    if (available) bits |= detail::StatusLocked(q, now);
    return (bits & wake_mask) != 0;
  };
  return detail::WaitOn(count, events, false, ms, q.waiter, ready);
}

}  // namespace win

namespace qor_platform {

using namespace win;  // this file's own helpers of the win layer

win::DWORD WaitPumpingMessages(win::DWORD count, win::Event* const* events, win::DWORD ms) {
  const auto start = detail::Clock::now();
  bool quit_seen = false;
  int quit_code = 0;
  win::DWORD result = win::WAIT_TIMEOUT;
  for (;;) {
    win::DWORD remaining = win::INFINITE;
    if (ms != win::INFINITE) {
      auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(detail::Clock::now() - start).count();
      remaining = spent >= ms ? 0 : static_cast<win::DWORD>(ms - spent);
    }
    win::DWORD r;
    if (quit_seen) {
      detail::Waiter waiter;
      r = detail::WaitOn(count, events, false, remaining, waiter, nullptr);
    } else {
      r = MsgWaitForMultipleObjectsEx(count, events, remaining, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    if (r == win::WAIT_OBJECT_0 + count && !quit_seen) {
      win::MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
          quit_seen = true;
          quit_code = static_cast<int>(m.wParam);
          break;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      continue;
    }
    result = r;
    break;
  }
  if (quit_seen) PostQuitMessage(quit_code);
  return result;
}

}  // namespace qor_platform
