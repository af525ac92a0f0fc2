// qor_calculate::EnvironmentInfo, the description of one indicator run that
// the chart side fills and hands to the calculation centre, which makes a
// formula run environment from it (GetIndiEnvironment). Plain records: the
// fields keep the order, names and widths the chart side relies on, and the
// defaults below are the values its InitEnvironmentInfo gives.
//
// Ownership: the chart side creates, fills and frees an EnvironmentInfo
// (FreeEnvironmentInfo frees each parameter's value block); the centre only
// reads it during the call and copies what it keeps. The observer stays the
// caller's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exprfront/runtime_records.h"

namespace qor_formula {
class Observer;
}

namespace qor_calculate {

// One parameter: its name and its value block, owned by the parameter. The
// chart side makes blocks of type 0 and count 4 holding value, minimum,
// maximum and step; the centre reads slots 0 to 3 of a block of type 0 as
// doubles and of type 2 as 64-bit integers, and DBL_MAX for any other type.
struct EnvParam {
  std::string name;
  MemBlock* values = nullptr;
};

struct EnvironmentInfo {
  qor_formula::Observer* observer = nullptr;  // notified when the formula's data change
  std::vector<std::string> objects;           // security codes
  std::string market;
  int32_t period = 8;  // chart period of the run
  std::string split;   // for the environment's split setting
  // 0 scriptText is indicator text, 1 it names a script file, 2 the script
  // file of the indicator named, else its indicator text.
  int32_t runType = 2;
  int32_t indiType = 7;    // for the indicator filter
  std::string scriptText;  // formula or script text
  std::string name;        // indicator name
  std::vector<EnvParam> params;
  std::string curIndiName;  // current indicator name
  int32_t sync = 0;         // non-zero: the environment is made synchronous
  int32_t cycleStart = -1;
  int32_t cycleEnd = -1;
  int32_t dataStart = 0;
  int32_t dataCount = 0;
  int32_t runTimes = -1;  // run count given to the environment
  int32_t extraFlag = 0;  // copied unchanged into the environment
};

}  // namespace qor_calculate
