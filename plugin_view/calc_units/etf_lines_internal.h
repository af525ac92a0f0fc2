// The computations behind both families of ETF units (the per-bar units on
// ICalculateUnit, the per-minute units on ICalcUnit): the records a unit
// holds, how an answer's records enter them, and the one line a unit shows
// on the time-trend chart — today's grid after the history day blocks, the
// line's offset minus the history points.
//
// Flow lines (DID100130): per minute the purchase or redemption volume
// (increments of the cumulative amount / 100, never below 0), the average
// size (that volume over the minute's count increments, unsigned; 0 without
// a count), or the day's running net purchase. IOPV (DID100102): the last
// price of each minute, empty minutes carrying the value before them.
//
// History is computed once per history answer (historyReady) and kept in
// historySeries; each line computation rebuilds today's grid in one pass
// over today's records. The earliest history day present is left out (its
// first minute has nothing before it), and at most kMaxHistoryDays later
// days are kept, the latest ones. Everything runs on the unit's thread;
// the frame's pointers are borrowed for one call.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "base/table/table.h"
#include "plugin_view/calc_units/did_records_internal.h"
#include "plugin_view/chart_data/chart_records.h"
#include "plugin_view/chart_data/series.h"

namespace qor_chart {

// History day blocks a unit builds at most (each costs a day's minutes).
constexpr size_t kMaxHistoryDays = 40;

// What a line computation reads of the chart.
struct EtfFrame {
  int32_t period = 0;                                // lines only in the time trend, 0
  const QorIndiceData* series = nullptr;             // the main security's series, or null
  const ObjectInfo* objectInfo = nullptr;            // its sessions; null: none
  int32_t preOpenMinutes = 0;                        // minutes shown before the first session
  const std::vector<DayStart>* dayStarts = nullptr;  // the chart's days, or null
};

enum class FlowKind { kPurchase, kPurchaseAvg, kRedeem, kRedeemAvg, kNetSum };

template <class Record>
struct EtfRecordState {
  std::vector<Record> todayRecords;
  std::vector<Record> historyRecords;
  QorSeries historySeries;
  int historyReady = 0;  // 1 while historySeries matches historyRecords
  // The minute of each history day's first in-session record, and the
  // number of that day's block in historySeries.
  std::map<int32_t, int32_t> historyDays;
};
using EtfFlowState = EtfRecordState<DID100130>;
using EtfIopvState = EtfRecordState<DID100102>;

// One security's records of an answer. A first today answer replaces
// today's records, later ones append; a history answer replaces the
// history records, rows from the market day of today's first record on
// dropped. A table without the columns changes nothing. Returns whether a
// history answer emptied held history records (the flow units then
// recompute their history).
bool ReadEtfAnswer(EtfFlowState& state, table_t* records, bool first, bool history);
bool ReadEtfAnswer(EtfIopvState& state, table_t* records, bool first, bool history);

void ComputeFlowHistory(EtfFlowState& state, FlowKind kind, const EtfFrame& frame);
void ComputeIopvHistory(EtfIopvState& state, const EtfFrame& frame);

// The line into result (one line, its offset): nothing outside the time
// trend; the history recomputed first when not ready.
void ComputeFlowLine(EtfFlowState& state, FlowKind kind, const EtfFrame& frame, QorIndiceData& result);
void ComputeIopvLine(EtfIopvState& state, const EtfFrame& frame, QorIndiceData& result);

}  // namespace qor_chart
