// The calculation centre's frame against what it stands on.
//
// center_tasks: 100,000 empty tasks queued from one thread and run on
// qor_core's pool, from RunAsync to the client's last RunEnd, against as
// many bare ThreadPool::RunThread items (the same pool, one heap record per
// item, each counting itself) in the same run. Ours adds the id, the task
// table, the queue in front of the pool, the task object, the cancel flag
// and the RunEnd and Release of the client; the bare items have none of it.
//
// code_cache_lookup: eight threads at once look up keys of formula texts
// (256 entries, the cache's capacity) and take and give back a reference on
// the entry, through the cache's kind-checked lookup, against one
// std::unordered_map behind a std::mutex with an atomic count on its entries
// doing the same (a peer: no stamps, no hit counts, no kind check).
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/pool/thread_pool.h"
#include "script/calc/calculate_center.h"
#include "script/calc/quiet_client.h"
#include "script/calc/rcode.h"
#include "script/calc/rcode_cache.h"

namespace {

constexpr int kTasks = 100000;

// Counts down to the last item and wakes the queuing thread.
struct Countdown {
  std::atomic<int> left{0};
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;

  void Expect(int count) {
    std::lock_guard<std::mutex> lock(mutex);
    left = count;
    done = false;
  }
  void One() {
    if (left.fetch_sub(1) != 1) return;
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    cv.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [this] { return done; });
  }
};

class CountingClient : public qor_script::QuietClient {
 public:
  explicit CountingClient(Countdown* countdown) : countdown_(countdown) {}
  void RunEnd(unsigned, bool) override { countdown_->One(); }

 private:
  Countdown* countdown_;
};

class EmptyTask : public qor_calculate::Task {
 public:
  Result Run() override { return kSucceeded; }
};

void CenterTasks(benchmark::State& state) {
  qor_calculate::CalculateCenter* center = qor_calculate::CalculateCenter::GetInstance();
  if (!center->Init(nullptr)) state.SkipWithError("Init failed");
  Countdown countdown;
  CountingClient client(&countdown);
  for (auto _ : state) {
    countdown.Expect(kTasks);
    for (int i = 0; i < kTasks; ++i) {
      if (!center->RunAsync(std::make_unique<EmptyTask>(), &client)) state.SkipWithError("refused");
    }
    countdown.Wait();
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
}

uint32_t BareItem(void* argument) {
  static_cast<Countdown*>(argument)->One();
  return 0;
}

void BarePoolItems(benchmark::State& state) {
  qor_core::ThreadPool* pool = qor_core::ThreadPool::GetInstance();
  pool->Init();
  Countdown countdown;
  for (auto _ : state) {
    countdown.Expect(kTasks);
    for (int i = 0; i < kTasks; ++i) {
      if (!pool->RunThread(&BareItem, &countdown)) state.SkipWithError("RunThread failed");
    }
    countdown.Wait();
  }
  state.SetLabel("the pool alone, no competitor");
  state.SetItemsProcessed(state.iterations() * kTasks);
}

BENCHMARK(CenterTasks)->Name("center_tasks/qor")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BarePoolItems)->Name("center_tasks/run_thread")->UseRealTime()->Unit(benchmark::kMillisecond);

// The cache lookups.
constexpr int32_t kKind = 2;
constexpr int kKeys = 256;

std::vector<std::string> MakeKeys() {
  std::vector<std::string> keys;
  for (int i = 0; i < kKeys; ++i)
    keys.push_back("B:DIF:EMA(CLOSE," + std::to_string(12 + i) + ")-EMA(CLOSE,26);DEA:EMA(DIF,9);");
  return keys;
}

const std::vector<std::string>& Keys() {
  static const std::vector<std::string> keys = MakeKeys();
  return keys;
}

qor_calculate::IRCodeCache& Cache() {
  static qor_calculate::IRCodeCache* cache = [] {
    qor_calculate::RegisterCodeKind(kKind, [](void* p) { delete static_cast<int*>(p); });
    auto* c = new qor_calculate::IRCodeCache;
    for (int i = 0; i < kKeys; ++i)
      c->Add(Keys()[i], new qor_calculate::IRCode(kKind, new int(i), nullptr));
    return c;
  }();
  return *cache;
}

void CacheLookups(benchmark::State& state) {
  qor_calculate::IRCodeCache& cache = Cache();
  const std::vector<std::string>& keys = Keys();
  size_t i = static_cast<size_t>(state.thread_index()) * 31;
  int64_t sum = 0;
  for (auto _ : state) {
    qor_calculate::IRCode* code = cache.FindReferenced(keys[i++ % kKeys], kKind);
    sum += *static_cast<int*>(code->payload());
    code->Release();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

struct PeerEntry {
  std::atomic<int32_t> references{1};
  int value;
};

struct PeerMap {
  std::mutex mutex;
  std::unordered_map<std::string, PeerEntry*> map;
};

PeerMap& Peer() {
  static PeerMap* peer = [] {
    auto* p = new PeerMap;
    for (int i = 0; i < kKeys; ++i) {
      auto* e = new PeerEntry;
      e->value = i;
      p->map.emplace(Keys()[i], e);
    }
    return p;
  }();
  return *peer;
}

void MutexMapLookups(benchmark::State& state) {
  PeerMap& peer = Peer();
  const std::vector<std::string>& keys = Keys();
  size_t i = static_cast<size_t>(state.thread_index()) * 31;
  int64_t sum = 0;
  for (auto _ : state) {
    PeerEntry* entry;
    {
      std::lock_guard<std::mutex> hold(peer.mutex);
      auto it = peer.map.find(keys[i++ % kKeys]);
      entry = it->second;
      entry->references.fetch_add(1, std::memory_order_relaxed);
    }
    sum += entry->value;
    entry->references.fetch_sub(1, std::memory_order_acq_rel);
  }
  benchmark::DoNotOptimize(sum);
  state.SetLabel("peer");
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(CacheLookups)->Name("code_cache_lookup/qor")->Threads(8)->UseRealTime();
BENCHMARK(MutexMapLookups)->Name("code_cache_lookup/mutex_map")->Threads(8)->UseRealTime();

}  // namespace
