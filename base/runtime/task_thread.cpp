#include "base/runtime/task_thread.h"

#include <atomic>
#include <utility>

#include "platform/debug/check.h"
#include "platform/win/completion_port.h"
#include "platform/win/event.h"
#include "platform/win/last_error.h"

namespace qor_base {

namespace {

enum Phase : int { kNotStarted, kRunning, kStopping };

// A queued closure; the queue's packets carry pointers to these.
struct Task {
  virtual ~Task() = default;
  // Each frees the task (or lets go of it) when done.
  virtual void Run() = 0;
  virtual void Drop() = 0;
};

struct PostedTask final : Task {
  explicit PostedTask(std::function<void()>&& f) : fn(std::move(f)) {}
  void Run() override {
    fn();
    delete this;
  }
  void Drop() override { delete this; }
  std::function<void()> fn;
};

// A RunSync call, shared by its caller and the queue and freed by whichever
// lets go last, so that a caller released by Stop may leave while the task
// is still queued on a thread that was let go. Its stage goes from queued to
// running to done, or from queued to released (dropped, or given up by its
// caller); only the step out of queued decides, so it runs at most once and
// never after its caller has left.
struct SyncTask final : Task {
  enum Stage : int { kQueued, kRunning, kDone, kReleased };

  explicit SyncTask(const std::function<void()>& f) : fn(f) {}
  void Run() override {
    if (Claim(kRunning)) {
      fn();
      stage.store(kDone);
      done.Set();
    }
    Release();
  }
  void Drop() override {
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

// Packets taken from the queue at once by the task thread.
constexpr size_t kBatch = 32;

}  // namespace

struct TaskThread::State {
  win::CompletionPort queue;
  std::atomic<int> phase{kNotStarted};
  std::atomic<bool> drop{false};
  std::atomic<win::DWORD> thread_id{0};
  win::Event let_go{true, false};  // set once Stop has waited: RunSync callers stop waiting

  // The task thread's own: packets taken from the queue, not yet run.
  win::CompletionPacket batch[kBatch];
  size_t batch_next = 0;
  size_t batch_size = 0;

  bool Take(win::DWORD ms, Task** task) {
    if (batch_next == batch_size) {
      batch_next = batch_size = 0;
      if (!queue.GetMany(batch, kBatch, &batch_size, ms)) return false;
    }
    *task = static_cast<Task*>(batch[batch_next++].overlapped);
    return true;
  }

  // true when it ran.
  bool Execute(Task* task) {
    if (drop.load()) {
      task->Drop();
      return false;
    }
    task->Run();
    return true;
  }

  // Ends once the queue is stopped and empty.
  void Loop() {
    Task* task;
    while (Take(win::INFINITE, &task)) Execute(task);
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
  auto* posted = new PostedTask(std::move(task));
  if (state_->queue.Post(0, 0, static_cast<Task*>(posted))) return true;
  task = std::move(posted->fn);  // refused by a Stop just now: the caller keeps it
  delete posted;
  return false;
}

bool TaskThread::RunSync(const std::function<void()>& task) {
  if (!task || state_->phase.load() != kRunning) return false;
  if (IsCurrentThread()) {
    task();
    return true;
  }
  auto* call = new SyncTask(task);
  if (!state_->queue.Post(0, 0, static_cast<Task*>(call))) {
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
  Task* task;
  return state_->Take(ms, &task) && state_->Execute(task);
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
