// How an answer's records enter an ETF unit's state.
#include "plugin_view/calc_units/etf_lines_internal.h"
#include "plugin_view/calc_units/minute_grid_internal.h"

namespace qor_chart {

namespace {

// Midnight of t's calendar day in the market's zone: history rows from
// today's on belong to today.
int64_t MarketMidnight(int32_t t) {
  const int64_t shifted = static_cast<int64_t>(t) + kMarketZoneSeconds;
  return shifted / 86400 * 86400 - kMarketZoneSeconds;
}

template <class Record>
bool ReadInto(EtfRecordState<Record>& state, table_t* records, bool first, bool history) {
  std::vector<Record> rows;
  if (!ReadDidRows(records, rows)) return false;
  if (!history) {
    if (first) state.todayRecords.clear();
    state.todayRecords.insert(state.todayRecords.end(), rows.begin(), rows.end());
    return false;
  }
  const bool replaced = !state.historyRecords.empty();
  state.historyRecords.clear();
  const bool cut = !state.todayRecords.empty();
  const int64_t today = cut ? MarketMidnight(state.todayRecords.front().UpdateTime) : 0;
  for (const Record& r : rows) {
    if (cut && r.UpdateTime >= today) break;
    state.historyRecords.push_back(r);
  }
  return replaced;
}

}  // namespace

bool ReadEtfAnswer(EtfFlowState& state, table_t* records, bool first, bool history) {
  return ReadInto(state, records, first, history);
}

bool ReadEtfAnswer(EtfIopvState& state, table_t* records, bool first, bool history) {
  return ReadInto(state, records, first, history);
}

}  // namespace qor_chart
