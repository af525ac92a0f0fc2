// Response tables: single-row appends to a number-keyed table, and a
// key-range query on a million rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "feedhub/request/request_manager_internal.h"
#include "feedhub/resptable/response_table_internal.h"

namespace {

// The benchmarks here time two operations of feedhub::CResponseTable, each beside plain loops
// doing comparable work on the same data, so that the table's own cost can be read off. Rows
// builds the input tables; the append cases make theirs inside the timed loop, so building one-row
// tables is part of each append figure. The range cases instead share one table, one key vector
// and one set of parsed requests, each built on first use ahead of the timed loop and then only
// read. Their keys run from 0 without gaps, so a key is also its row number, which the copying
// case relies on.
constexpr const char* kSchema = "k:q;open:d;close:d;volume:q";

// Keys run from first to first + count - 1, while the other columns follow the row index and not
// the key: Rows(5, 1) gives key 5 with 10.0, 10.5 and 1000, as every one-row table does.
table_t* Rows(int64_t first, int count) {
  table_t* t = table_create(kSchema, count, "kline");
  table_col_setkv_value(t, 0, 1, 1);
  for (int i = 0; i < count; ++i) {
    table_set_int64(t, i, 0, first + i);
    table_set_double(t, i, 1, 10.0 + i);
    table_set_double(t, i, 2, 10.5 + i);
    table_set_int64(t, i, 3, 1000 + i);
  }
  return t;
}

// The pointer is stored, not the rows. Callers make no table_destory call on a table handed over
// here, unlike the plain loops, which destroy their own.
std::shared_ptr<DSResponse> Response(table_t* t) {
  auto r = std::make_shared<DSResponse>();
  r->data = t;
  return r;
}

// n updates of one new row each, after the key of the last.
void AppendQor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    feedhub::CResponseTable t;
    auto first = Response(Rows(0, 1));
    // The same response serves Init and Insert and supplies key 0, so the updates begin at key 1.
    // This seeding is timed too but not counted among the n items.
    t.Init(first);
    t.Insert(nullptr, first);
    for (int i = 1; i <= n; ++i) t.Update(Response(Rows(i, 1)));
    benchmark::DoNotOptimize(table_rows(t.kept()));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor: the same one-row tables, each row copied into a block of its own
// kept in a plain std::vector (growing by doubling), the keys in another.
void AppendBare(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    table_t* first = Rows(0, 1);
    const size_t width = static_cast<size_t>(table_width(first));
    std::vector<std::unique_ptr<uint8_t[]>> rows;
    rows.emplace_back(new uint8_t[width]);
    // One copy of width bytes from column 0 takes the whole row, all columns together. It has to
    // come before table_destory, as the source is the table's own buffer.
    std::memcpy(rows.back().get(), table_get_buff(first, 0, 0), width);
    table_destory(first);
    std::vector<int64_t> keys{0};
    for (int i = 1; i <= n; ++i) {
      table_t* row = Rows(i, 1);
      rows.emplace_back(new uint8_t[width]);
      std::memcpy(rows.back().get(), table_get_buff(row, 0, 0), width);
      keys.push_back(table_get_int64(row, 0, 0));
      table_destory(row);
    }
    benchmark::DoNotOptimize(keys.data());
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetLabel("floor");
}

// A plain table with an index array that grows to the exact size at every
// insertion: quadratic, a growth ours must not show (a complexity check).
void AppendExactGrowth(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // Packed, a record takes 12 bytes instead of the 16 that alignment of the key would give.
  struct Record {
    int64_t key;
    int32_t row;
  } __attribute__((packed));
  for (auto _ : state) {
    table_t* kept = Rows(0, 1);
    Record* records = static_cast<Record*>(std::malloc(sizeof(Record)));
    records[0] = {0, 0};
    int count = 1;
    for (int i = 1; i <= n; ++i) {
      table_t* row = Rows(i, 1);
      int r = table_append(kept);
      std::memcpy(table_get_buff(kept, r, 0), table_get_buff(row, 0, 0),
                  static_cast<size_t>(table_width(row)));
      // Each insertion copies all count earlier records, 12 * (1 + ... + n) bytes in total: about
      // 600 MB for n = 10000 and 60 GB for n = 100000, a hundredfold for ten times the rows.
      auto* bigger = static_cast<Record*>(std::malloc(sizeof(Record) * static_cast<size_t>(count + 1)));
      std::memcpy(bigger, records, sizeof(Record) * static_cast<size_t>(count));
      bigger[count] = {table_get_int64(row, 0, 0), r};
      std::free(records);
      records = bigger;
      ++count;
      table_destory(row);
    }
    benchmark::DoNotOptimize(records);
    std::free(records);
    table_destory(kept);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetLabel("complexity check");
}

constexpr int kMillion = 1000000;

// Built once on the first call and never deleted, so the reference stays valid for the rest of the
// process, whichever range benchmark runs first.
feedhub::CResponseTable& Million() {
  static feedhub::CResponseTable* t = [] {
    auto* table = new feedhub::CResponseTable;
    auto first = Response(Rows(0, kMillion));
    table->Init(first);
    table->Insert(nullptr, first);
    return table;
  }();
  return *t;
}

// Holds the same keys in the same order as Million(), so a position found here can be used
// directly as a row of that table.
const std::vector<int64_t>& MillionKeys() {
  static const std::vector<int64_t> keys = [] {
    std::vector<int64_t> k(kMillion);
    for (int i = 0; i < kMillion; ++i) k[static_cast<size_t>(i)] = i;
    return k;
  }();
  return keys;
}

// Where the ranges start: spread over the table.
int64_t RangeStart(size_t i) { return static_cast<int64_t>((i * 7919u) % (kMillion - 1000)); }

std::vector<feedhub::ParsedPtr> RangeRequests() {
  feedhub::CRequestManager manager;
  std::vector<feedhub::ParsedPtr> asked;
  for (size_t i = 0; i < 64; ++i) {
    int64_t from = RangeStart(i);
    // Both bounds are inclusive, hence 999: for i = 1 the text asks for k>=7919;k<=8918, which is
    // 1000 keys. The 64 starts go from 0 to 498897, so no range runs past the last key and each
    // matches in full.
    std::string text = "/q?where=k>=" + std::to_string(from) + ";k<=" + std::to_string(from + 999);
    asked.push_back(manager.MakeParsedRequst(std::make_shared<feedhub::Request>(text)));
  }
  return asked;
}

void RangeQor(benchmark::State& state) {
  feedhub::CResponseTable& t = Million();
  // Parsed once, before timing starts, so the loop measures the query and not the reading of its
  // text.
  static const std::vector<feedhub::ParsedPtr> asked = RangeRequests();
  feedhub::SelectWindow window;
  size_t i = 0;
  for (auto _ : state) {
    // A fresh answer for each query; its destruction at the end of the iteration is timed as well,
    // as table_destory is in the copying case.
    DSResponse answer;
    t.Query(&answer, &asked[i++ % asked.size()]->conditions(), &window);
    benchmark::DoNotOptimize(answer.data);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

// The two searches over the same keys, and the same result table copied row
// by row out of the same kept table.
void RangeLowerBoundCopy(benchmark::State& state) {
  // This is the shared table's own storage, so it is only read here and must not be destroyed.
  table_t* kept = Million().kept();
  const std::vector<int64_t>& keys = MillionKeys();
  const size_t width = static_cast<size_t>(table_width(kept));
  size_t i = 0;
  for (auto _ : state) {
    int64_t from = RangeStart(i++ % 64);
    auto lo = std::lower_bound(keys.begin(), keys.end(), from);
    // The search can begin at lo because the upper key is never below from. It yields one past the
    // last match: from = 7919 gives lo at 7919, hi at 8919 and a count of 1000.
    auto hi = std::upper_bound(lo, keys.end(), from + 999);
    int first = static_cast<int>(lo - keys.begin()), count = static_cast<int>(hi - lo);
    table_t* out = table_create(table_schema(kept), count, table_name(kept));
    for (int r = 0; r < count; ++r)
      std::memcpy(table_get_buff(out, r, 0), table_get_buff(kept, first + r, 0), width);
    benchmark::DoNotOptimize(out);
    table_destory(out);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  state.SetLabel("floor");
}

void RangeLowerBoundOnly(benchmark::State& state) {
  const std::vector<int64_t>& keys = MillionKeys();
  size_t i = 0;
  for (auto _ : state) {
    int64_t from = RangeStart(i++ % 64);
    auto lo = std::lower_bound(keys.begin(), keys.end(), from);
    auto hi = std::upper_bound(lo, keys.end(), from + 999);
    // Using the distance keeps the compiler from dropping both searches, whose results nothing
    // else needs.
    benchmark::DoNotOptimize(hi - lo);
  }
  // Counted as 1000 rows although none is copied, so the rate compares directly with the other two
  // range cases.
  state.SetItemsProcessed(state.iterations() * 1000);
  state.SetLabel("floor");
}

}  // namespace

// The two sizes are ten times apart, so linear growth shows as about ten times the time and a
// quadratic part as more.
BENCHMARK(AppendQor)->Name("appends/qor")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(AppendBare)
    ->Name("appends/floor_vector_of_rows")
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AppendExactGrowth)
    ->Name("appends/exact_growth")
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RangeQor)->Name("range_query/qor");
BENCHMARK(RangeLowerBoundCopy)->Name("range_query/lower_bound_copy");
BENCHMARK(RangeLowerBoundOnly)->Name("range_query/floor_lower_bound");
