#include <algorithm>
#include <mutex>

#include "script/calc/center_steps_internal.h"

namespace qor_calculate {

namespace {

struct Steps {
  std::mutex mutex;
  std::vector<CenterStep> steps;  // in start order
};

// Never destroyed: engines register from their static initialisers, in any
// order against this file's.
Steps& Registry() {
  static Steps* const steps = new Steps;
  return *steps;
}

}  // namespace

bool RegisterCenterStep(int32_t order, const char* name, StartStep start, StopStep stop) {
  if (!start || !name || !*name) return false;
  Steps& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  auto& steps = registry.steps;
  if (std::any_of(steps.begin(), steps.end(), [name](const CenterStep& s) { return s.name == name; }))
    return false;
  // After every step of the same or a lower order.
  auto at = std::upper_bound(steps.begin(), steps.end(), order,
                             [](int32_t o, const CenterStep& s) { return o < s.order; });
  steps.insert(at, CenterStep{order, name, start, stop});
  return true;
}

std::vector<CenterStep> CenterSteps() {
  Steps& registry = Registry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  return registry.steps;
}

}  // namespace qor_calculate
