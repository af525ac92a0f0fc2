// The formula engine's start and stop steps of the calculation centre.
#include "formula/runtime/data_center.h"
#include "formula/runtime/merge_req_group.h"
#include "script/calc/calculate_center.h"
#include "script/calc/module_log.h"
#include "script/indicators/indicator_manager.h"

namespace qor_formula_v2 {

namespace {

bool StartFormulaEngine() {
  qor_formula::MergeReqGroup::GetInstance()->Init();
  // Without the host's root proxy id the data center answers reads without
  // data; the centre starts all the same.
  if (!qor_formula::DataCenter::GetInstance()->Init())
    QOR_SCRIPT_LOG(kError, "公式引擎：数据中心初始化失败（未设置数据代理）");
  IndicatorManager::GetInstance()->Load();
  return true;
}

void StopFormulaEngine() { qor_formula::DataCenter::GetInstance()->UnInit(); }

const bool g_registered = qor_calculate::RegisterCenterStep(qor_calculate::kStepFormula, "formula",
                                                            &StartFormulaEngine, &StopFormulaEngine);

}  // namespace

}  // namespace qor_formula_v2
