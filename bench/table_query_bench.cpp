// table_sort and table_group against std::stable_sort over the same keys. The
// exchange sort is the quadratic order the sort keeps: a check that ours has
// its complexity no longer, not a competitor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "bench/table_bench_data.h"

namespace {

using namespace qor_bench;

// Closing prices (column 4) as 64-bit words: many equal values.
void SortQor(benchmark::State& state) {
  table_t* t = MakeKline(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The sort returns a new table that the caller owns. Destroying it is part of the timed work,
    // as freeing the vectors is in SortStd.
    table_t* order = table_sort(t, 2, 4);
    benchmark::DoNotOptimize(order);
    table_destory(order);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  table_destory(t);
}

void SortStd(benchmark::State& state) {
  table_t* t = MakeKline(static_cast<int>(state.range(0)));
  int n = table_rows(t);
  for (auto _ : state) {
    // Keys are read from the table inside the loop, because table_sort also starts from the table.
    // Closing prices lie between 100000 and 102048, at most 2,049 distinct values, so 5,000 rows
    // are sure to contain ties.
    std::vector<int64_t> keys(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) keys[static_cast<size_t>(r)] = table_get_int64(t, r, 4);
    std::vector<int> rows(static_cast<size_t>(n));
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
      return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)];
    });
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetLabel("peer");
  table_destory(t);
}

// The quadratic order the sort keeps: every pair compared for the ranks, then
// positions exchanged by rank.
void SortExchange(benchmark::State& state) {
  table_t* t = MakeKline(static_cast<int>(state.range(0)));
  int n = table_rows(t);
  for (auto _ : state) {
    std::vector<int64_t> keys(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) keys[static_cast<size_t>(r)] = table_get_int64(t, r, 4);
    std::vector<std::pair<int, int>> list(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      int rank = 0;
      // The rank is the number of strictly smaller keys, so equal keys share one: 30, 10, 30 give
      // 2, 0, 2. At 5,000 rows this makes 25 million comparisons, at 20,000 rows 400 million.
      for (int j = 0; j < n; ++j) rank += keys[static_cast<size_t>(j)] < keys[static_cast<size_t>(i)];
      list[static_cast<size_t>(i)] = {i, rank};
    }
    for (size_t i = 0; i < list.size(); ++i) {
      for (size_t k = i + 1; k < list.size(); ++k) {
        // Equal ranks are not exchanged with each other, yet ties can still change order: ranks 1,
        // 1, 0 swap the first and last entries and leave rows 2, 1, 0, where a stable sort gives
        // 2, 0, 1.
        if (list[k].second < list[i].second) std::swap(list[k], list[i]);
      }
    }
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetLabel("complexity check");
  table_destory(t);
}

// A table of 50 codes with prices and volumes, grouped by code.
table_t* MakeCodes(int rows) {
  table_t* t = table_create("code:s;px:d;vol:q;n:i", rows, "");
  for (int r = 0; r < rows; ++r) {
    // 7919 leaves 19 modulo 50, which shares no factor with 50, so any 50 consecutive rows hold
    // all 50 codes, scattered: 600000, 600019, 600038, 600007. The product is an int and fits up
    // to row 271,181.
    table_set_str(t, r, 0, std::to_string(600000 + (r * 7919) % 50).c_str(), 1);
    table_set_double(t, r, 1, 10.0 + r % 13);
    table_set_int64(t, r, 2, r);
    table_set_int(t, r, 3, r % 5);
  }
  return t;
}

void GroupQor(benchmark::State& state) {
  table_t* t = MakeCodes(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    table_t* g = table_group(t, "code");
    benchmark::DoNotOptimize(g);
    table_destory(g);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  table_destory(t);
}

void GroupStd(benchmark::State& state) {
  table_t* t = MakeCodes(static_cast<int>(state.range(0)));
  int n = table_rows(t);
  for (auto _ : state) {
    std::vector<std::string> keys(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) keys[static_cast<size_t>(r)] = table_get_str(t, r, 0);
    std::vector<int> rows(static_cast<size_t>(n));
    std::iota(rows.begin(), rows.end(), 0);
    // Sorting row numbers by code brings the rows of a code together, 100 per code at 5,000 rows.
    // The codes are all six digits, so text order is also numeric order. No group table is built
    // from the result.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
      return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)];
    });
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetLabel("peer");
  table_destory(t);
}

}  // namespace

BENCHMARK(SortQor)->Name("sort/qor")->Arg(5000)->Arg(20000);
BENCHMARK(SortStd)->Name("sort/stable_sort")->Arg(5000)->Arg(20000);
// Reported in milliseconds because the work grows with the square of the rows: four times the rows
// take about sixteen times as long.
BENCHMARK(SortExchange)
    ->Name("sort/exchange_check")
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(GroupQor)->Name("group/qor")->Arg(5000)->Arg(20000);
BENCHMARK(GroupStd)->Name("group/stable_sort")->Arg(5000)->Arg(20000);
