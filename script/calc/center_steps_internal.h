// The registered start and stop steps of the calculation centre.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/calc/calculate_center.h"

namespace qor_calculate {

struct CenterStep {
  int32_t order;
  std::string name;
  StartStep start;
  StopStep stop;
};

// A copy of the steps in the order they start: by order, then by registration.
std::vector<CenterStep> CenterSteps();

}  // namespace qor_calculate
