// CalculateCenter::GetIndiEnvironment: a run environment configured from the
// chart's description of one indicator run and the indicator store.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "formula/runtime/environment.h"
#include "script/calc/calculate_center.h"
#include "script/calc/module_log.h"
#include "script/indicators/indicator_manager.h"

namespace qor_calculate {

namespace {

using qor_formula_v2::IndicatorDef;
using qor_formula_v2::IndicatorManager;

struct ParamNumbers {
  double value, min, max, step;
};

// Slots 0 to 3 of a parameter block: doubles of type 0, 64-bit integers of
// type 2, DBL_MAX for any other type and for slots the block lacks.
ParamNumbers ReadBlock(const MemBlock* block) {
  double slots[4] = {DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX};
  const int count = block->count == -1 ? 1 : std::min(std::max(block->count, 0), 4);
  for (int i = 0; i < count; ++i) {
    if (block->type == 0) {
      slots[i] = block->data[i];
    } else if (block->type == 2) {
      int64_t v = 0;
      std::memcpy(&v, &block->data[i], sizeof v);
      slots[i] = static_cast<double>(v);
    }
  }
  return ParamNumbers{slots[0], slots[1], slots[2], slots[3]};
}

bool Usable(const ParamNumbers& n) {
  for (double v : {n.value, n.min, n.max, n.step})
    if (!(std::fabs(v) <= FLT_MAX)) return false;
  return true;
}

bool SetParam(qor_formula::Environment* env, const std::string& name, const ParamNumbers& n) {
  return Usable(n) && env->SetParam(name, static_cast<float>(n.value), static_cast<float>(n.min),
                                    static_cast<float>(n.max), static_cast<float>(n.step));
}

// The parameters: names from the definition in its order (the caller's own
// names without one), values from the caller's blocks, the definition's
// defaults for values missing or refused.
void SetParams(qor_formula::Environment* env, const EnvironmentInfo& info, const IndicatorDef* def) {
  const size_t count = def ? def->params.size() : info.params.size();
  for (size_t i = 0; i < count; ++i) {
    const std::string& name = def ? def->params[i].name : info.params[i].name;
    const bool given = i < info.params.size() && info.params[i].values;
    if (given && SetParam(env, name, ReadBlock(info.params[i].values))) continue;
    if (def) {
      const qor_formula_v2::IndicatorParam& p = def->params[i];
      if (SetParam(env, name, ParamNumbers{p.value, p.min, p.max, p.step})) continue;
    }
    QOR_SCRIPT_LOG(kError, "公式引擎：指标[%s]的参数[%s]无效", info.name.c_str(), name.c_str());
  }
}

}  // namespace

qor_formula::Environment* CalculateCenter::GetIndiEnvironment(const EnvironmentInfo& info) {
  switch (info.indiType) {
    case 2:
    case 3:
    case 4:
    case 7: break;
    default:
      QOR_SCRIPT_LOG(kMessage, "公式引擎：指标[%s]的类型%d被过滤", info.name.c_str(), info.indiType);
      return nullptr;
  }
  std::shared_ptr<const IndicatorDef> def = IndicatorManager::GetInstance()->Find(info.name);
  std::string script;
  RUN_TYPE run_type = kRunTypeFormula;
  switch (info.runType) {
    case 0: script = info.scriptText; break;
    case 1:
      if (!IndicatorManager::ReadLuaFile(info.scriptText, script)) return nullptr;
      run_type = kRunTypeLua;
      break;
    case 2:
      if (!def) {
        QOR_SCRIPT_LOG(kError, "公式引擎：指标库中没有指标[%s]", info.name.c_str());
        return nullptr;
      }
      if (!def->lua_file.empty()) {
        if (!IndicatorManager::ReadLuaFile(def->lua_file, script)) return nullptr;
        run_type = kRunTypeLua;
      } else {
        script = def->formula;
      }
      break;
    default:
      QOR_SCRIPT_LOG(kError, "公式引擎：指标[%s]的运行类型%d无效", info.name.c_str(), info.runType);
      return nullptr;
  }
  if (script.empty()) {
    QOR_SCRIPT_LOG(kError, "公式引擎：指标[%s]没有脚本", info.name.c_str());
    return nullptr;
  }

  qor_formula::Environment* env = qor_formula::Environment::NewInstace();
  env->AddObserver(0, info.observer);
  env->SetMarket(info.market);
  env->SetPeriod(static_cast<DataPeriod>(info.period));
  env->SetSplit(info.split);
  env->SetCycle(info.cycleStart, info.cycleEnd);
  env->SetObjects(info.objects);
  env->SetIndiType(static_cast<qor_formula::INDI_TYPE>(info.indiType));
  env->SetName(info.name);
  env->SetScriptText(script);
  env->SetCurIndiname(info.curIndiName.empty() ? info.name : info.curIndiName);
  env->SetDataAmount(info.dataStart, info.dataCount);
  env->SetRuntimes(info.runTimes);
  env->SetRunType(run_type);
  // Non-zero: the bars of group 4001 are requested; 0 keeps them waiting
  // for the chart's own.
  env->settings->deferred_time_table = info.extraFlag != 0;
  if (info.sync) env->SetSyncFlag(true);
  SetParams(env, info, def.get());
  return env;
}

}  // namespace qor_calculate
