// CalculateCenter::RunFormulaAsync_v2: a formula run as a centre task.
#include <memory>

#include "formula/runtime/environment.h"
#include "script/calc/calculate_center.h"
#include "script/calc/module_log.h"
#include "script/formula_engine/formula_calc_unit_internal.h"
#include "script/formula_engine/formula_task_internal.h"

namespace qor_calculate {

// Uses up the caller's reference on env: a failed claim releases it here, otherwise the task takes
// it over. A null env or a failed claim gives 0.
unsigned CalculateCenter::RunFormulaAsync_v2(qor_formula::Environment* env, qor_script::IClient* client,
                                             IQorObject* receiver) {
  if (!env) return 0;
  if (!qor_formula_v2::FormulaRun::Claim(env)) {
    QOR_SCRIPT_LOG(kError, "公式引擎：指标[%s]的环境已在运行", env->GetName().c_str());
    env->Release();
    return 0;
  }
  std::unique_ptr<Task> task;
  // The one-off task holds its pool thread while it waits for data, up to 60000 ms, and posts its
  // results once.
  if (env->IsSyncRun()) {
    task = std::make_unique<qor_formula_v2::FormulaTask>(env, receiver);
  } else {
    task = std::make_unique<qor_formula_v2::FormulaCalcUnit>(env, receiver);
  }
  // Refused, the task goes with its environment.
  return RunAsync(std::move(task), client);
}

}  // namespace qor_calculate
