// A task handed from a worker thread to the pumping main thread: the time
// from NS_DispatchToMainThread on the worker to Run on the main thread,
// against a plain mutex and condition-variable queue of std::function
// drained by the same pump, in the same run. Both hand over one task at a
// time, allocated by the worker (a counted runnable; a closure over a heap
// stamp), and the main thread sleeps until its queue holds work, then runs
// what it holds. The plain queue keeps no bound, no thread check and no
// stop. The floor runs the same runnable on the main thread without a hop.
// Counters: the median and 99th percentile of the latency in microseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/round_trip.h"
#include "platform/xpcom/main_thread.h"
#include "platform/xpcom/runnable.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes its latency on the main thread.
struct Latencies {
  std::vector<double> us;
  bool ran = false;
  void Note(Clock::time_point sent) {
    us.push_back(qor_bench::Micros(Clock::now() - sent));
    ran = true;
  }
};

class Stamp : public xpcom::nsRunnable {
 public:
  Stamp(Latencies* out, Clock::time_point sent) : out_(out), sent_(sent) {}
  xpcom::nsresult Run() override {
    out_->Note(sent_);
    return xpcom::NS_OK;
  }

 private:
  Latencies* const out_;
  const Clock::time_point sent_;
};

// The main thread's queues, as the pump sees them.
struct ComponentQueue {
  void Wait() { qor_platform::WaitForMainThreadEvents(win::INFINITE); }
  void Drain() { qor_platform::ProcessMainThreadEvents(); }
};

class PlainQueue {
 public:
  void Post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    cv_.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return !tasks_.empty(); });
  }
  void Drain() {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batch.swap(tasks_);
    }
    for (std::function<void()>& task : batch) task();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
};

// The pump both queues share: sleep until work is queued, run it, until the
// task of this round has run.
template <typename Queue>
void PumpUntilRan(Queue& queue, Latencies& latencies) {
  latencies.ran = false;
  while (!latencies.ran) {
    queue.Wait();
    queue.Drain();
  }
}

// A worker that sends one task each time it is told to, until it is stopped.
class Worker {
 public:
  explicit Worker(std::function<void()> send)
      : send_(std::move(send)), thread_([this] { Loop(); }) {}
  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }
  void Go() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++orders_;
    }
    cv_.notify_one();
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      cv_.wait(lock, [this] { return stop_ || orders_ > 0; });
      if (stop_) return;
      --orders_;
      lock.unlock();
      send_();
      lock.lock();
    }
  }

  std::function<void()> send_;
  std::mutex mutex_;
  std::condition_variable cv_;
  int orders_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

void DispatchToMainThreadQor(benchmark::State& state) {
  if (!qor_platform::StartComponentRuntime()) return state.SkipWithError("the runtime runs already");
  Latencies latencies;
  ComponentQueue queue;
  bool refused = false;
  {
    Worker worker([&] {
      if (xpcom::NS_DispatchToMainThread(new Stamp(&latencies, Clock::now())) != xpcom::NS_OK)
        refused = true;
    });
    for (auto _ : state) {
      worker.Go();
      PumpUntilRan(queue, latencies);
    }
  }
  qor_platform::StopComponentRuntime();
  if (refused) state.SkipWithError("a dispatch was refused");
  qor_bench::Percentiles(state, latencies.us);
}

void DispatchToMainThreadPlain(benchmark::State& state) {
  Latencies latencies;
  PlainQueue queue;
  {
    Worker worker([&] {
      auto* sent = new Clock::time_point(Clock::now());
      queue.Post([&latencies, sent] {
        latencies.Note(*sent);
        delete sent;
      });
    });
    for (auto _ : state) {
      worker.Go();
      PumpUntilRan(queue, latencies);
    }
  }
  qor_bench::Percentiles(state, latencies.us);
  state.SetLabel("peer");
}

void DispatchToMainThreadFloor(benchmark::State& state) {
  Latencies latencies;
  for (auto _ : state) {
    auto* task = new Stamp(&latencies, Clock::now());
    task->AddRef();
    task->Run();
    task->Release();
  }
  qor_bench::Percentiles(state, latencies.us);
  state.SetLabel("floor");
}

}  // namespace

BENCHMARK(DispatchToMainThreadQor)->Name("dispatch_to_main_thread/qor")->UseRealTime();
BENCHMARK(DispatchToMainThreadPlain)->Name("dispatch_to_main_thread/mutex_cv_function")->UseRealTime();
BENCHMARK(DispatchToMainThreadFloor)->Name("dispatch_to_main_thread/run_in_place")->UseRealTime();
