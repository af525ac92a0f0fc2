/*
 * Runs the shared ETF line computations behind the per-bar unit interface. A constructor names the
 * unit, loads its user output and calls Init, which prepares the request texts. OnData later
 * compares an answer's tag with those texts, passes each security's records to OnRecords and ends
 * with one Compute for the whole answer. The records and the history series live in the unit's
 * state base, and historyReady tells Compute whether that series can be reused.
 */
#include "plugin_view/calc_units/etf_units_internal.h"

#include <new>

#include "platform/text/dbcs.h"
#include "plugin_view/chart/table_reader.h"

namespace qor_chart {

namespace {

bool UnitKind(int32_t kind) { return kind >= 301 && kind <= 303; }

template <class Unit>
ICalculateUnit* Make() {
  // Null covers only failed allocation of the object itself; an exception from the constructor
  // still reaches the caller.
  return new (std::nothrow) Unit;
}

}  // namespace

EtfFrame FrameOf(const UnitContext& context) {
  return EtfFrame{context.period, context.series, context.objectInfo, context.preOpenMinutes,
                  &context.dayStarts};
}

// The user output is loaded before Init parses it. A virtual call in a constructor does not reach
// derived classes, so an override of Init further down would not run from here.
CEtfPRUnitCalc::CEtfPRUnitCalc(const std::string& name) {
  output.calcName = name;
  LoadUserOutput(name);
  Init();
}

// Nothing here clears the held records, so the next line computation can rebuild the history from
// them.
void CEtfPRUnitCalc::Init() {
  historyReady = 0;
  kind = 303;
  ParseOutputs();
  BuildRequests();
}

std::string CEtfPRUnitCalc::GetName() const { return qor_platform::GbkToUpper(output.calcName); }

bool CEtfPRUnitCalc::AcceptsRequest(const PendingRequest& request) { return UnitKind(request.kind); }

void CEtfPRUnitCalc::OnData(const UnitContext& context, const PendingRequest& request, table_t* table) {
  const std::string& label = request.tag;
  if (!todayRequests.count(label) && !historyRequests.count(label)) return;
  // The emptiness test comes first because begin() of an empty container must not be dereferenced.
  // A tag matching a later history text passes the check above but is read as today's.
  const bool history = !historyRequests.empty() && label == historyRequests.begin()->first;
  static const char* const kColumns[] = {"obj", "data"};
  TableReader reader(table);
  // When the columns are missing the records stay as they are, and Compute still runs on them.
  if (reader.BindColumns(kColumns, 2)) {
    for (int row = 0, rows = reader.GetRows(); row < rows; ++row) {
      const std::string code = reader.GetString(0, row);
      table_t* records = table_get_table(table, row, reader.GetColumn(1));
      if (!records || code.empty()) continue;
      OnRecords(code, records, request.answers == 0, history);
    }
  }
  Compute(context);
}

void CEtfPRUnitCalc::OnRecords(const std::string&, table_t* records, bool firstAnswer, bool history) {
  // Today's answers return false here, so the finished history series is reused while only today's
  // part is rebuilt.
  if (ReadEtfAnswer(*this, records, firstAnswer, history)) historyReady = 0;
}

template <FlowKind Kind>
void EtfFlowBarUnit<Kind>::Compute(const UnitContext& context) {
  ComputeFlowLine(*this, Kind, FrameOf(context), result);
}

template <FlowKind Kind>
void EtfFlowBarUnit<Kind>::ComputeHistory(const UnitContext& context) {
  ComputeFlowHistory(*this, Kind, FrameOf(context));
}

ICalculateUnit* CETFPurchaseCalcUnit::Create() { return Make<CETFPurchaseCalcUnit>(); }
ICalculateUnit* CETFPurchaseAvgCalcUnit::Create() { return Make<CETFPurchaseAvgCalcUnit>(); }
ICalculateUnit* CETFRedeemCalcUnit::Create() { return Make<CETFRedeemCalcUnit>(); }
ICalculateUnit* CETFRedeemAvgCalcUnit::Create() { return Make<CETFRedeemAvgCalcUnit>(); }
ICalculateUnit* CETFPRSumUnit::Create() { return Make<CETFPRSumUnit>(); }

ETFIOPV::ETFIOPV() {
  output.calcName = "ETFIOPV";
  LoadUserOutput(output.calcName);
  Init();
}

ICalculateUnit* ETFIOPV::Create() { return Make<ETFIOPV>(); }

void ETFIOPV::Init() {
  historyReady = 0;
  kind = 303;
  ParseOutputs();
  BuildRequests();
}

std::string ETFIOPV::GetName() const { return qor_platform::GbkToUpper(output.calcName); }

bool ETFIOPV::AcceptsRequest(const PendingRequest& request) { return UnitKind(request.kind); }

void ETFIOPV::Compute(const UnitContext& context) { ComputeIopvLine(*this, FrameOf(context), result); }

// The result is left unread, so historyReady stays as it is. ComputeIopvHistory does not set it
// while there are no history records, so the first answer that brings some still enters the line;
// once it is 1, the series stays until Init.
void ETFIOPV::OnRecords(const std::string&, table_t* records, bool firstAnswer, bool history) {
  ReadEtfAnswer(*this, records, firstAnswer, history);
}

// Works whatever historyReady says, whereas Compute gets there only while the flag is 0.
void ETFIOPV::ComputeHistory(const UnitContext& context) { ComputeIopvHistory(*this, FrameOf(context)); }

namespace {

// The classes at load under their unit names. Their constructors read the
// configuration, which is not there yet while the module loads, so the
// names are given here rather than asked of a temporary instance.
[[maybe_unused]] const int kRegistered[] = {
    RegisterUnitClass("ETFPURCHASE", &CETFPurchaseCalcUnit::Create),
    RegisterUnitClass("ETFPURCHASEAVG", &CETFPurchaseAvgCalcUnit::Create),
    RegisterUnitClass("ETFREDEEM", &CETFRedeemCalcUnit::Create),
    RegisterUnitClass("ETFREDEEMAVG", &CETFRedeemAvgCalcUnit::Create),
    RegisterUnitClass("ETFSUM", &CETFPRSumUnit::Create),
    RegisterUnitClass("ETFIOPV", &ETFIOPV::Create),
};

}  // namespace

}  // namespace qor_chart
