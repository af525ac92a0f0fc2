#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/log/qor_log.h"
#include "base/net/cmd_thread_internal.h"
#include "base/net/cmd_thread_list_internal.h"
#include "base/net/cmd_thread_ring_internal.h"
#include "platform/sync/process_barrier.h"
#include "platform/win/last_error.h"
#include "platform/win/message_queue.h"

namespace qor_base {

namespace {

// Guards the ring's queueing side, the sequence and the state for the few
// instructions of a push. Let go with a plain store, so that the sender of a
// command does not wait for the line of the slot it filled, which the worker
// reads; Stop and the locked paths take it after cs.
class PushLock {
 public:
  void lock() {
    while (held_.exchange(true, std::memory_order_acquire)) {
      for (int spins = 0; held_.load(std::memory_order_relaxed); ++spins) {
        if (spins < 100) {
#if defined(__x86_64__) || defined(__i386__)
          __builtin_ia32_pause();
#endif
        } else {
          std::this_thread::yield();  // the holder was preempted
        }
      }
    }
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

// An asynchronous command pushed into a ring with room takes no cs and no
// fence. A worker about to sleep then needs the sender's push seen before
// the sender looks whether it sleeps: the worker, which sleeps seldom, makes
// every thread of the process pass a full barrier (membarrier), so the
// sender needs none. Without membarrier every command takes cs.
bool FastPushAvailable() { return qor_platform::ProcessBarrierAvailable(); }

// The worker's side: after saying it sleeps, before looking for commands.
void SleepFence() { qor_platform::ProcessBarrier(); }

// The sender's side: after its push, before looking whether the worker sleeps.
void PushFence() { std::atomic_signal_fence(std::memory_order_seq_cst); }

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// A synchronous caller's wait, on its stack: the command's result_out
// points at its first member, so the worker finds the wait through the
// command it runs, with no record of its own to read first. The caller
// spins a few microseconds on one word the worker writes once (an answer
// often comes that soon), then sleeps on a condition the worker signals
// only when told the caller sleeps: the release crosses one line between
// the two threads, and no lock that other waits share. The result and the
// state share the first line; the sleeper's lock and condition follow.
struct alignas(64) SyncWait {
  enum State { kSpinning = 0, kSleeping = 1, kDone = 2 };

  // The wait of a command in the synchronous list.
  static SyncWait* Of(CmdBase* cmd) { return reinterpret_cast<SyncWait*>(cmd->result_out); }

  // The worker (or Stop), once: hands over the result. The caller may be
  // gone once its wait sees it, so nothing here touches the wait after.
  void Release(int value) {
    result = value;
    int waiting = kSpinning;
    if (state.compare_exchange_strong(waiting, kDone, std::memory_order_acq_rel)) return;
    // The caller sleeps (kSleeping); it looks at the state only under the
    // lock, so it cannot leave before this lets the lock go.
    std::lock_guard<std::mutex> hold(lock);
    state.store(kDone, std::memory_order_release);
    woken.notify_one();
  }

  // The caller: the result once released.
  int Wait() {
    if (!SpinForRelease()) {
      std::unique_lock<std::mutex> hold(lock);
      int spinning = kSpinning;
      if (state.compare_exchange_strong(spinning, kSleeping, std::memory_order_acq_rel))
        woken.wait(hold, [this] { return state.load(std::memory_order_acquire) == kDone; });
    }
    return result;
  }

  // How long the caller looks before it sleeps, as every wait of the
  // platform's events does; not on a single processor.
  bool SpinForRelease() const {
    static const bool worth_it = std::thread::hardware_concurrency() > 1;
    if (!worth_it) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
    for (;;) {
      for (int i = 0; i < 64; ++i) {
        if (state.load(std::memory_order_acquire) == kDone) return true;
        CpuRelax();
      }
      if (std::chrono::steady_clock::now() >= until) return false;
    }
  }

  int result = 0;  // first: where the command's result_out points
  std::atomic<int> state{kSpinning};
  std::mutex lock;
  std::condition_variable woken;
};
static_assert(std::is_standard_layout<SyncWait>::value, "a wait is found from its first member");

// The list of synchronous commands: each has a caller waiting in a SyncWait.
constexpr int kSyncList = 0;

}  // namespace

struct CCmdThread::Shared {
  explicit Shared(QorLog* l) : log(l) {}

  // Read-mostly: set by Start and Stop, read by the worker.
  QorLog* log;
  std::atomic<bool> running{false};  // read by the worker without a lock
  std::atomic<win::DWORD> worker_id{0};
  win::Event wake{false, false};

  // The queueing side, under cs. The ring's queueing side, the sequence and
  // the state are also under push, which is all an asynchronous command
  // queued into a ring with room takes (cs, then push).
  alignas(64) CriticalSection cs;
  PushLock push;
  std::atomic<int> state{kIdle};  // written under cs and push
  int32_t sequence = 0;
  // Behind the ring: what is queued while it is full, and after that until
  // the worker has taken it, so that the order holds.
  CmdList queued[kLists];

  // Written under cs: by queueing threads only when a list gets its first
  // command since the worker took them, by the worker when it takes them or
  // sleeps. The worker reads arrived without cs before every command and
  // while it spins, so the line stays in both caches between those writes.
  alignas(64) std::atomic<unsigned> arrived{0};  // bit i: queued[i] got a command
  // The worker waits, or is about to, for the wake event: the next command
  // queued sets it. Commands queued while the worker is busy need no wake-up.
  // Written under cs; read without it after a push into the ring, which the
  // worker's fence in AnnounceSleep orders.
  std::atomic<bool> sleeping{false};

  // Filled under cs, emptied under side_lock.
  CmdRing ring;

  // The worker's side: what it took off the ring and the queued lists, not
  // yet run.
  alignas(64) std::mutex side_lock;
  CmdList taken[kLists];
};

namespace {

using Shared = CCmdThread::Shared;
using SideLock = std::unique_lock<std::mutex>;

// Waits up to ms for the worker to end while handling what other threads
// send to this one: a command inside a SendMessage to a window of the
// stopping thread would otherwise wait for it as it waits for the worker.
// Posted messages stay queued. A worker still running then is abandoned.
void JoinHandlingSends(win::Thread& worker, win::DWORD ms) {
  win::Event* ended = worker.Ended();
  if (!ended) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const win::DWORD wait = left.count() > 0 ? static_cast<win::DWORD>(left.count()) : 0;
    const win::DWORD r =
        win::MsgWaitForMultipleObjectsEx(1, &ended, wait, win::QS_SENDMESSAGE, win::MWMO_INPUTAVAILABLE);
    if (r != win::WAIT_OBJECT_0 + 1 || wait == 0) break;
    win::MSG msg;
    win::PeekMessage(&msg, nullptr, 0, 0, win::PM_NOREMOVE | win::PM_QS_SENDMESSAGE);
  }
  worker.JoinOrAbandon(0, "command executor worker");
}

// Under cs: wakes the worker when it waits.
void WakeUnderCs(Shared& s) {
  if (!s.sleeping.load(std::memory_order_relaxed)) return;
  s.sleeping.store(false, std::memory_order_relaxed);
  s.wake.Set();
}

// Under cs: appends to list i and wakes the worker when it waits.
void Queue(Shared& s, int i, CmdBase* cmd) {
  const unsigned bit = 1u << i;
  {
    std::lock_guard<PushLock> push(s.push);
    const unsigned arrived = s.arrived.load(std::memory_order_relaxed);
    if (arrived != 0 || !s.ring.Push(cmd, i)) {
      s.queued[i].PushBack(cmd);
      if (!(arrived & bit)) s.arrived.store(arrived | bit, std::memory_order_release);
    }
  }
  WakeUnderCs(s);
}

// Under cs, once the worker holds nothing: says it sleeps unless something
// is queued or it stops meanwhile (false: it must not wait).
bool AnnounceSleep(Shared& s) {
  s.sleeping.store(true, std::memory_order_relaxed);
  SleepFence();
  if (s.arrived.load(std::memory_order_relaxed) == 0 && s.ring.empty() && s.running.load()) return true;
  s.sleeping.store(false, std::memory_order_relaxed);
  return false;
}

// Under the side lock: moves what the ring holds behind what the worker holds.
void TakeRing(Shared& s) {
  s.ring.TakeAll([&s](CmdBase* cmd, int list) { s.taken[list].PushBack(cmd); });
}

// Under the side lock: moves everything queued behind what the worker holds,
// the ring's first (what it holds came before the queued lists' commands).
void TakeQueued(Shared& s) {
  AutoLock lock(s.cs);
  TakeRing(s);
  for (int i = 0; i < CCmdThread::kLists; ++i) s.taken[i].TakeAll(s.queued[i]);
  s.arrived.store(0, std::memory_order_relaxed);
}

// Runs one command taken off a list: releases a synchronous caller with
// the result, deletes any other command, then runs its tail, which the
// worker finishes before it takes the next command.
void Run(CmdBase* cmd, int list) {
  const int result = cmd->Execute();
  const CmdTail tail = cmd->TakeTail();
  if (list == kSyncList) {
    SyncWait::Of(cmd)->Release(result);
  } else {
    delete cmd;
  }
  if (tail) tail();
}

// Under the side lock: the first list the worker holds commands of whose
// counter allows one more (counters null: no quotas), or -1.
int FirstToRun(const Shared& s, const int* counters) {
  for (int i = 0; i < CCmdThread::kLists; ++i) {
    if (!s.taken[i].empty() && (!counters || counters[i] > 0)) return i;
  }
  return -1;
}

// The lists that come before list `first` (every list for -1).
unsigned Before(int first) { return first < 0 ? ~0u : (1u << first) - 1u; }

// Under the side lock: the first command of the first non-empty list whose
// counter allows one more (counters null: no quotas), or null. What was
// queued since the worker last took is taken first when it may come before
// that list, so every command is chosen over everything queued.
CmdBase* Take(Shared& s, const int* counters, int* list) {
  int first = FirstToRun(s, counters);
  if (!s.ring.empty()) {
    TakeRing(s);
    first = FirstToRun(s, counters);
  }
  if (s.arrived.load(std::memory_order_acquire) & Before(first)) {
    TakeQueued(s);
    first = FirstToRun(s, counters);
  }
  if (first < 0) return nullptr;
  *list = first;
  return s.taken[first].PopFront();
}

// Under the side lock: nothing taken is left to run.
bool NothingTaken(const Shared& s) {
  for (const CmdList& list : s.taken) {
    if (!list.empty()) return false;
  }
  return true;
}

void ResetQuotas(int* counters) {
  std::copy(std::begin(CCmdThread::kQuota), std::end(CCmdThread::kQuota), counters);
}

// How long an idle worker looks for the next command before it says it
// sleeps: on a stream the next one comes within a few microseconds, and one
// queued for a sleeping worker costs its sender the wake event's set.
constexpr auto kSpinBeforeSleep = std::chrono::microseconds(20);

// Without cs: true once something is queued or the worker stops, false
// once kSpinBeforeSleep has passed.
bool SpinForWork(const Shared& s) {
  static const bool worth_it = std::thread::hardware_concurrency() > 1;
  if (!worth_it) return false;
  const auto until = std::chrono::steady_clock::now() + kSpinBeforeSleep;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (s.arrived.load(std::memory_order_relaxed) != 0 || !s.ring.empty() ||
          !s.running.load(std::memory_order_relaxed))
        return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (std::chrono::steady_clock::now() >= until) return false;
  }
}

// Without locks, once the worker holds nothing: returns once something is
// queued (true) or the worker stops (false).
bool WaitForWork(Shared& s) {
  // Found while spinning: the worker takes it without cs, which its sender
  // may still hold.
  if (SpinForWork(s)) return s.running.load();
  AutoLock lock(s.cs);
  while (AnnounceSleep(s)) {
    s.cs.Leave();
    s.wake.Wait(win::INFINITE);
    s.cs.Enter();
    // Woken for a command, mostly: no second fence to find it.
    if (s.arrived.load(std::memory_order_relaxed) != 0 || !s.ring.empty() || !s.running.load()) break;
  }
  return s.running.load();
}

void WorkerLoop(const std::shared_ptr<Shared>& shared) {
  Shared& s = *shared;
  int counters[CCmdThread::kLists];
  ResetQuotas(counters);
  for (;;) {
    int list = 0;
    CmdBase* cmd = nullptr;
    {
      SideLock side(s.side_lock);
      // Stopped meanwhile: what is still queued is dropped, not run.
      while (s.running.load() && !(cmd = Take(s, counters, &list))) {
        if (NothingTaken(s)) {
          side.unlock();
          if (!WaitForWork(s)) return;
          side.lock();
        }
        // A pass begins with every wake-up, and once every non-empty list
        // has used its quota.
        ResetQuotas(counters);
      }
    }
    if (!cmd) return;
    Run(cmd, list);
    --counters[list];
  }
}

}  // namespace

constexpr int CCmdThread::kQuota[CCmdThread::kLists];

CCmdThread::CCmdThread(QorLog* log) : shared_(std::make_shared<Shared>(log)) {}

CCmdThread::~CCmdThread() { Stop(); }

bool CCmdThread::Start() {
  AutoLock lock(shared_->cs);
  if (shared_->state != kIdle || thread_.Id() != 0) return false;
  shared_->wake.Reset();
  shared_->running.store(true);
  std::shared_ptr<Shared> s = shared_;
  bool started = thread_.Start([s]() -> uint32_t {
    WorkerLoop(s);
    return 0;
  });
  if (!started) {
    shared_->log->OutputA(LogFormat(QorLog::kError), "_beginthreadex fail with error: %u",
                          win::GetLastError());
    shared_->running.store(false);
    return false;
  }
  // Known before anything can be queued, so Sync can tell the worker apart.
  shared_->worker_id.store(thread_.Id());
  std::lock_guard<PushLock> push(shared_->push);
  shared_->state.store(kRunning, std::memory_order_relaxed);
  return true;
}

bool CCmdThread::Stop() {
  Shared& s = *shared_;
  s.cs.Enter();
  if (s.state != kRunning) {
    s.cs.Leave();
    return false;
  }
  {
    // After this no push into the ring succeeds: what is queued is dropped.
    std::lock_guard<PushLock> push(s.push);
    s.state.store(kStopping, std::memory_order_relaxed);
  }
  s.running.store(false);
  s.wake.Set();
  s.cs.Leave();
  if (!IsWorkerThread()) JoinHandlingSends(thread_, kStopWaitMs);
  std::vector<CmdBase*> waiting, dropped;
  {
    SideLock side(s.side_lock);
    AutoLock lock(s.cs);
    TakeRing(s);
    for (int i = 0; i < kLists; ++i) {
      s.taken[i].MoveTo(i == kSyncList ? waiting : dropped);
      s.queued[i].MoveTo(i == kSyncList ? waiting : dropped);
    }
    s.arrived.store(0);
  }
  // Outside the locks: a command's destructor may call the executor.
  for (CmdBase* cmd : waiting) SyncWait::Of(cmd)->Release(0);
  for (CmdBase* cmd : dropped) delete cmd;
  AutoLock lock(s.cs);
  std::lock_guard<PushLock> push(s.push);
  s.state.store(kIdle, std::memory_order_relaxed);
  return true;
}

namespace {

// Under push: the number of the next asynchronous command, given to cmd.
// After 2147483647 comes -2147483648, then 1 again: never 0.
int32_t NextSequence(Shared& s, CmdBase* cmd) {
  const int32_t next = static_cast<int32_t>(static_cast<uint32_t>(s.sequence) + 1u);
  cmd->seq_no = next;
  s.sequence = next < 0 ? 0 : next;
  return next;
}

// Without cs: queues into the ring when it has room and nothing waits
// behind it, waking the worker only when it said it sleeps; false when the
// command must take the locked path (or the executor does not run: state).
// An asynchronous command gets its number in *next; a synchronous one
// (next null) none.
bool FastPush(Shared& s, CmdBase* cmd, int list, int* state, int32_t* next) {
  {
    std::lock_guard<PushLock> push(s.push);
    *state = s.state.load(std::memory_order_relaxed);
    if (*state != CCmdThread::kRunning || s.arrived.load(std::memory_order_relaxed) != 0 || s.ring.Full())
      return false;
    if (next) *next = NextSequence(s, cmd);
    s.ring.Push(cmd, list);  // has room: Full said so
  }
  // Pairs with the worker's fence in AnnounceSleep: it sees the command or
  // this sees that it sleeps.
  PushFence();
  if (!s.sleeping.load(std::memory_order_relaxed)) return true;
  AutoLock lock(s.cs);
  WakeUnderCs(s);
  return true;
}

}  // namespace

int CCmdThread::Async(CmdBase* cmd, int priority) {
  if (!cmd || priority < 0 || priority > 2) return 0;
  Shared& s = *shared_;
  if (FastPushAvailable()) {
    int state = kIdle;
    int32_t next = 0;
    if (FastPush(s, cmd, priority + 1, &state, &next)) return next;
    if (state != kRunning) return 0;
  }
  AutoLock lock(s.cs);
  int32_t next = 0;
  {
    std::lock_guard<PushLock> push(s.push);
    if (s.state.load(std::memory_order_relaxed) != kRunning) return 0;
    next = NextSequence(s, cmd);
  }
  Queue(s, priority + 1, cmd);
  return next;
}

int CCmdThread::Sync(CmdBase* cmd) {
  if (!cmd) return 0;
  Shared& s = *shared_;
  if (IsWorkerThread()) {
    // No lock: Stop from another thread may begin a moment later anyway.
    if (s.state.load(std::memory_order_relaxed) != kRunning) return 0;
    // The caller is this thread: the tail runs before it gets the result.
    const int result = cmd->Execute();
    if (const CmdTail tail = cmd->TakeTail()) tail();
    return result;
  }
  SyncWait wait;
  cmd->result_out = &wait.result;
  // Into the ring without cs, as an asynchronous command goes, when it has
  // room; else behind what is queued, under cs.
  int state = kIdle;
  if (!FastPushAvailable() || !FastPush(s, cmd, kSyncList, &state, nullptr)) {
    if (FastPushAvailable() && state != kRunning) {
      cmd->result_out = nullptr;
      return 0;
    }
    AutoLock lock(s.cs);
    if (s.state != kRunning) {
      cmd->result_out = nullptr;
      return 0;
    }
    Queue(s, kSyncList, cmd);
  }
  const int result = wait.Wait();
  // The worker (or Stop) is done with the command once it releases the wait.
  cmd->result_out = nullptr;
  return result;
}

int CCmdThread::Cancel(int seq_no) {
  Shared& s = *shared_;
  CmdBase* cmd = nullptr;
  {
    // The worker takes under the side lock: a command is either still in a
    // list here or already the worker's to run.
    SideLock side(s.side_lock);
    AutoLock lock(s.cs);
    if (s.state != kRunning) return 0;
    TakeRing(s);
    for (int i = 1; i < kLists && !cmd; ++i) {
      cmd = s.taken[i].Remove(seq_no);
      if (!cmd) cmd = s.queued[i].Remove(seq_no);
    }
  }
  if (!cmd) return 0;
  delete cmd;
  return 1;
}

namespace {

// On the worker: the first command of everything queued, no quotas, with
// its list.
CmdBase* TakeFirst(Shared& s, int* list) {
  SideLock side(s.side_lock);
  return Take(s, nullptr, list);
}

}  // namespace

int CCmdThread::DispatchOne(win::DWORD ms) {
  Shared& s = *shared_;
  if (!IsWorkerThread() || !s.running.load()) return 0;
  int list = 0;
  CmdBase* cmd = TakeFirst(s, &list);
  // The clock is read only by a call that has to wait.
  const auto start = cmd ? std::chrono::steady_clock::time_point() : std::chrono::steady_clock::now();
  while (!cmd) {
    // A wake-up may find nothing: a sender that saw an earlier sleep sets
    // the event late, after its command ran. What is left of ms is waited
    // again, so that 0 always means ms passed (or the worker stops).
    win::DWORD left = ms;
    if (ms != win::INFINITE) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
      left = spent >= ms ? 0 : ms - static_cast<win::DWORD>(spent);
    }
    s.cs.Enter();
    // Reset before the sleep is said: a set that follows it is kept.
    s.wake.Reset();
    if (AnnounceSleep(s)) {
      s.cs.Leave();
      bool woken = s.wake.Wait(left) == win::WAIT_OBJECT_0;
      s.cs.Enter();
      s.sleeping.store(false, std::memory_order_relaxed);
      if (!woken || !s.running.load()) {
        s.cs.Leave();
        return 0;
      }
    }
    s.cs.Leave();
    cmd = TakeFirst(s, &list);
    if (!cmd && !s.running.load()) return 0;
  }
  Run(cmd, list);
  return 1;
}

bool CCmdThread::IsWorkerThread() const {
  win::DWORD id = shared_->worker_id.load();
  return id != 0 && id == win::GetCurrentThreadId();
}

void CCmdThread::SetSequenceForTest(int32_t value) {
  AutoLock lock(shared_->cs);
  std::lock_guard<PushLock> push(shared_->push);
  shared_->sequence = value;
}

size_t CCmdThread::QueuedForTest() const {
  Shared& s = *shared_;
  SideLock side(s.side_lock);
  AutoLock lock(s.cs);
  size_t n = s.ring.size();
  for (int i = 0; i < kLists; ++i) n += s.taken[i].size() + s.queued[i].size();
  return n;
}

int CCmdThread::StateForTest() const {
  AutoLock lock(shared_->cs);
  return shared_->state;
}

}  // namespace qor_base
