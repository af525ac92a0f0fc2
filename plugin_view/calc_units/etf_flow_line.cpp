// The purchase, redemption, average and net-purchase lines.
#include <algorithm>

#include "plugin_view/calc_units/etf_history_days_internal.h"
#include "plugin_view/calc_units/etf_lines_internal.h"
#include "plugin_view/calc_units/minute_grid_internal.h"

namespace qor_chart {

namespace {

// One record's increments of the two amounts and the two counts.
struct Step {
  double buy = 0, sell = 0;
  // The counts are 64-bit so that the difference of two 32-bit totals cannot overflow.
  int64_t buyCount = 0, sellCount = 0;
};

Step Difference(const DID100130& r, const DID100130* before) {
  // Records hold running totals of the day: 1200 followed by 1500 is a step of 300. Without an
  // earlier record the whole total is the step.
  Step s{r.EtfBuyAmount, r.EtfSellAmount, r.EtfBuyNumber, r.EtfSellNumber};
  if (before) {
    s.buy -= before->EtfBuyAmount;
    s.sell -= before->EtfSellAmount;
    s.buyCount -= before->EtfBuyNumber;
    s.sellCount -= before->EtfSellNumber;
  }
  return s;
}

bool Buys(FlowKind kind) { return kind == FlowKind::kPurchase || kind == FlowKind::kPurchaseAvg; }
bool Averages(FlowKind kind) { return kind == FlowKind::kPurchaseAvg || kind == FlowKind::kRedeemAvg; }

// value + c / 100 on the point's float, floored at 0 or not.
void Add(float& value, double c, bool floor) {
  // From 3, a step of -500 gives -2, or 0 with the floor.
  value = static_cast<float>(value + c / 100);
  if (floor && value < 0) value = 0;
}

float Ratio(float value, uint32_t count) { return count ? value / static_cast<float>(count) : 0.0f; }

// The grid of one or two amounts with the counts of the kind's side.
struct Grid {
  std::vector<float> buy, sell;
  std::vector<uint32_t> count;
  void Resize(size_t n) {
    buy.resize(n, 0.0f);
    sell.resize(n, 0.0f);
    count.resize(n, 0);
  }
  // Only the sides the kind shows: both for the net sum.
  void Apply(size_t at, const Step& s, FlowKind kind, bool floor) {
    if (kind == FlowKind::kNetSum || Buys(kind)) Add(buy[at], s.buy, floor);
    if (kind == FlowKind::kNetSum || !Buys(kind)) Add(sell[at], s.sell, floor);
    // The net sum takes the sell count here, but its counts are not read, as Averages is false for
    // it. A negative step wraps in the cast and still subtracts: 5 and -2 make 3.
    count[at] += static_cast<uint32_t>(Buys(kind) ? s.buyCount : s.sellCount);
  }
  float Value(size_t at, FlowKind kind) const {
    const float v = Buys(kind) ? buy[at] : sell[at];
    return Averages(kind) ? Ratio(v, count[at]) : v;
  }
};

}  // namespace

void ComputeFlowHistory(EtfFlowState& state, FlowKind kind, const EtfFrame& frame) {
  state.historySeries.clear();
  state.historyDays.clear();
  const std::vector<DID100130>& records = state.historyRecords;
  // Leaving here does not set historyReady, so ComputeFlowLine tries again on its next call.
  if (records.empty()) return;
  const ObjectInfo& info = SessionsOrNone(frame.objectInfo);
  const TradeDates dates(info);
  const int block = HistoryBlockPoints(info);
  const HistoryDaySelection days = SelectHistoryDays(records, dates);

  Grid grid;
  const DID100130* previous = nullptr;
  const DID100130* baseline = nullptr;  // the day's last record outside the sessions
  int64_t baselineDay = 0, lastDay = 0;
  bool inDay = false;
  int32_t current = 0;
  for (const DID100130& r : records) {
    const int64_t day = MarketDayStart(r.UpdateTime, dates);
    if (!days.Keeps(day)) continue;
    const int32_t minute = MinuteOf(r.UpdateTime);
    const int slot = HistoryMinuteSlot(MarketSecondsOfDay(minute, dates), frame.preOpenMinutes, info);
    if (slot < 0 || slot >= block) {
      // A record outside the sessions adds nothing to the grid, but the next step is measured from
      // it. After totals of 1000 in session, 1100 in the break and 1150 in session again, the last
      // step is 50 and the 100 is not shown.
      baseline = &r;
      baselineDay = day;
      previous = &r;
      continue;
    }
    Step step;
    if (!inDay || day != lastDay) {
      auto found = state.historyDays.find(minute);
      if (found == state.historyDays.end()) {
        current = static_cast<int32_t>(state.historyDays.size());
        state.historyDays.emplace(minute, current);
        AppendHistoryBlock(state.historySeries, day, info);
        grid.Resize(state.historySeries.size());
      } else {
        current = found->second;
      }
      // A day's first session record must not be measured from the day before, as the totals start
      // over. If the same day had a record outside the sessions, say at 800, a first total of 1000
      // counts 200; otherwise all 1000 goes into that minute.
      step = Difference(r, baseline && baselineDay == day ? baseline : nullptr);
    } else {
      step = Difference(r, previous);
    }
    // Blocks lie one behind the other: with 240 points a block, slot 10 of block 2 is point 490.
    grid.Apply(static_cast<size_t>(current) * static_cast<size_t>(block) + static_cast<size_t>(slot),
               step, kind, true);
    inDay = true;
    lastDay = day;
    previous = &r;
  }
  state.historyReady = 1;

  QorSeries& line = state.historySeries;
  float net = 0;
  for (size_t d = 0; d < line.size(); ++d) {
    if (kind != FlowKind::kNetSum) {
      line[d].values[0] = grid.Value(d, kind);
      continue;
    }
    // The running net restarts with each day's block.
    if (d % static_cast<size_t>(block) == 0) net = 0;
    net += grid.buy[d] - grid.sell[d];
    line[d].values[0] = net;
  }
}

void ComputeFlowLine(EtfFlowState& state, FlowKind kind, const EtfFrame& frame, QorIndiceData& result) {
  if (frame.period != kPeriodTrend) return;
  // Once computed, the history is just copied, so new history records show up after historyReady
  // is cleared.
  if (!state.historyReady) ComputeFlowHistory(state, kind, frame);
  result.SetLineCount(1);
  QorSeries& line = result.lines[0];
  line.reserve(state.historySeries.size() +
               static_cast<size_t>(TodayGridPoints(SessionsOrNone(frame.objectInfo))));
  line.assign(state.historySeries.begin(), state.historySeries.end());
  // With 480 history points the offset is -480, which puts today's first point at 0.
  result.offsets[0] = -static_cast<int32_t>(state.historySeries.size());
  const std::vector<DID100130>& today = state.todayRecords;
  if (today.empty()) return;

  const ObjectInfo& info = SessionsOrNone(frame.objectInfo);
  const TradeDates dates(info);
  const int64_t day = MarketDayStart(MinuteOf(today.front().UpdateTime), dates);
  const bool net = kind == FlowKind::kNetSum;
  // Records come several a minute: each minute's slot is found once.
  int32_t lastMinute = 0;
  int last = -1;  // today's slot of the last record
  auto slotOf = [&](int32_t t, bool again) {
    const int32_t minute = MinuteOf(t);
    // `again` is false for the first record, because lastMinute holds no real minute yet.
    if (!again || minute != lastMinute)
      last = TodayMinuteIndex(MarketSecondsOfDay(minute, dates), frame.preOpenMinutes, info);
    lastMinute = minute;
    return last;
  };

  if (!net) {
    // The values add up in the line's own points.
    const size_t first = line.size();
    AppendTodayGrid(line, day, info);
    const size_t points = line.size() - first;
    // Counts are kept for the averages alone; left empty, they turn off both the counting and the
    // final division.
    std::vector<uint32_t> counts(Averages(kind) ? points : 0, 0);
    const bool buys = Buys(kind);
    for (size_t i = 0; i < today.size(); ++i) {
      const int slot = slotOf(today[i].UpdateTime, i > 0);
      if (slot < 0 || static_cast<size_t>(slot) >= points) continue;
      // The step is measured from the record directly before, even one outside the grid, whose own
      // increment is left out.
      const Step step = Difference(today[i], i ? &today[i - 1] : nullptr);
      Add(line[first + static_cast<size_t>(slot)].values[0], buys ? step.buy : step.sell, true);
      if (!counts.empty())
        counts[static_cast<size_t>(slot)] += static_cast<uint32_t>(buys ? step.buyCount : step.sellCount);
    }
    for (size_t i = 0; i < counts.size(); ++i) {
      float& v = line[first + i].values[0];
      v = Ratio(v, counts[i]);
    }
    return;
  }

  QorSeries points;
  AppendTodayGrid(points, day, info);
  Grid grid;
  grid.Resize(points.size());
  for (size_t i = 0; i < today.size(); ++i) {
    const int slot = slotOf(today[i].UpdateTime, i > 0);
    if (slot < 0 || static_cast<size_t>(slot) >= points.size()) continue;
    // Unlike in the history, the amounts are not floored, so a minute's sum may fall below 0.
    grid.Apply(static_cast<size_t>(slot), Difference(today[i], i ? &today[i - 1] : nullptr), kind, false);
  }
  float sum = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    sum += grid.buy[i] - grid.sell[i];
    points[i].values[0] = sum;
  }
  // Slots past the grid (pre-open minutes counted) show the whole grid.
  const int g = points.empty() ? -1 : std::min(last, static_cast<int>(points.size()) - 1);
  for (int i = 0; i <= g; ++i) line.push_back(points[static_cast<size_t>(i)]);
  // The net purchase stands still to the end of what the chart shows today.
  if (!frame.dayStarts || frame.dayStarts->empty() || !frame.series) return;
  // With 500 points in the main series and today starting at 480, 20 are shown; if g is 14, slots
  // 15 to 19 repeat the value of slot 14. A grid of fewer than 20 points gets no such extension.
  const int64_t shown =
      static_cast<int64_t>(frame.series->GetLine(0).size()) - frame.dayStarts->back().index;
  if (static_cast<int64_t>(g) + 1 >= shown || static_cast<int64_t>(points.size()) < shown) return;
  // With g at -1 the back of the line would be a history point, so 0 is held instead.
  const float held = g >= 0 && !line.empty() ? line.back().values[0] : 0.0f;
  for (int64_t i = g + 1; i < shown; ++i) {
    // Copying the grid point keeps the slot's own time; just the value is replaced.
    QorFloatData p = points[static_cast<size_t>(i)];
    p.values[0] = held;
    line.push_back(p);
  }
}

}  // namespace qor_chart
