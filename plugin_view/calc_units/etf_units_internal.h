// The per-bar ETF units of the time-trend chart: the purchase and
// redemption volumes (ETFPURCHASE, ETFREDEEM), their average sizes
// (ETFPURCHASEAVG, ETFREDEEMAVG) and the day's net purchase (ETFSUM) from
// the 100130 records, and the IOPV (ETFIOPV) from the 100102 records. The
// common data manager creates them by name from the unit registry (each
// class registers at load), sends their today requests (kind 303), hands
// them every answer they accept (kinds 301 to 303) and copies their result
// line, laid out as etf_lines_internal.h says.
//
// An answer is read when its request's tag is one of the unit's request
// texts; it is history when the tag is the unit's first history text.
// The flow units recompute their history when a history answer replaced
// held records; ETFIOPV keeps its history line until Init.
#pragma once

#include <string>

#include "plugin_view/calc_units/calculate_unit.h"
#include "plugin_view/calc_units/etf_lines_internal.h"

namespace qor_chart {

// The frame of the shared computations.
EtfFrame FrameOf(const UnitContext& context);

class CEtfPRUnitCalc : public IDidCalculateUnit, public EtfFlowState {
 public:
  // historyReady 0, kind 303, the output description and request texts of
  // the unit's user output.
  void Init() override;
  std::string GetName() const override;
  // Kinds 301, 302 and 303.
  bool AcceptsRequest(const PendingRequest& request) override;
  void OnData(const UnitContext& context, const PendingRequest& request, table_t* table) override;
  void Compute(const UnitContext&) override {}
  void OnRecords(const std::string& code, table_t* records, bool firstAnswer, bool history) override;

 protected:
  // Stores the name, loads its user output, then Init.
  explicit CEtfPRUnitCalc(const std::string& name);
};

template <FlowKind Kind>
class EtfFlowBarUnit : public CEtfPRUnitCalc {
 public:
  void Compute(const UnitContext& context) override;
  virtual void ComputeHistory(const UnitContext& context);

 protected:
  using CEtfPRUnitCalc::CEtfPRUnitCalc;
};

class CETFPurchaseCalcUnit : public EtfFlowBarUnit<FlowKind::kPurchase> {
 public:
  CETFPurchaseCalcUnit() : EtfFlowBarUnit("ETFPURCHASE") {}
  static ICalculateUnit* Create();
};
class CETFPurchaseAvgCalcUnit : public EtfFlowBarUnit<FlowKind::kPurchaseAvg> {
 public:
  CETFPurchaseAvgCalcUnit() : EtfFlowBarUnit("ETFPURCHASEAVG") {}
  static ICalculateUnit* Create();
};
class CETFRedeemCalcUnit : public EtfFlowBarUnit<FlowKind::kRedeem> {
 public:
  CETFRedeemCalcUnit() : EtfFlowBarUnit("ETFREDEEM") {}
  static ICalculateUnit* Create();
};
class CETFRedeemAvgCalcUnit : public EtfFlowBarUnit<FlowKind::kRedeemAvg> {
 public:
  CETFRedeemAvgCalcUnit() : EtfFlowBarUnit("ETFREDEEMAVG") {}
  static ICalculateUnit* Create();
};
class CETFPRSumUnit : public EtfFlowBarUnit<FlowKind::kNetSum> {
 public:
  CETFPRSumUnit() : EtfFlowBarUnit("ETFSUM") {}
  static ICalculateUnit* Create();
};

// Reads its answers through the base's OnData (OnRecords per security,
// then Compute).
class ETFIOPV : public IDidCalculateUnit, public EtfIopvState {
 public:
  ETFIOPV();
  static ICalculateUnit* Create();
  void Init() override;
  std::string GetName() const override;
  bool AcceptsRequest(const PendingRequest& request) override;
  void Compute(const UnitContext& context) override;
  void OnRecords(const std::string& code, table_t* records, bool firstAnswer, bool history) override;
  virtual void ComputeHistory(const UnitContext& context);
};

}  // namespace qor_chart
