// The field cache: a one-bar append into a cached field of 1k, 10k and 100k
// bars, the store held under the write side of the cache lock (its hold
// time is reported as hold_ns), against the floor: a memcpy of the field's
// values.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "formula/runtime/cache_lock_internal.h"
#include "formula/runtime/field_cache_internal.h"
#include "formula/runtime/mem_block.h"

namespace {

using qor_formula::FieldBufferPtr;
using qor_formula::ObjectFields;

constexpr int32_t kFirstTime = 1000000000;

// Builds n one-minute bars with a single value buffer, matching the one field name "close" passed
// to SetData. Both ends are inclusive: three bars from 1000000000 end at 1000000120. n must be at
// least 1, or endTime would fall before startTime.
ObjectFields Closes(int32_t first, int n) {
  ObjectFields object;
  auto buffer = std::make_shared<qor_formula::_FieldBuffer>();
  buffer->single = std::make_shared<qor_formula::_FieldData>();
  buffer->single->startTime = first;
  buffer->single->endTime = first + 60 * (n - 1);
  buffer->single->values = qor_formula::NewMemBlock(n, 0);
  for (int i = 0; i < n; ++i) {
    object.times.push_back(first + 60 * i);
    buffer->single->values->data[i] = 10 + i % 100;
  }
  object.buffers.push_back(buffer);
  return object;
}

void Fill(qor_formula::FieldCache& cache, int n) {
  cache = qor_formula::FieldCache();
  ObjectFields bars = Closes(kFirstTime, n);
  int32_t pos = -1;
  qor_formula::Cache::SetData(pos, cache, 4001, kPeriod1Min, "600000", {"close"}, bars, -1);
}

void AppendQor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  qor_formula::FieldCache cache;
  qor_formula::CacheLock lock;
  Fill(cache, n);
  // The last stored bar is at kFirstTime + 60 * (n - 1), so this is the next minute: 1000060000
  // for 1,000 bars.
  int32_t next = kFirstTime + 60 * n;
  int appended = 0;
  double held_ns = 0;
  for (auto _ : state) {
    // After 64 appends the cache is rebuilt off the clock, so the field stays between n and n + 64
    // bars and the result still belongs to size n.
    if (appended == 64) {
      state.PauseTiming();
      Fill(cache, n);
      next = kFirstTime + 60 * n;
      appended = 0;
      state.ResumeTiming();
    }
    // The bar is built before the lock is taken, so its allocations count in the iteration time
    // but not in hold_ns.
    ObjectFields bar = Closes(next, 1);
    next += 60;
    ++appended;
    int32_t pos = -1;
    lock.LockWrite();
    // Both clock readings lie inside the lock, so the hold time covers SetData without the cost of
    // locking and unlocking.
    const auto begin = std::chrono::steady_clock::now();
    qor_formula::Cache::SetData(pos, cache, 4001, kPeriod1Min, "600000", {"close"}, bar, kFirstTime);
    const auto end = std::chrono::steady_clock::now();
    lock.UnlockWrite();
    held_ns += std::chrono::duration<double, std::nano>(end - begin).count();
    benchmark::DoNotOptimize(pos);
  }
  state.counters["hold_ns"] = benchmark::Counter(held_ns / static_cast<double>(state.iterations()));
}

void AppendMemcpy(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> from(n, 1.5), to(n + 1);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), sizeof(double) * from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel("floor");
}

}  // namespace

BENCHMARK(AppendQor)->Name("append/qor")->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(AppendMemcpy)->Name("append/memcpy")->Arg(1000)->Arg(10000)->Arg(100000);
