#include "base/runtime/task_thread.h"

#include <atomic>
#include <utility>

#include "base/runtime/posted_closure_internal.h"
#include "platform/debug/check.h"
#include "platform/win/completion_port.h"
#include "platform/win/event.h"
#include "platform/win/last_error.h"

namespace qor_base {

namespace {

enum Phase : int { kNotStarted, kRunning, kStopping };

// A packet's key tells what its pointer is.
constexpr uintptr_t kPostedKey = 1;
constexpr uintptr_t kSyncKey = 2;

// A RunSync call, shared by its caller and the queue and freed by whichever
// lets go last, so that a caller released by Stop may leave while the call
// is still queued on a thread that was let go. Its stage goes from queued to
// running to done, or from queued to released (dropped, or given up by its
// caller); only the step out of queued decides, so it runs at most once and
// never after its caller has left.
struct SyncTask {
  enum Stage : int { kQueued, kRunning, kDone, kReleased };

  explicit SyncTask(const std::function<void()>& f) : fn(f) {}
  void Run() {
    if (Claim(kRunning)) {
      fn();
      stage.store(kDone);
      done.Set();
    }
    Release();
  }
  void Drop() {
    if (Claim(kReleased)) done.Set();
    Release();
  }
  bool Claim(int next) {
    int expected = kQueued;
    return stage.compare_exchange_strong(expected, next);
  }
  void Release() {
    if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  const std::function<void()>& fn;  // the caller's, valid while it waits
  std::atomic<int> stage{kQueued};
  std::atomic<int> refs{2};
  win::Event done{true, false};
};

constexpr size_t kBatch = 32;  // packets taken from the queue at once

}  // namespace

struct TaskThread::State {
  win::CompletionPort queue;
  std::atomic<int> phase{kNotStarted};
  std::atomic<bool> drop{false};
  std::atomic<win::DWORD> thread_id{0};
  win::Event let_go{true, false};  // set once Stop has waited: RunSync callers stop waiting

  // The task thread's own: packets taken from the queue, not yet run. On
  // lines of their own, apart from what the posters read.
  alignas(64) win::CompletionPacket batch[kBatch];
  size_t batch_next = 0;
  size_t batch_size = 0;

  bool Take(win::DWORD ms, win::CompletionPacket* packet) {
    if (batch_next == batch_size) {
      batch_next = batch_size = 0;
      if (!queue.GetMany(batch, kBatch, &batch_size, ms)) return false;
    }
    *packet = batch[batch_next++];
    return true;
  }

  // Runs the packet's closure, or drops it once Stop has asked to; true when it ran.
  bool Execute(const win::CompletionPacket& packet) {
    const bool run = !drop.load();
    if (packet.key == kSyncKey) {
      auto* call = static_cast<SyncTask*>(packet.overlapped);
      run ? call->Run() : call->Drop();
    } else {
      auto* posted = static_cast<detail::PostedClosure*>(packet.overlapped);
      if (run) posted->fn();
      detail::FreePostedClosure(posted);
    }
    return run;
  }

  // Ends once the queue is stopped and empty.
  void Loop() {
    win::CompletionPacket packet;
    while (Take(win::INFINITE, &packet)) Execute(packet);
  }
};

TaskThread::TaskThread(std::string name) : name_(std::move(name)), state_(std::make_shared<State>()) {}

TaskThread::~TaskThread() {
  QOR_DCHECK_MSG(!IsCurrentThread(), "a TaskThread destroyed by its own closure");
  Stop(Pending::kDrop, win::INFINITE);
}

bool TaskThread::Start() {
  QOR_DCHECK_CALLED_ON_VALID_THREAD(owner_);
  if (state_->phase.load() != kNotStarted) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return false;
  }
  std::shared_ptr<State> state = state_;
  if (!thread_.Start([state] {
        state->Loop();
        return 0u;
      })) {
    return false;
  }
  state_->thread_id.store(thread_.Id());
  state_->phase.store(kRunning);
  return true;
}

bool TaskThread::Post(std::function<void()>&& task) {
  if (!task || state_->phase.load() != kRunning) return false;
  detail::PostedClosure* posted = detail::NewPostedClosure(std::move(task));
  if (state_->queue.Post(0, kPostedKey, posted)) return true;
  task = std::move(posted->fn);  // refused by a Stop just now: the caller keeps it
  detail::FreePostedClosure(posted);
  return false;
}

bool TaskThread::RunSync(const std::function<void()>& task) {
  if (!task || state_->phase.load() != kRunning) return false;
  if (IsCurrentThread()) {
    task();
    return true;
  }
  auto* call = new SyncTask(task);
  if (!state_->queue.Post(0, kSyncKey, call)) {
    delete call;
    return false;
  }
  win::Event* events[] = {&call->done, &state_->let_go};
  if (win::WaitForMultipleObjects(2, events, false, win::INFINITE) != win::WAIT_OBJECT_0 &&
      !call->Claim(SyncTask::kReleased)) {
    call->done.Wait(win::INFINITE);  // it has begun: it uses the caller's closure until done
  }
  const bool ran = call->stage.load() == SyncTask::kDone;
  call->Release();
  return ran;
}

bool TaskThread::RunOne(win::DWORD ms) {
  if (!IsCurrentThread()) return false;
  win::CompletionPacket packet;
  return state_->Take(ms, &packet) && state_->Execute(packet);
}

bool TaskThread::Stop(Pending pending, win::DWORD ms) {
  if (pending == Pending::kDrop) state_->drop.store(true);
  state_->phase.store(kStopping);
  state_->queue.Shutdown();
  if (IsCurrentThread()) return false;
  QOR_DCHECK_CALLED_ON_VALID_THREAD(owner_);
  if (let_go_) return thread_.Join(0);
  const bool ended = thread_.JoinOrAbandon(ms, name_);
  if (!ended) {
    let_go_ = true;
    state_->drop.store(true);
  }
  state_->let_go.Set();
  return ended;
}

bool TaskThread::Stopping() const { return state_->phase.load() == kStopping; }

bool TaskThread::IsCurrentThread() const {
  return state_->thread_id.load(std::memory_order_relaxed) == win::GetCurrentThreadId();
}

win::DWORD TaskThread::ThreadId() const { return state_->thread_id.load(std::memory_order_relaxed); }

}  // namespace qor_base
