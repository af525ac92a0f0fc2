// Commands through the command executor in thread mode against a plain queue
// of the same command objects on a mutex and a condition variable, doing the
// same work under the same policy: each command allocated by the poster,
// queued with a wake-up each, run and deleted by one thread that sleeps as
// soon as its queue is empty. The plain queue keeps no priorities, quotas,
// sequence numbers, cancelling or synchronous calls.
// - exec_commands: batches of 1000 commands posted at once; commands per
//   second. The floor runs and deletes the same commands in a loop.
// - exec_latency: one command at a time, the poster waiting for it to have
//   run; the median and 99th percentile from the enqueue to Execute in
//   microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "base/net/cmd_executor.h"
#include "bench/round_trip.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBatch = 1000;

// Counts the commands of a batch; the last one wakes the poster.
class Sink {
 public:
  void Expect(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    count_ = 0;
    target_ = count;
    done_ = false;
  }
  void Take() {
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

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  int count_ = 0;  // touched by the running thread only
  int target_ = 0;
};

class CountCmd : public CmdBase {
 public:
  explicit CountCmd(Sink* sink) : sink_(sink) {}
  int Execute() override {
    sink_->Take();
    return 0;
  }

 private:
  Sink* sink_;
};

// Notes the time from its enqueue to its Execute, then wakes the poster.
class StampCmd : public CmdBase {
 public:
  StampCmd(std::vector<double>* out, Sink* sink) : out_(out), sink_(sink), queued_(Clock::now()) {}
  int Execute() override {
    out_->push_back(std::chrono::duration<double, std::micro>(Clock::now() - queued_).count());
    sink_->Take();
    return 0;
  }

 private:
  std::vector<double>* out_;
  Sink* sink_;
  Clock::time_point queued_;
};

// --- baseline: a deque of commands under a mutex -------------------------------

class PlainQueue {
 public:
  PlainQueue() : worker_([this] { Run(); }) {}
  ~PlainQueue() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_one();
    worker_.join();
  }
  void Post(CmdBase* cmd) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(cmd);
    }
    cv_.notify_one();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      CmdBase* cmd = queue_.front();
      queue_.pop_front();
      lock.unlock();
      cmd->Execute();
      delete cmd;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<CmdBase*> queue_;
  bool stop_ = false;
  std::thread worker_;
};

// --- throughput ------------------------------------------------------------------

void CommandsQor(benchmark::State& state) {
  Sink sink;
  CCmdExecutor executor;
  executor.Start(CCmdExecutor::THREAD_MODE, nullptr);
  for (auto _ : state) {
    sink.Expect(kBatch);
    for (int i = 0; i < kBatch; ++i)
      executor.AsyncExeCmd(new CountCmd(&sink), CCmdExecutor::PRIORITY_NORMAL);
    sink.Wait();
  }
  executor.Close();
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void CommandsPlain(benchmark::State& state) {
  Sink sink;
  PlainQueue queue;
  for (auto _ : state) {
    sink.Expect(kBatch);
    for (int i = 0; i < kBatch; ++i) queue.Post(new CountCmd(&sink));
    sink.Wait();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetLabel("peer");
}

void CommandsLoop(benchmark::State& state) {
  Sink sink;
  for (auto _ : state) {
    sink.Expect(kBatch);
    for (int i = 0; i < kBatch; ++i) {
      CmdBase* cmd = new CountCmd(&sink);
      cmd->Execute();
      delete cmd;
    }
    sink.Wait();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetLabel("floor");
}

// --- latency ---------------------------------------------------------------------

void LatencyQor(benchmark::State& state) {
  Sink sink;
  std::vector<double> us;
  CCmdExecutor executor;
  executor.Start(CCmdExecutor::THREAD_MODE, nullptr);
  for (auto _ : state) {
    sink.Expect(1);
    executor.AsyncExeCmd(new StampCmd(&us, &sink), CCmdExecutor::PRIORITY_NORMAL);
    sink.Wait();
  }
  executor.Close();
  state.SetItemsProcessed(state.iterations());
  qor_bench::Percentiles(state, us);
}

void LatencyPlain(benchmark::State& state) {
  Sink sink;
  std::vector<double> us;
  {
    PlainQueue queue;
    for (auto _ : state) {
      sink.Expect(1);
      queue.Post(new StampCmd(&us, &sink));
      sink.Wait();
    }
  }
  state.SetItemsProcessed(state.iterations());
  qor_bench::Percentiles(state, us);
  state.SetLabel("peer");
}

}  // namespace

BENCHMARK(CommandsQor)->Name("exec_commands/qor")->UseRealTime();
BENCHMARK(CommandsPlain)->Name("exec_commands/mutex_cv")->UseRealTime();
BENCHMARK(CommandsLoop)->Name("exec_commands/loop")->UseRealTime();
BENCHMARK(LatencyQor)->Name("exec_latency/qor")->UseRealTime();
BENCHMARK(LatencyPlain)->Name("exec_latency/mutex_cv")->UseRealTime();
