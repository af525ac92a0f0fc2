// One Compute of the per-bar purchase unit (ETFPURCHASE) after an answer of
// 4,800 today records (20 a minute over the day's 240 minutes) with eight
// earlier days already computed, against a plain loop ("plain_grid") that
// adds the same increments / 100, floored at 0, into a fresh 241-point
// minute grid behind a copy of the same 1,920 history points. Both make a
// new line each time, as the unit does. Items are today's records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "base/table/table.h"
#include "base/time/qor_time.h"
#include "plugin_view/calc_units/etf_units_internal.h"

namespace {

using namespace qor_chart;

constexpr int32_t kDay = 1710432000;  // 2024-03-15 00:00 in the market (UTC+8)
constexpr int kPerMinute = 20;
constexpr int kToday = 240 * kPerMinute;
constexpr int kHistoryDays = 9;  // the earliest is left out: eight blocks

// The end of trading minute j of a day.
int32_t MinuteEnd(int32_t day, int j) {
  return day + (j < 120 ? 34200 + 60 * (j + 1) : 46800 + 60 * (j - 119));
}

// Records of one day, cumulative: record i in minute i / perMinute.
std::vector<DID100130> Day(int32_t day, int perMinute) {
  std::vector<DID100130> out;
  double amount = 0;
  for (int i = 0; i < 240 * perMinute; ++i) {
    amount += 100.0 * (i % 7);
    DID100130 r;
    r.UpdateTime = MinuteEnd(day, i / perMinute) - 60 + (i % perMinute) * 60 / perMinute;
    r.EtfBuyAmount = amount;
    r.EtfBuyNumber = i;
    out.push_back(r);
  }
  return out;
}

table_t* Table(const std::vector<DID100130>& rows) {
  table_t* t = table_create(
      "UpdateTime:T;EtfBuyNumber:I;EtfSellNumber:I;EtfBuyMoney:p;EtfSellMoney:p;"
      "EtfBuyAmount:v;EtfSellAmount:v",
      static_cast<int>(rows.size()), "");
  for (size_t r = 0; r < rows.size(); ++r) {
    const int row = static_cast<int>(r);
    table_set_uint64(t, row, 0, qor_time_t(rows[r].UpdateTime).To64());
    table_set_uint(t, row, 1, static_cast<unsigned>(rows[r].EtfBuyNumber));
    // Volumes as the server sends them: whole numbers, precision 0.
    table_set_vfloat(t, row, 5, static_cast<int64_t>(rows[r].EtfBuyAmount) << 1);
  }
  return t;
}

table_t* Answer(table_t* records) {
  table_t* t = table_create("obj:32c;data:t", 1, "");
  table_set_buff(t, 0, 0, "510050.SH", 9, 0);
  table_set_table(t, 0, 1, records, 1);
  return t;
}

struct Fixture {
  ObjectInfo info;
  UnitContext context;
  CETFPurchaseCalcUnit unit;
  std::vector<DID100130> today = Day(kDay, kPerMinute);
  Fixture() {
    context.objectInfo = &info;
    unit.todayRequests = {{"t", "t"}};
    unit.historyRequests = {{"h", "h"}};
    std::vector<DID100130> history;
    for (int d = kHistoryDays; d >= 1; --d) {
      const std::vector<DID100130> day = Day(kDay - d * 86400, 1);
      history.insert(history.end(), day.begin(), day.end());
    }
    Feed("h", history);
    Feed("t", today);
  }
  void Feed(const char* tag, const std::vector<DID100130>& rows) {
    table_t* records = Table(rows);
    table_t* answer = Answer(records);
    PendingRequest r;
    r.kind = 303;
    r.tag = tag;
    unit.OnData(context, r, answer);
    table_destory(answer);
    table_destory(records);
  }
};

void ComputeQor(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.unit.Compute(f.context);
    benchmark::DoNotOptimize(f.unit.result.lines[0].data());
  }
  if (f.unit.result.lines[0].size() != 8u * 240 + 241) state.SkipWithError("unexpected line");
  state.SetItemsProcessed(state.iterations() * kToday);
}

void ComputePlain(benchmark::State& state) {
  Fixture f;
  const QorSeries history = f.unit.historySeries;
  const std::vector<DID100130>& today = f.today;
  for (auto _ : state) {
    QorSeries line(history);
    const size_t first = line.size();
    for (int k = 0; k <= 240; ++k)
      line.emplace_back(k == 0 ? kDay + 34200 : MinuteEnd(kDay, k - 1), 0.0f);
    for (size_t i = 0; i < today.size(); ++i) {
      const int32_t of_day = (today[i].UpdateTime - kDay) / 60 * 60;
      const int k = of_day <= 41400 ? (of_day - 34200) / 60 : 120 + (of_day - 46800) / 60;
      if (k < 0 || k > 240) continue;
      const double c = today[i].EtfBuyAmount - (i ? today[i - 1].EtfBuyAmount : 0);
      float& v = line[first + static_cast<size_t>(k)].values[0];
      v = std::max(0.0f, static_cast<float>(v + c / 100));
    }
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(state.iterations() * kToday);
  state.SetLabel("floor: the same increments added into a minute grid");
}

}  // namespace

BENCHMARK(ComputeQor)->Name("PurchaseCompute/qor");
BENCHMARK(ComputePlain)->Name("PurchaseCompute/plain_grid");
