/*
 * Sets up a script-driven unit from its name alone; the user output is loaded first because the
 * output description and the request texts are both derived from it.
 */
#include "plugin_view/calc_units/script_calc_unit.h"

namespace qor_chart {

CScriptCalcUnit::CScriptCalcUnit(const std::string& name) {
  output.calcName = name;
  kind = 303;
  LoadUserOutput(name);
  CScriptCalcUnit::ParseOutputs();
  CScriptCalcUnit::BuildRequests();
}

void CScriptCalcUnit::Init() {
  ParseOutputs();
  BuildRequests();
  LoadCalcOutput(GetName());
}

std::string CScriptCalcUnit::GetName() const { return output.calcName; }

void CScriptCalcUnit::ParseOutputs() { ICalculateUnit::ParseOutputs(); }

void CScriptCalcUnit::Compute(const UnitContext&) {}

}  // namespace qor_chart
