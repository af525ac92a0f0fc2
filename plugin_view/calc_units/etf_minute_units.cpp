/*
 * Connects the shared ETF line computations to the per-minute unit interface. An answer reaches
 * OnData, which checks its data id and lets ReadRows hand each security's record table to
 * ReadEtfAnswer; that changes the today or history records in the unit's state base. Compute then
 * builds the line from this state into result. historyReady links the two steps: it has to be
 * cleared between reading and computing, or the line keeps the old history series.
 */
#include "plugin_view/calc_units/etf_minute_units_internal.h"

#include <new>

#include "platform/text/dbcs.h"
#include "plugin_view/chart/table_reader.h"

namespace qor_chart {

namespace {

bool MinuteKind(int32_t kind) { return kind == kMinuteTodayRequest || kind == kMinuteHistoryRequest; }

// Every security's records of a nested answer, read into state.
template <class State>
bool ReadRows(State& state, const PendingRequest& request, table_t* table) {
  // The positions in this list are the indexes used below: 0 for the security code, 1 for the
  // nested record table.
  static const char* const kColumns[] = {"obj", "data"};
  TableReader reader(table);
  bool replaced = false;
  if (!reader.BindColumns(kColumns, 2)) return false;
  for (int row = 0, rows = reader.GetRows(); row < rows; ++row) {
    table_t* records = table_get_table(table, row, reader.GetColumn(1));
    if (!records || reader.GetString(0, row).empty()) continue;
    // The compound assignment calls ReadEtfAnswer for every row, even once replaced is true. All
    // rows share one state, so in a first today answer, and in a history answer, each row read
    // replaces the records of the row before.
    replaced |=
        ReadEtfAnswer(state, records, request.answers == 0, request.kind == kMinuteHistoryRequest);
  }
  return replaced;
}

template <class Unit>
ICalcUnit* Make() {
  // Gives null instead of throwing when memory runs out; the caller owns the object.
  return new (std::nothrow) Unit;
}

template <class Unit>
int Register() {
  // This instance ends with the call; Create makes the units used later.
  Unit unit;
  return RegisterCalcUnit(&unit, &Unit::Create);
}

}  // namespace

// The values follow the field order of EtfFrame. The frame points into env, so it must not outlive
// it.
EtfFrame FrameOf(const CalcUnitEnvironment& env) {
  return EtfFrame{env.period, env.series, env.objectInfo, env.preOpenMinutes, &env.dayStarts};
}

ICalcUnit* CETFPRModuleCalc::Create() { return Make<CETFPRModuleCalc>(); }

bool CETFPRModuleCalc::AcceptsRequest(const PendingRequest& request) { return MinuteKind(request.kind); }

void CETFPRModuleCalc::Describe(MinuteUnitEntry& out) { out.name = qor_platform::GbkToUpper(name_); }

void CETFPRModuleCalc::OnData(const CalcUnitEnvironment& env, const PendingRequest& request,
                              table_t* table) {
  if (request.did != kDidEtfFlow) return;
  if (ReadRows(static_cast<EtfFlowState&>(*this), request, table)) historyReady = 0;
  Compute(env);
}

// The template bodies are visible in this source file only, so a unit of a new kind has to be
// instantiated here to link.
template <FlowKind Kind>
void EtfFlowMinuteUnit<Kind>::Compute(const CalcUnitEnvironment& env) {
  ComputeFlowLine(*this, Kind, FrameOf(env), result);
}

template <FlowKind Kind>
void EtfFlowMinuteUnit<Kind>::ComputeHistory(const CalcUnitEnvironment& env) {
  ComputeFlowHistory(*this, Kind, FrameOf(env));
}

ICalcUnit* CETFPurchaseCalcDemo::Create() { return Make<CETFPurchaseCalcDemo>(); }
ICalcUnit* CETFPurchaseCalcAvgDemo::Create() { return Make<CETFPurchaseCalcAvgDemo>(); }
ICalcUnit* CETFRedeemCalcDemo::Create() { return Make<CETFRedeemCalcDemo>(); }
ICalcUnit* CETFRedeemCalcAvgDemo::Create() { return Make<CETFRedeemCalcAvgDemo>(); }
ICalcUnit* CETFPRSumDemo::Create() { return Make<CETFPRSumDemo>(); }

ICalcUnit* IOPV::Create() { return Make<IOPV>(); }

bool IOPV::AcceptsRequest(const PendingRequest& request) { return MinuteKind(request.kind); }

void IOPV::Describe(MinuteUnitEntry& out) { out.name = "IOPV"; }

void IOPV::OnData(const CalcUnitEnvironment& env, const PendingRequest& request, table_t* table) {
  if (request.did != kDidIopv) return;
  ReadRows(static_cast<EtfIopvState&>(*this), request, table);
  // The request kind decides, not the result of ReadRows, which is true only when held history
  // records were replaced. Clearing must precede Compute, which reads the flag.
  if (request.kind == kMinuteHistoryRequest) historyReady = 0;
  Compute(env);
}

void IOPV::Compute(const CalcUnitEnvironment& env) { ComputeIopvLine(*this, FrameOf(env), result); }

void IOPV::ComputeHistory(const CalcUnitEnvironment& env) { ComputeIopvHistory(*this, FrameOf(env)); }

namespace {

// The named per-minute units at load; the results are not read.
[[maybe_unused]] const int kRegistered[] = {
    Register<CETFPurchaseCalcDemo>(), Register<CETFPurchaseCalcAvgDemo>(),
    Register<CETFRedeemCalcDemo>(),   Register<CETFRedeemCalcAvgDemo>(),
    Register<CETFPRSumDemo>(),        Register<IOPV>(),
};

}  // namespace

}  // namespace qor_chart
