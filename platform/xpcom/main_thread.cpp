// The runtime's life and the main thread's queue: tasks from any thread in
// one first-in, first-out queue (so each thread's tasks keep their order),
// run by the main thread's pump in batches of what was queued when the pump
// began.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "platform/debug/thread_checker.h"
#include "platform/win/debug_output.h"
#include "platform/xpcom/main_thread.h"
#include "platform/xpcom/runtime_internal.h"

namespace {

using namespace xpcom;

class Runtime {
 public:
  static Runtime& Instance() {
    static Runtime* runtime = new Runtime();  // lives until exit: dispatchers may race the end
    return *runtime;
  }

  bool Start() {
    std::lock_guard<std::mutex> life(life_);
    {
      std::lock_guard<std::mutex> hold(queue_lock_);
      if (running_) return false;
    }
    qor_platform::StartComponentRegistry();
    std::lock_guard<std::mutex> hold(queue_lock_);
    main_thread_.DetachFromThread();
    main_thread_.CalledOnValidThread();  // binds the caller
    overflow_said_ = false;
    running_ = true;
    return true;
  }

  bool Stop() {
    std::lock_guard<std::mutex> life(life_);
    std::deque<nsIRunnable*> dropped;
    {
      std::lock_guard<std::mutex> hold(queue_lock_);
      if (!running_ || pumping_ > 0 || !main_thread_.CalledOnValidThread()) return false;
      running_ = false;
      dropped.swap(queue_);
    }
    for (nsIRunnable* task : dropped) task->Release();
    qor_platform::StopComponentRegistry();
    return true;
  }

  bool Running() {
    std::lock_guard<std::mutex> hold(queue_lock_);
    return running_;
  }

  nsresult Dispatch(nsIRunnable* task, uint32_t flags) {
    if (!task) return NS_ERROR_INVALID_ARG;
    task->AddRef();
    nsresult rv = NS_OK;
    bool wake = false;
    bool say_overflow = false;
    if (flags != NS_DISPATCH_NORMAL) {
      rv = NS_ERROR_INVALID_ARG;
    } else {
      std::lock_guard<std::mutex> hold(queue_lock_);
      if (!running_) {
        rv = NS_ERROR_FAILURE;
      } else if (queue_.size() >= qor_platform::kMaxQueuedRunnables) {
        rv = NS_ERROR_OUT_OF_MEMORY;
        say_overflow = !overflow_said_;
        overflow_said_ = true;
      } else {
        wake = queue_.empty();
        queue_.push_back(task);
      }
    }
    if (NS_FAILED(rv)) {
      task->Release();
      if (say_overflow)
        win::OutputDebugString(
            "NS_DispatchToMainThread: " + std::to_string(qor_platform::kMaxQueuedRunnables) +
            " tasks wait for the main thread; more are refused until it pumps");
      return rv;
    }
    if (wake) {
      queued_.notify_one();
      signal_.Set();
    }
    return NS_OK;
  }

  size_t Process() {
    std::deque<nsIRunnable*> batch;
    {
      std::lock_guard<std::mutex> hold(queue_lock_);
      if (!running_ || !main_thread_.CalledOnValidThread()) return 0;
      batch.swap(queue_);
      overflow_said_ = false;
      ++pumping_;
    }
    for (nsIRunnable* task : batch) {
      task->Run();
      task->Release();
    }
    std::lock_guard<std::mutex> hold(queue_lock_);
    --pumping_;
    return batch.size();
  }

  bool Wait(win::DWORD ms) {
    std::unique_lock<std::mutex> hold(queue_lock_);
    if (!running_ || !main_thread_.CalledOnValidThread()) return false;
    auto queued = [this] { return !queue_.empty(); };
    if (ms == win::INFINITE) {
      queued_.wait(hold, queued);
      return true;
    }
    return queued_.wait_for(hold, std::chrono::milliseconds(ms), queued);
  }

  win::Event* signal() { return &signal_; }

 private:
  Runtime() = default;

  std::mutex life_;  // start and stop, taken before queue_lock_ and the registry's lock
  std::mutex queue_lock_;
  bool running_ = false;                     // under queue_lock_
  std::deque<nsIRunnable*> queue_;           // one reference each, under queue_lock_
  bool overflow_said_ = false;               // under queue_lock_
  int pumping_ = 0;                          // pumps running (nested ones too), under queue_lock_
  qor_platform::ThreadChecker main_thread_;  // bound by Start, under queue_lock_
  std::condition_variable queued_;  // the main thread's own wait, on queue_lock_
  win::Event signal_{false, false};  // for waits on window messages too
};

}  // namespace

namespace xpcom {

nsresult NS_DispatchToMainThread(nsIRunnable* event, uint32_t flags) {
  return Runtime::Instance().Dispatch(event, flags);
}

}  // namespace xpcom

namespace qor_platform {

bool StartComponentRuntime() { return Runtime::Instance().Start(); }
bool StopComponentRuntime() { return Runtime::Instance().Stop(); }
bool ComponentRuntimeRunning() { return Runtime::Instance().Running(); }
size_t ProcessMainThreadEvents() { return Runtime::Instance().Process(); }
bool WaitForMainThreadEvents(win::DWORD ms) { return Runtime::Instance().Wait(ms); }
win::Event* MainThreadEventSignal() { return Runtime::Instance().signal(); }

}  // namespace qor_platform
