#include "base/runtime/task_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/debug/check.h"
#include "platform/win/event.h"
#include "platform/win/last_error.h"

namespace qor_base {

namespace {

enum Phase : int { kNotStarted, kRunning, kStopping };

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

// A queued closure, or a RunSync call.
struct Task {
  std::function<void()> fn;
  SyncTask* sync = nullptr;
};

// The one queue: tasks in the order accepted, moved in and out under its lock.
// The closures travel in the queue's own slots, so a post and its take touch
// nothing else between the threads, and the slots are reused without
// allocating once the ring is large enough.
class TaskQueue {
 public:
  // false once shut down; the task is then left as it was.
  bool Post(Task&& task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (shut_down_) return false;
      if (count_ == ring_.size()) Grow();
      ring_[(head_ + count_) & (ring_.size() - 1)] = std::move(task);
      ++count_;
    }
    cv_.notify_one();
    return true;
  }
  // The oldest task, waiting up to ms for one. false on time-out (WAIT_TIMEOUT)
  // and once shut down and empty (ERROR_ABANDONED_WAIT_0).
  bool Take(Task* out, win::DWORD ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready = [this] { return shut_down_ || count_ > 0; };
    if (ms == win::INFINITE) {
      cv_.wait(lock, ready);
    } else if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), ready)) {
      win::SetLastError(win::WAIT_TIMEOUT);
      return false;
    }
    if (count_ == 0) {
      win::SetLastError(win::ERROR_ABANDONED_WAIT_0);
      return false;
    }
    *out = std::move(ring_[head_]);
    head_ = (head_ + 1) & (ring_.size() - 1);
    --count_;
    return true;
  }
  // Refuses later posts; what is queued is still handed out.
  void Shutdown() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      shut_down_ = true;
    }
    cv_.notify_all();
  }

 private:
  void Grow() {
    std::vector<Task> larger(ring_.empty() ? 64 : 2 * ring_.size());
    for (size_t i = 0; i < count_; ++i) larger[i] = std::move(ring_[(head_ + i) & (ring_.size() - 1)]);
    ring_.swap(larger);
    head_ = 0;
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Task> ring_;  // a power of two long; emptied slots hold empty closures
  size_t head_ = 0;
  size_t count_ = 0;
  bool shut_down_ = false;
};

}  // namespace

struct TaskThread::State {
  TaskQueue queue;
  std::atomic<int> phase{kNotStarted};
  std::atomic<bool> drop{false};
  std::atomic<win::DWORD> thread_id{0};
  win::Event let_go{true, false};  // set once Stop has waited: RunSync callers stop waiting

  // Runs the task, or drops it once Stop has asked to; true when it ran. A
  // posted closure is destroyed here, on the task thread, either way.
  bool Execute(Task& task) {
    const bool run = !drop.load();
    if (task.sync) {
      run ? task.sync->Run() : task.sync->Drop();
    } else {
      if (run) task.fn();
      task.fn = nullptr;
    }
    return run;
  }

  // Ends once the queue is stopped and empty.
  void Loop() {
    Task task;
    while (queue.Take(&task, win::INFINITE)) Execute(task);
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
  Task queued{std::move(task)};
  if (state_->queue.Post(std::move(queued))) return true;
  task = std::move(queued.fn);  // refused by a Stop just now: the caller keeps it
  return false;
}

bool TaskThread::RunSync(const std::function<void()>& task) {
  if (!task || state_->phase.load() != kRunning) return false;
  if (IsCurrentThread()) {
    task();
    return true;
  }
  auto* call = new SyncTask(task);
  if (!state_->queue.Post(Task{nullptr, call})) {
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
  Task task;
  return state_->queue.Take(&task, ms) && state_->Execute(task);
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
