// Closures posted from one thread and run on another, against a plain mutex
// and condition-variable queue of std::function doing the same work in the
// same run: the same closure (small enough to live inside std::function, so
// neither allocates for it), posted one by one with a wake-up each, run one
// at a time by a thread that sleeps as soon as its queue is empty; both take
// one closure per lock. The plain queue keeps no stop policy, no synchronous
// calls and no owner. The floor calls the same closures in a loop on one
// thread.
// The argument is the work in each closure, in rounds of a multiply-add:
// with 0 the cost of handing closures over decides, with 100 the running
// thread is the one that has to keep up.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "base/runtime/task_thread.h"

namespace {

constexpr int kBatch = 1000;

// What every closure does: mixes its number for the given rounds and adds it
// up; the last of a batch wakes the poster. Touched by one running thread at
// a time.
class Sink {
 public:
  explicit Sink(int64_t rounds) : rounds_(rounds) {}
  void Expect(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    count_ = 0;
    target_ = count;
    done_ = false;
  }
  void Take(int i) {
    uint64_t h = static_cast<uint64_t>(i);
    for (int64_t r = 0; r < rounds_; ++r) h = h * 6364136223846793005u + 1442695040888963407u;
    sum_ += h;
    if (++count_ == target_) {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
      cv_.notify_one();
    }
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return done_; });
  }
  uint64_t sum() const { return sum_; }

 private:
  const int64_t rounds_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  int count_ = 0;
  int target_ = 0;
  uint64_t sum_ = 0;
};

std::function<void()> Work(Sink* sink, int i) {
  return [sink, i] { sink->Take(i); };
}

// --- ours -------------------------------------------------------------------

void PostRunQor(benchmark::State& state) {
  Sink sink(state.range(0));
  qor_base::TaskThread thread("bench");
  thread.Start();
  for (auto _ : state) {
    sink.Expect(kBatch);
    for (int i = 0; i < kBatch; ++i) thread.Post(Work(&sink, i));
    sink.Wait();
  }
  thread.Stop(qor_base::TaskThread::Pending::kRun, win::INFINITE);
  benchmark::DoNotOptimize(sink.sum());
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// --- baseline: a deque of std::function under a mutex ----------------------

class PlainQueueThread {
 public:
  PlainQueueThread() : worker_([this] { Run(); }) {}
  ~PlainQueueThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_one();
    worker_.join();
  }
  void Post(std::function<void()>&& task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(task));
    }
    cv_.notify_one();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      std::function<void()> task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool stop_ = false;
  std::thread worker_;
};

void PostRunPlain(benchmark::State& state) {
  Sink sink(state.range(0));
  PlainQueueThread thread;
  for (auto _ : state) {
    sink.Expect(kBatch);
    for (int i = 0; i < kBatch; ++i) thread.Post(Work(&sink, i));
    sink.Wait();
  }
  benchmark::DoNotOptimize(sink.sum());
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetLabel("peer");
}

// --- floor: the same closures called in a loop on one thread ----------------

void PostRunLoop(benchmark::State& state) {
  Sink sink(state.range(0));
  for (auto _ : state) {
    sink.Expect(kBatch);
    for (int i = 0; i < kBatch; ++i) {
      std::function<void()> task = Work(&sink, i);
      task();
    }
    sink.Wait();
  }
  benchmark::DoNotOptimize(sink.sum());
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetLabel("floor");
}

}  // namespace

BENCHMARK(PostRunQor)->Name("post_run/qor")->Arg(0)->Arg(100)->UseRealTime();
BENCHMARK(PostRunPlain)->Name("post_run/mutex_cv")->Arg(0)->Arg(100)->UseRealTime();
BENCHMARK(PostRunLoop)->Name("post_run/loop")->Arg(0)->Arg(100)->UseRealTime();
