/*
 * Carries one synchronous formula run through on a pool thread, blocking it between registration
 * and calculation until Notify, on a data thread, reports through error_ and event_.
 */
#include "script/formula_engine/formula_task_internal.h"

#include "script/calc/module_log.h"

namespace qor_formula_v2 {

FormulaTask::FormulaTask(qor_formula::Environment* env, IQorObject* receiver) : run_(env, receiver) {}

FormulaTask::~FormulaTask() = default;

// The event is manual reset and stays set, so without this a second run would not wait.
void FormulaTask::Reset() {
  error_ = 0;
  event_.Reset();
}

void FormulaTask::Notify(int position) {
  if (position < 0) {
    // Stored before the event is set, so Run finds it on waking.
    error_ = position;
  } else {
    run_.env()->SetUpdatePos(position);
  }
  event_.Set();
}

qor_calculate::Task::Result FormulaTask::Run() {
  qor_script::IClient* const c = client();
  run_.Attach(id());
  if (!run_.Compile(c, id()) || !run_.RegisterTimes(this, c, id()) ||
      !run_.Register(this, c, id(), cancel_flag()))
    return kFailed;
  cancel_flag().Attach(this);
  const win::DWORD waited = event_.Wait(kDataWaitMs);
  cancel_flag().Detach(this);
  // Checked first because a cancel sets the same event, so a finished wait alone does not mean
  // data came.
  if (IsCancelled()) return kFailed;
  if (waited != win::WAIT_OBJECT_0) {
    QOR_SCRIPT_LOG(kError, "公式引擎：任务%u等待数据超时", id());
    c->Output(id(), "公式引擎：等待数据超时", -1, -1);
    return kFailed;
  }
  if (error_.load() < 0) {
    c->Output(id(), FormulaRun::kRequestFailedText, -1, -1);
    QOR_SCRIPT_LOG(kError, "公式引擎：任务%u的数据请求失败(%d)", id(), error_.load());
    return kFailed;
  }
  if (!run_.Calculate(c, id(), cancel_flag())) return kFailed;
  run_.Keep();
  return kSucceeded;
}

}  // namespace qor_formula_v2
