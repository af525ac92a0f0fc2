#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <thread>

#include "base/log/qor_log.h"
#include "base/net/cmd_thread_internal.h"
#include "platform/win/last_error.h"
#include "platform/win/message_queue.h"

namespace qor_base {

struct CCmdThread::Shared {
  explicit Shared(QorLog* l) : log(l) {}

  QorLog* log;
  CriticalSection cs;
  int state = kIdle;                 // under cs
  std::atomic<bool> running{false};  // read by the worker loop without cs
  // The worker waits, or is about to, for the wake event: the next command
  // queued sets it. Commands queued while the worker is busy need no wake-up.
  bool sleeping = false;
  std::deque<CmdBase*> lists[kLists];
  // Changed under cs; atomic so that the worker may look without it while
  // it spins before it sleeps.
  std::atomic<size_t> total{0};
  int32_t sequence = 0;
  win::Event wake{false, false};
  std::atomic<win::DWORD> worker_id{0};
};

namespace {

using Shared = CCmdThread::Shared;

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
void Wake(Shared& s) {
  if (!s.sleeping) return;
  s.sleeping = false;
  s.wake.Set();
}

// Runs one command taken off a list: deletes it unless a synchronous caller
// waits, and never touches it once that caller has been released.
void Run(CmdBase* cmd) {
  win::Event* wait = cmd->wait_event;
  int* out = cmd->result_out;
  int result = cmd->Execute();
  if (!wait) {
    delete cmd;
    return;
  }
  if (out) *out = result;
  wait->Set();
}

// Under cs: the first command of the first non-empty list whose counter
// allows one more (counters null: no quotas), or null.
CmdBase* Take(Shared& s, int* counters, int* list) {
  for (int i = 0; i < CCmdThread::kLists; ++i) {
    if (s.lists[i].empty() || (counters && counters[i] <= 0)) continue;
    CmdBase* cmd = s.lists[i].front();
    s.lists[i].pop_front();
    --s.total;
    *list = i;
    return cmd;
  }
  return nullptr;
}

void ResetQuotas(int* counters) {
  std::copy(std::begin(CCmdThread::kQuota), std::end(CCmdThread::kQuota), counters);
}

// How long an idle worker looks for the next command before it says it
// sleeps: on a stream the next one comes within a few microseconds, and one
// queued for a sleeping worker costs its sender the wake event's set.
constexpr auto kSpinBeforeSleep = std::chrono::microseconds(20);

// Without cs: returns once something is queued, the worker stops or
// kSpinBeforeSleep has passed.
void SpinForWork(const Shared& s) {
  static const bool worth_it = std::thread::hardware_concurrency() > 1;
  if (!worth_it) return;
  const auto until = std::chrono::steady_clock::now() + kSpinBeforeSleep;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (s.total.load(std::memory_order_relaxed) != 0 || !s.running.load(std::memory_order_relaxed))
        return;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (std::chrono::steady_clock::now() >= until) return;
  }
}

// Under cs: waits, leaving cs meanwhile, until something is queued or the
// worker stops; false once it stops.
bool WaitForWork(Shared& s) {
  bool spun = false;
  while (s.total.load() == 0 && s.running.load()) {
    if (!spun) {
      s.cs.Leave();
      SpinForWork(s);
      s.cs.Enter();
      spun = true;
      continue;
    }
    s.sleeping = true;
    s.cs.Leave();
    s.wake.Wait(win::INFINITE);
    s.cs.Enter();
    spun = false;
  }
  return s.running.load();
}

void WorkerLoop(const std::shared_ptr<Shared>& s) {
  int counters[CCmdThread::kLists];
  ResetQuotas(counters);
  s->cs.Enter();
  for (;;) {
    if (s->total == 0) {
      if (!WaitForWork(*s)) break;
      ResetQuotas(counters);  // a pass begins with every wake-up
    }
    int list = 0;
    CmdBase* cmd = Take(*s, counters, &list);
    if (!cmd) {
      // Every non-empty list has used its quota: a new pass.
      ResetQuotas(counters);
      continue;
    }
    s->cs.Leave();
    Run(cmd);
    --counters[list];
    // Stopped meanwhile: what is still queued is dropped, not run.
    if (!s->running.load()) return;
    s->cs.Enter();
  }
  s->cs.Leave();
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
  shared_->state = kRunning;
  return true;
}

bool CCmdThread::Stop() {
  Shared& s = *shared_;
  s.cs.Enter();
  if (s.state != kRunning) {
    s.cs.Leave();
    return false;
  }
  s.state = kStopping;
  s.running.store(false);
  s.wake.Set();
  s.cs.Leave();
  if (!IsWorkerThread()) JoinHandlingSends(thread_, kStopWaitMs);
  s.cs.Enter();
  for (auto& list : s.lists) {
    for (CmdBase* cmd : list) {
      if (cmd->wait_event) {
        cmd->wait_event->Set();  // its caller returns 0
      } else {
        delete cmd;
      }
    }
    list.clear();
  }
  s.total = 0;
  s.state = kIdle;
  s.cs.Leave();
  return true;
}

int CCmdThread::Async(CmdBase* cmd, int priority) {
  if (!cmd || priority < 0 || priority > 2) return 0;
  AutoLock lock(shared_->cs);
  Shared& s = *shared_;
  if (s.state != kRunning) return 0;
  // After 2147483647 comes -2147483648, then 1 again: never 0.
  int32_t next = static_cast<int32_t>(static_cast<uint32_t>(s.sequence) + 1u);
  cmd->seq_no = next;
  s.sequence = next < 0 ? 0 : next;
  s.lists[priority + 1].push_back(cmd);
  ++s.total;
  Wake(s);
  return next;
}

int CCmdThread::Sync(CmdBase* cmd) {
  if (!cmd) return 0;
  Shared& s = *shared_;
  int result = 0;
  s.cs.Enter();
  if (s.state != kRunning) {
    s.cs.Leave();
    return 0;
  }
  if (IsWorkerThread()) {
    s.cs.Leave();
    return cmd->Execute();
  }
  win::Event done(false, false);
  cmd->result_out = &result;
  cmd->wait_event = &done;
  s.lists[0].push_back(cmd);
  ++s.total;
  Wake(s);
  s.cs.Leave();
  done.Wait(win::INFINITE);
  // The worker (or Stop) is done with the command once the event is set.
  cmd->wait_event = nullptr;
  cmd->result_out = nullptr;
  return result;
}

int CCmdThread::Cancel(int seq_no) {
  AutoLock lock(shared_->cs);
  Shared& s = *shared_;
  if (s.state != kRunning) return 0;
  for (int i = 1; i < kLists; ++i) {
    for (auto it = s.lists[i].begin(); it != s.lists[i].end(); ++it) {
      if ((*it)->seq_no != seq_no) continue;
      CmdBase* cmd = *it;
      s.lists[i].erase(it);
      --s.total;
      delete cmd;
      return 1;
    }
  }
  return 0;
}

int CCmdThread::DispatchOne(win::DWORD ms) {
  Shared& s = *shared_;
  if (!IsWorkerThread() || !s.running.load()) return 0;
  s.cs.Enter();
  if (s.total == 0) {
    s.wake.Reset();
    s.sleeping = true;
    s.cs.Leave();
    bool woken = s.wake.Wait(ms) == win::WAIT_OBJECT_0;
    s.cs.Enter();
    s.sleeping = false;
    if (!woken || !s.running.load()) {
      s.cs.Leave();
      return 0;
    }
  }
  int list = 0;
  CmdBase* cmd = Take(s, nullptr, &list);
  s.cs.Leave();
  if (!cmd) return 0;
  Run(cmd);
  return 1;
}

bool CCmdThread::IsWorkerThread() const {
  win::DWORD id = shared_->worker_id.load();
  return id != 0 && id == win::GetCurrentThreadId();
}

void CCmdThread::SetSequenceForTest(int32_t value) {
  AutoLock lock(shared_->cs);
  shared_->sequence = value;
}

size_t CCmdThread::QueuedForTest() const {
  AutoLock lock(shared_->cs);
  return shared_->total;
}

int CCmdThread::StateForTest() const {
  AutoLock lock(shared_->cs);
  return shared_->state;
}

}  // namespace qor_base
