/*
 * Turns data notices into formula calculations, one pass at a time. The first Run does the whole
 * setup through run_; later ones calculate or stop according to what Notify has left in two
 * atomics. Data threads and pool threads meet only there, so neither waits for the other.
 */
#include "script/formula_engine/formula_calc_unit_internal.h"

#include "script/calc/calculate_center.h"
#include "script/calc/module_log.h"

namespace qor_formula_v2 {

FormulaCalcUnit::FormulaCalcUnit(qor_formula::Environment* env, IQorObject* receiver)
    : run_(env, receiver) {}

// run_ goes first: its data group forgets this observer before the rest goes.
FormulaCalcUnit::~FormulaCalcUnit() = default;

void FormulaCalcUnit::Reset() {
  error_ = 0;
  changed_ = false;
}

void FormulaCalcUnit::Notify(int position) {
  if (position < 0) {
    error_ = position;
  } else {
    changed_ = true;
  }
  qor_calculate::CalculateCenter::GetInstance()->Wake(id());
}

qor_calculate::Task::Result FormulaCalcUnit::Run() {
  qor_script::IClient* const c = client();
  // Set before the steps run, so setup is tried once even when a step fails.
  if (!started_) {
    started_ = true;
    run_.Attach(id());
    if (!run_.Compile(c, id()) || !run_.RegisterTimes(this, c, id()) ||
        !run_.Register(this, c, id(), cancel_flag()))
      return kFailed;
    return kWaiting;  // the batch's Notify asks for the first pass
  }
  const int error = error_.load();
  if (error < 0) {
    c->Output(id(), FormulaRun::kRequestFailedText, -1, -1);
    QOR_SCRIPT_LOG(kError, "公式引擎：任务%u的数据请求失败(%d)", id(), error);
    return kFailed;
  }
  // Cleared before calculating: a notice that arrives during Calculate sets it again and gets its
  // own pass, while several earlier notices share one.
  if (!changed_.exchange(false)) return kWaiting;
  if (!run_.Calculate(c, id(), cancel_flag())) return kFailed;
  ++passes_;
  c->RunEnd(id(), true);
  return kWaiting;
}

}  // namespace qor_formula_v2
