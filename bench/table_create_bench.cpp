// table_create and table_destory per second from one and from eight threads,
// against allocating and freeing the same blocks with malloc.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "bench/table_bench_data.h"

namespace {

void CreateQor(benchmark::State& state) {
  for (auto _ : state) {
    table_t* t = table_create(qor_bench::kKlineSchema, 1, "kline");
    benchmark::DoNotOptimize(t);
    table_destory(t);
  }
  state.SetItemsProcessed(state.iterations());
}

// A handle, a body and a zeroed row: the allocations a table needs at least.
void CreateMalloc(benchmark::State& state) {
  for (auto _ : state) {
    void* body = std::calloc(1, 160);
    void* row = std::calloc(1, 64);
    benchmark::DoNotOptimize(body);
    benchmark::DoNotOptimize(row);
    std::free(row);
    std::free(body);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("floor");
}

}  // namespace

BENCHMARK(CreateQor)->Name("create/qor")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(CreateMalloc)->Name("create/malloc")->Threads(1)->Threads(8)->UseRealTime();
