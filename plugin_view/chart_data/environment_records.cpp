/*
 * Builds and tears down the description of an indicator run; its parameters hold raw value blocks,
 * which belong to them once push_back succeeds and must be deleted before the vector is cleared.
 */
#include "plugin_view/chart_data/environment_records.h"

#include <cfloat>
#include <new>

#include "formula/runtime/mem_block.h"

namespace qor_chart {

void InitEnvironmentInfo(qor_calculate::EnvironmentInfo& info) {
  info = qor_calculate::EnvironmentInfo();
}

bool AddEnvironmentParam(int index, qor_calculate::EnvironmentInfo& info, const ParamSpec& spec) {
  if (spec.max < spec.min || spec.value < spec.min || spec.max < spec.value || spec.step <= 0)
    return false;
  const int count = static_cast<int>(info.params.size());
  if (index < 0 || index > count) return false;
  // A rename has passed the bounds check too: a spec with step 0 is refused although only its name
  // would be used.
  if (index < count) {
    info.params[static_cast<size_t>(index)].name = spec.name;
    return true;
  }
  qor_calculate::EnvParam param;
  param.name = spec.name;
  param.values = MakeValueBlock(DBL_MAX);
  param.values->data[0] = spec.value;
  param.values->data[1] = spec.min;
  param.values->data[2] = spec.max;
  param.values->data[3] = spec.step;
  // Growing the vector can throw while the block is held only by the local param.
  try {
    info.params.push_back(std::move(param));
  } catch (...) {
    qor_formula::DeleteMemBlock(param.values);
    throw;
  }
  return true;
}

void FreeEnvironmentInfo(qor_calculate::EnvironmentInfo& info) {
  for (qor_calculate::EnvParam& p : info.params) {
    qor_formula::DeleteMemBlock(p.values);
    p.values = nullptr;
  }
  info.params.clear();
  info.objects.clear();
  info.market.clear();
  info.split.clear();
  info.scriptText.clear();
  info.name.clear();
  info.curIndiName.clear();
}

MemBlock* MakeValueBlock(double x) {
  MemBlock* block = qor_formula::NewMemBlock(4, x);
  // Turned into an exception so that callers can write the slots unchecked.
  if (!block) throw std::bad_alloc();
  return block;
}

}  // namespace qor_chart
