// The chart side's operations on the calculation centre's description of an
// indicator run (qor_calculate::EnvironmentInfo): initial values, parameters
// checked against their bounds, and freeing. The formula data manager builds
// one per run, hands it to the centre (which copies what it keeps) and frees
// it. The centre's notices reach the chart through qor_script::IClient
// (script/calc/client.h), which the chart's script clients derive from.
//
// Value blocks are the formula runtime's (formula/runtime/mem_block.h): the
// chart side makes blocks of type 0 and count 4 holding value, minimum,
// maximum and step, owned by their parameter. Exhausted memory throws
// std::bad_alloc. For the thread that builds the run.
#pragma once

#include <string>

#include "formula/runtime/mem_block.h"
#include "script/calc/environment_info.h"

namespace qor_chart {

// A parameter to add: its name and its value with bounds and step.
struct ParamSpec {
  std::string name;
  float value = 0;
  float min = 0;
  float max = 0;
  float step = 0;
};

// Every field to its initial value: period 8, run type 2, indicator type 7,
// cycle bounds and run count -1, the rest 0, null or empty.
void InitEnvironmentInfo(qor_calculate::EnvironmentInfo& info);
// Refused (false, nothing changed) when max < min, value < min, max < value,
// step <= 0 or index beyond the parameter count. Below the count only the
// name of parameter `index` changes; at the count a parameter is appended
// with the block [value, min, max, step]. Callers add in order from 0.
bool AddEnvironmentParam(int index, qor_calculate::EnvironmentInfo& info, const ParamSpec& spec);
// Frees every parameter's value block (a text block with its buffer), then
// empties every string and vector; the other fields keep their values.
void FreeEnvironmentInfo(qor_calculate::EnvironmentInfo& info);
// A new type-0 block of four slots, each x; the caller owns it and frees it
// with qor_formula::DeleteMemBlock.
MemBlock* MakeValueBlock(double x);

}  // namespace qor_chart
