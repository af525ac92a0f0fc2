// The chart data manager's series parsers against a plain loop that reads
// the same columns of the same tables with table_get_* into vectors
// ("plain_read"), allocating as it goes as the parser does. Items are rows.
//
// KlineFirst/<impl>: the first answer of 10,000 day bars (time, open, close,
// high, low, volume, amount), the series rebuilt in every iteration.
// KlinePushes/<impl>: a one-bar first answer, then 1,000 pushes of one new
// bar each.
// MinHistory/<impl>: nine days of 241 minute records (the opening point and
// 240 minute ends), which the parser rebuilds on the 240-point minute grid
// and prepends to today's series.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/table/table.h"
#include "plugin_view/chart_data/dataman.h"

namespace {

using qor_chart::QorDataman;

constexpr int kBars = 10000;
constexpr int kPushes = 1000;
constexpr int kDays = 9;
constexpr int32_t kDay = 1710432000;         // 2024-03-15 00:00 in the market (UTC+8)
constexpr int32_t kFirstBarDay = 946656000;  // 2000-01-01 00:00 in the market

const char kBarSchema[] = "time:i;open:f;close:f;high:f;low:f;volume:f;amount:f";

void FillBar(table_t* t, int row, int32_t time, int i) {
  const float c = 10.0f + static_cast<float>(i % 97) * 0.01f;
  table_set_int(t, row, 0, time);
  table_set_float(t, row, 1, c - 0.05f);
  table_set_float(t, row, 2, c);
  table_set_float(t, row, 3, c + 0.1f);
  table_set_float(t, row, 4, c - 0.1f);
  table_set_float(t, row, 5, 1000.0f + static_cast<float>(i));
  table_set_float(t, row, 6, 10000.0f + static_cast<float>(i));
}

table_t* BarTable(int rows, int first) {
  table_t* t = table_create(kBarSchema, rows, "");
  for (int r = 0; r < rows; ++r) FillBar(t, r, kFirstBarDay + (first + r) * 86400, first + r);
  return t;
}

struct Columns {
  std::vector<int32_t> time;
  std::vector<float> v[6];
  void Clear() {
    time.clear();
    for (auto& c : v) c.clear();
  }
};

// The floor: the same columns by index into vectors.
void PlainRead(table_t* t, int columns, Columns& out) {
  const int rows = table_rows(t);
  for (int r = 0; r < rows; ++r) {
    out.time.push_back(table_get_int(t, r, 0));
    for (int c = 1; c < columns; ++c) out.v[c - 1].push_back(table_get_float(t, r, c));
  }
}

class Manager : public QorDataman {
 public:
  Manager() : QorDataman(false) { dataSource.period = qor_chart::kPeriodDay; }
};

void KlineFirstQor(benchmark::State& state) {
  table_t* t = BarTable(kBars, 0);
  Manager m;
  for (auto _ : state) {
    m.ParseKline("SH600000", t, true);
    benchmark::DoNotOptimize(m.dataSource.objectSeries["SH600000"].lines[0].data());
  }
  state.SetItemsProcessed(state.iterations() * kBars);
  table_destory(t);
}

void KlineFirstPlain(benchmark::State& state) {
  table_t* t = BarTable(kBars, 0);
  for (auto _ : state) {
    Columns c;
    PlainRead(t, 7, c);
    benchmark::DoNotOptimize(c.time.data());
  }
  state.SetItemsProcessed(state.iterations() * kBars);
  table_destory(t);
  state.SetLabel("floor: the same columns read into vectors");
}

std::vector<table_t*> Pushes() {
  std::vector<table_t*> out;
  for (int i = 0; i < kPushes; ++i) out.push_back(BarTable(1, 1 + i));
  return out;
}

void KlinePushesQor(benchmark::State& state) {
  table_t* first = BarTable(1, 0);
  const std::vector<table_t*> pushes = Pushes();
  Manager m;
  for (auto _ : state) {
    m.ParseKline("SH600000", first, true);
    for (table_t* p : pushes) m.ParseKline("SH600000", p, false);
    benchmark::DoNotOptimize(m.dataSource.objectSeries["SH600000"].lines[0].data());
  }
  state.SetItemsProcessed(state.iterations() * (kPushes + 1));
  for (table_t* p : pushes) table_destory(p);
  table_destory(first);
}

void KlinePushesPlain(benchmark::State& state) {
  table_t* first = BarTable(1, 0);
  const std::vector<table_t*> pushes = Pushes();
  for (auto _ : state) {
    Columns c;
    PlainRead(first, 7, c);
    for (table_t* p : pushes) PlainRead(p, 7, c);
    benchmark::DoNotOptimize(c.time.data());
  }
  state.SetItemsProcessed(state.iterations() * (kPushes + 1));
  for (table_t* p : pushes) table_destory(p);
  table_destory(first);
  state.SetLabel("floor: the same columns read into vectors");
}

// Nine days before kDay: the opening point 09:30, then 09:31 to 11:30 and
// 13:01 to 15:00.
table_t* HistoryTable() {
  const int rows = kDays * 241;
  table_t* t = table_create("time:i;close:f;volume:f;amount:f", rows, "");
  int r = 0;
  for (int d = kDays; d >= 1; --d) {
    const int32_t day = kDay - d * 86400;
    std::vector<int32_t> times{day + 34200};
    for (int m = 1; m <= 120; ++m) times.push_back(day + 34200 + 60 * m);
    for (int m = 1; m <= 120; ++m) times.push_back(day + 46800 + 60 * m);
    for (int32_t time : times) {
      table_set_int(t, r, 0, time);
      table_set_float(t, r, 1, 10.0f + static_cast<float>(r % 50) * 0.01f);
      table_set_float(t, r, 2, 100.0f);
      table_set_float(t, r, 3, 1000.0f);
      ++r;
    }
  }
  return t;
}

void MinHistoryQor(benchmark::State& state) {
  table_t* t = HistoryTable();
  Manager m;
  m.dataSource.period = qor_chart::kPeriodTrend;
  for (auto _ : state) {
    qor_chart::QorIndiceData& s = m.dataSource.objectSeries["SH600000"];
    s.SetLineCount(7);
    s.historyCount = 0;
    m.ParseMinHistory("SH600000", t);
    benchmark::DoNotOptimize(s.lines[0].data());
  }
  if (m.dataSource.objectSeries["SH600000"].historyCount != kDays * 240) state.SkipWithError("no grid rebuild");
  state.SetItemsProcessed(state.iterations() * kDays * 241);
  table_destory(t);
}

void MinHistoryPlain(benchmark::State& state) {
  table_t* t = HistoryTable();
  for (auto _ : state) {
    Columns c;
    PlainRead(t, 4, c);
    benchmark::DoNotOptimize(c.time.data());
  }
  state.SetItemsProcessed(state.iterations() * kDays * 241);
  table_destory(t);
  state.SetLabel("floor: the same columns read into vectors");
}

}  // namespace

BENCHMARK(KlineFirstQor)->Name("KlineFirst/qor");
BENCHMARK(KlineFirstPlain)->Name("KlineFirst/plain_read");
BENCHMARK(KlinePushesQor)->Name("KlinePushes/qor");
BENCHMARK(KlinePushesPlain)->Name("KlinePushes/plain_read");
BENCHMARK(MinHistoryQor)->Name("MinHistory/qor");
BENCHMARK(MinHistoryPlain)->Name("MinHistory/plain_read");
