// The ETF purchase, redemption and IOPV lines on the per-minute unit
// interface: the same lines as the per-bar ETF units, fed by a host. A unit
// reads only answers of its data id (the PendingRequest's did: 100130 for
// the flow units, 100102 for IOPV) and takes an answer of kind 302 as
// history, any other as today's. Registered at load under their names in
// capitals: ETFSGL, ETFSGJL, ETFSHL, ETFSHJL, ETFSSSUM, IOPV (the base
// CETFPRModuleCalc describes itself with an empty name and computes
// nothing).
#pragma once

#include <string>

#include "plugin_view/calc_units/calc_unit_internal.h"
#include "plugin_view/calc_units/etf_lines_internal.h"

namespace qor_chart {

constexpr int32_t kMinuteTodayRequest = 301;
constexpr int32_t kMinuteHistoryRequest = 302;

// Marks the units fed by data-id records.
class IDidCalcUnit : public ICalcUnit {};

class CETFPRModuleCalc : public IDidCalcUnit, public EtfFlowState {
 public:
  CETFPRModuleCalc() = default;
  static ICalcUnit* Create();

  // Kinds 301 and 302.
  bool AcceptsRequest(const PendingRequest& request) override;
  void Describe(MinuteUnitEntry& out) override;
  void OnData(const CalcUnitEnvironment& env, const PendingRequest& request, table_t* table) override;
  void Compute(const CalcUnitEnvironment&) override {}
  virtual void ComputeHistory(const CalcUnitEnvironment&) {}

 protected:
  explicit CETFPRModuleCalc(std::string name) : name_(std::move(name)) {}

 private:
  std::string name_;
};

// One flow line under a stored name.
template <FlowKind Kind>
class EtfFlowMinuteUnit : public CETFPRModuleCalc {
 public:
  void Compute(const CalcUnitEnvironment& env) override;
  void ComputeHistory(const CalcUnitEnvironment& env) override;

 protected:
  using CETFPRModuleCalc::CETFPRModuleCalc;
};

class CETFPurchaseCalcDemo : public EtfFlowMinuteUnit<FlowKind::kPurchase> {
 public:
  CETFPurchaseCalcDemo() : EtfFlowMinuteUnit("ETFSGL") {}
  static ICalcUnit* Create();
};
class CETFPurchaseCalcAvgDemo : public EtfFlowMinuteUnit<FlowKind::kPurchaseAvg> {
 public:
  CETFPurchaseCalcAvgDemo() : EtfFlowMinuteUnit("ETFSGJL") {}
  static ICalcUnit* Create();
};
class CETFRedeemCalcDemo : public EtfFlowMinuteUnit<FlowKind::kRedeem> {
 public:
  CETFRedeemCalcDemo() : EtfFlowMinuteUnit("etfshl") {}
  static ICalcUnit* Create();
};
class CETFRedeemCalcAvgDemo : public EtfFlowMinuteUnit<FlowKind::kRedeemAvg> {
 public:
  CETFRedeemCalcAvgDemo() : EtfFlowMinuteUnit("etfshjl") {}
  static ICalcUnit* Create();
};
class CETFPRSumDemo : public EtfFlowMinuteUnit<FlowKind::kNetSum> {
 public:
  CETFPRSumDemo() : EtfFlowMinuteUnit("etfsssum") {}
  static ICalcUnit* Create();
};

class IOPV : public IDidCalcUnit, public EtfIopvState {
 public:
  static ICalcUnit* Create();
  bool AcceptsRequest(const PendingRequest& request) override;
  void Describe(MinuteUnitEntry& out) override;
  // Every history answer makes the next Compute recompute the history.
  void OnData(const CalcUnitEnvironment& env, const PendingRequest& request, table_t* table) override;
  void Compute(const CalcUnitEnvironment& env) override;
  void ComputeHistory(const CalcUnitEnvironment& env);
};

// The frame of the shared computations.
EtfFrame FrameOf(const CalcUnitEnvironment& env);

}  // namespace qor_chart
