// CScriptCalcUnit: the unit whose line comes from a function of the second
// script language (the user output's script name in its script path): each
// qualifying answer row queues a run, and the script's "Send" delivers the
// line. Compute does nothing, so an assembly copies the last line sent.
#pragma once

#include <string>

#include "plugin_view/calc_units/calculate_unit.h"

namespace qor_chart {

class CScriptCalcUnit : public ICalculateUnit {
 public:
  // Named, kind 303, with the user output of that (upper-case) name, its
  // output description and its request texts.
  explicit CScriptCalcUnit(const std::string& name);

  void Init() override;
  std::string GetName() const override;
  void ParseOutputs() override;
  void Compute(const UnitContext& context) override;
};

}  // namespace qor_chart
