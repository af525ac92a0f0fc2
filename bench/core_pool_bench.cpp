// Work items through qor_core::RunThread, against a bare win::CompletionPort
// served by as many threads as the pool keeps (its base count, the counter
// threads): the port the pool runs on, so a wrapper overhead check, not a
// floor. Beside them a peer, a std::deque under a std::mutex with a
// std::condition_variable woken once per item and served by the same number
// of std::threads, and the floor: the same items called in a loop on the
// bench thread, with no handover. Each queues a heap record of the procedure
// and its argument per item, from one bench thread, in batches of 10000,
// then waits for the last item; each item counts itself (the argument is the
// rounds of a multiply-add it does first). The bare port and the peer have no
// growth, no load watch and no stop handling: the pool starts an extra
// worker when a worker takes an item while more wait and every other worker
// is busy with an item (below a limit that follows the machine's load), and
// each extra one ends after its item, so its figures move with the load of
// the whole machine.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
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
  state.SetLabel("wrapper overhead check");
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// The same records through a plain locked queue, one wake per item.
void RunThreadMutexCv(benchmark::State& state) {
  const int32_t threads = qor_core::ThreadPool::GetInstance()->BaseCount();
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<Record*> queue;
  bool closed = false;
  std::vector<std::thread> workers;
  for (int32_t t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (;;) {
        std::unique_ptr<Record> record;
        {
          std::unique_lock<std::mutex> lock(mutex);
          ready.wait(lock, [&] { return closed || !queue.empty(); });
          if (queue.empty()) return;
          record.reset(queue.front());
          queue.pop_front();
        }
        record->procedure(record->argument);
      }
    });
  }
  Sink sink;
  sink.rounds = state.range(0);
  for (auto _ : state) {
    sink.Expect(kBatch);
    for (int i = 0; i < kBatch; ++i) {
      auto* record = new Record{&Item, &sink};
      {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(record);
      }
      ready.notify_one();
    }
    sink.Wait();
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    closed = true;
  }
  ready.notify_all();
  for (std::thread& w : workers) w.join();
  state.counters["threads"] = threads;
  state.SetLabel("peer");
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// The same records made and run on the bench thread.
void RunThreadLoop(benchmark::State& state) {
  Sink sink;
  sink.rounds = state.range(0);
  for (auto _ : state) {
    sink.Expect(kBatch);
    for (int i = 0; i < kBatch; ++i) {
      std::unique_ptr<Record> record(new Record{&Item, &sink});
      benchmark::DoNotOptimize(record.get());
      record->procedure(record->argument);
    }
    sink.Wait();
  }
  state.SetLabel("floor");
  state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(RunThreadQor)->Name("run_thread/qor")->Arg(0)->Arg(1000)->UseRealTime();
BENCHMARK(RunThreadPort)->Name("run_thread/completion_port")->Arg(0)->Arg(1000)->UseRealTime();
BENCHMARK(RunThreadMutexCv)->Name("run_thread/mutex_cv")->Arg(0)->Arg(1000)->UseRealTime();
BENCHMARK(RunThreadLoop)->Name("run_thread/loop")->Arg(0)->Arg(1000)->UseRealTime();

}  // namespace
