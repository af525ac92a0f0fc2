// Work items through qor_core::RunThread, against a bare win::CompletionPort
// served by as many threads as the pool keeps (its base count, the counter
// threads). Both queue a heap record of the procedure and its argument per
// item, from one bench thread, in batches of 10000, then wait for the last
// item; each item counts itself (the argument is the rounds of a
// multiply-add it does first). The bare port has no growth, no load watch
// and no stop handling: the pool starts an extra worker whenever a worker
// takes an item while more wait (below a limit that follows the machine's
// load), and each extra one ends after its item.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/pool/thread_pool.h"
#include "platform/win/completion_port.h"
#include "platform/win/thread.h"

namespace {

constexpr int kBatch = 10000;

struct Sink {
  int64_t rounds = 0;
  std::atomic<int> left{0};
  std::atomic<uint64_t> sum{0};
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;

  void Expect(int count) {
    std::lock_guard<std::mutex> lock(mutex);
    left = count;
    done = false;
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [this] { return done; });
  }
};

uint32_t Item(void* argument) {
  auto* sink = static_cast<Sink*>(argument);
  uint64_t h = 1;
  for (int64_t r = 0; r < sink->rounds; ++r) h = h * 6364136223846793005u + 1442695040888963407u;
  sink->sum.fetch_add(h, std::memory_order_relaxed);
  if (sink->left.fetch_sub(1) == 1) {
    std::lock_guard<std::mutex> lock(sink->mutex);
    sink->done = true;
    sink->cv.notify_one();
  }
  return 0;
}

void RunThreadQor(benchmark::State& state) {
  qor_core::ThreadPool* pool = qor_core::ThreadPool::GetInstance();
  pool->Init();
  Sink sink;
  sink.rounds = state.range(0);
  for (auto _ : state) {
    sink.Expect(kBatch);
    for (int i = 0; i < kBatch; ++i) {
      if (!qor_core::RunThread(nullptr, 0, &Item, &sink, 0, nullptr))
        state.SkipWithError("RunThread failed");
    }
    sink.Wait();
  }
  state.counters["threads"] = pool->BaseCount();
  state.SetItemsProcessed(state.iterations() * kBatch);
}

struct Record {
  qor_core::ThreadProc procedure;
  void* argument;
};

void RunThreadPort(benchmark::State& state) {
  const int32_t threads = qor_core::ThreadPool::GetInstance()->BaseCount();
  win::CompletionPort port;
  std::vector<std::unique_ptr<win::Thread>> workers;
  for (int32_t t = 0; t < threads; ++t) {
    workers.push_back(std::make_unique<win::Thread>());
    workers.back()->Start([&port] {
      win::CompletionPacket packet;
      while (port.Get(&packet, win::INFINITE)) {
        std::unique_ptr<Record> record(static_cast<Record*>(reinterpret_cast<void*>(packet.key)));
        record->procedure(record->argument);
      }
      return 0u;
    });
  }
  Sink sink;
  sink.rounds = state.range(0);
  for (auto _ : state) {
    sink.Expect(kBatch);
    for (int i = 0; i < kBatch; ++i) {
      auto* record = new Record{&Item, &sink};
      if (!port.Post(8, reinterpret_cast<uintptr_t>(record), nullptr)) {
        delete record;
        state.SkipWithError("Post failed");
      }
    }
    sink.Wait();
  }
  port.Close();
  for (auto& w : workers) w->Join(win::INFINITE);
  state.counters["threads"] = threads;
  state.SetLabel("floor");
  state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(RunThreadQor)->Name("run_thread/qor")->Arg(0)->Arg(1000)->UseRealTime();
BENCHMARK(RunThreadPort)->Name("run_thread/completion_port")->Arg(0)->Arg(1000)->UseRealTime();

}  // namespace
