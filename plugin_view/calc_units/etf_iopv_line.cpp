// The IOPV line: the last price of each minute.
#include <algorithm>

#include "plugin_view/calc_units/etf_history_days_internal.h"
#include "plugin_view/calc_units/etf_lines_internal.h"
#include "plugin_view/calc_units/minute_grid_internal.h"

namespace qor_chart {

// Splits the held records into day blocks of equal size, one point per session minute, so slot s
// of block d lies at d * block + s. Minutes without a price stay 0 here; ComputeIopvLine fills
// them in its own copy.
void ComputeIopvHistory(EtfIopvState& state, const EtfFrame& frame) {
  state.historySeries.clear();
  state.historyDays.clear();
  const std::vector<DID100102>& records = state.historyRecords;
  // Leaves historyReady as it was, so a unit that is not ready tries again at the next line
  // computation.
  if (records.empty()) return;
  const ObjectInfo& info = SessionsOrNone(frame.objectInfo);
  const TradeDates dates(info);
  const size_t block = static_cast<size_t>(HistoryBlockPoints(info));
  const HistoryDaySelection days = SelectHistoryDays(records, dates);

  QorSeries& line = state.historySeries;
  int64_t lastDay = 0;
  bool inDay = false;
  size_t first = 0;  // the current day block's first point
  for (const DID100102& r : records) {
    const int64_t day = MarketDayStart(r.UpdateTime, dates);
    if (!days.Keeps(day)) continue;
    const int32_t minute = MinuteOf(r.UpdateTime);
    const int slot = HistoryMinuteSlot(MarketSecondsOfDay(minute, dates), frame.preOpenMinutes, info);
    if (slot < 0 || static_cast<size_t>(slot) >= block) continue;
    const float price = static_cast<float>(r.Price);
    if (!inDay || day != lastDay) {
      auto found = state.historyDays.find(minute);
      if (found == state.historyDays.end()) {
        // Both numbers are taken before anything is added: the line's size is the block's first
        // point, the map's size its number, 0 for the first day.
        first = line.size();
        state.historyDays.emplace(minute, static_cast<int32_t>(state.historyDays.size()));
        AppendHistoryBlock(line, day, info);
        // The day opens at its first price.
        for (size_t i = 0; i < static_cast<size_t>(slot); ++i) line[first + i].values[0] = price;
      } else {
        first = static_cast<size_t>(found->second) * block;
      }
    }
    // A later record of the same minute overwrites the earlier one. With a session from 09:30, a
    // day first seen at 09:33 has slot 2: slots 0 and 1 got its price above, slot 2 gets it here.
    line[first + static_cast<size_t>(slot)].values[0] = price;
    inDay = true;
    lastDay = day;
  }
  state.historyReady = 1;
}

void ComputeIopvLine(EtfIopvState& state, const EtfFrame& frame, QorIndiceData& result) {
  if (frame.period != kPeriodTrend) return;
  if (!state.historyReady) ComputeIopvHistory(state, frame);
  result.SetLineCount(1);
  QorSeries& line = result.lines[0];
  const QorSeries& history = state.historySeries;
  line.reserve(history.size());
  for (size_t i = 0; i < history.size(); ++i) {
    QorFloatData p = history[i];
    // A gap takes the point already filled before it, so one price carries through a run of empty
    // minutes.
    if (p.values[0] == 0) {
      if (i > 0)
        p.values[0] = line.back().values[0];
      else if (history.size() > 1)
        p.values[0] = history[1].values[0];
    }
    line.push_back(p);
  }
  // Puts today's first point at 0: two history days of 240 points give -480.
  result.offsets[0] = -static_cast<int32_t>(history.size());
  const std::vector<DID100102>& today = state.todayRecords;
  if (today.empty()) return;

  const ObjectInfo& info = SessionsOrNone(frame.objectInfo);
  const TradeDates dates(info);
  QorSeries points;
  AppendTodayGrid(points, MarketDayStart(MinuteOf(today.front().UpdateTime), dates), info);
  int highest = -1;
  for (const DID100102& r : today) {
    const int slot =
        TodayMinuteIndex(MarketSecondsOfDay(MinuteOf(r.UpdateTime), dates), frame.preOpenMinutes, info);
    if (slot < 0 || static_cast<size_t>(slot) >= points.size()) continue;
    points[static_cast<size_t>(slot)].values[0] = static_cast<float>(r.Price);
    highest = std::max(highest, slot);
  }
  // Minutes before the first priced slot show the first record's price. With 1.50 in slot 2 from
  // the first record and 1.60 in slot 4, the line gets 1.50 four times, then 1.60, and stops there
  // because highest is 4.
  float shown = static_cast<float>(today.front().Price);
  for (int i = 0; i <= highest; ++i) {
    QorFloatData p = points[static_cast<size_t>(i)];
    if (p.values[0] > 0)
      shown = p.values[0];
    else
      p.values[0] = shown;
    line.push_back(p);
  }
}

}  // namespace qor_chart
