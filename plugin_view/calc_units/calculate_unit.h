// The per-bar calculation unit: one indicator output line that a chart's
// data manager computes from requests it sends on the unit's behalf. A unit
// is named by the calc name an indicator lists; its output description and
// its request texts come from the "UserNameOutput" catalogue record of that
// name, its calculation record from "IndiceOutput".
//
// Unit classes enter the process-wide registry at load (RegisterUnitClass
// from a static initialiser in the class's own file); CreateCalculateUnit
// makes the first registered class of a name. Units live on the UI thread
// of their chart and take no locks; the registry is filled during static
// initialisation and only read afterwards.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "plugin_view/chart_data/indice_records.h"
#include "plugin_view/chart_data/series.h"

namespace qor_chart {

class ICalculateUnit {
 public:
  ICalculateUnit();
  virtual ~ICalculateUnit() = default;
  ICalculateUnit(const ICalculateUnit&) = delete;
  ICalculateUnit& operator=(const ICalculateUnit&) = delete;

  virtual std::string GetName() const { return output.calcName; }
  // The "name=", "color=", "type=" and "attrib=" values of the user
  // output's indiExp; nothing without a user output.
  virtual void ParseOutputs();
  // The user output's texts, unescaped ("&amp;", "&gt;", "&lt;" in that
  // order), as keys and values of todayRequests and historyRequests.
  virtual void BuildRequests();
  // The first "IndiceOutput" record of the name into calcOutput; unchanged
  // when there is none.
  virtual void LoadCalcOutput(const std::string& name);
  // The first "UserNameOutput" record of the name (exact: calc names are
  // upper-cased on reading) into userOutput, its script path joined to the
  // runtime's "cfg\script\" folder; false, userOutput unchanged, when there
  // is none or the path leaves the script folder.
  bool LoadUserOutput(const std::string& name);

  QorIndiceData result;
  IndiceOutput output;
  int kind = 0;  // 303 for every unit that sends requests
  std::map<std::string, std::string> todayRequests;
  std::map<std::string, std::string> historyRequests;
  CalcOutput calcOutput;
  UserOutput userOutput;
};

using UnitCreator = ICalculateUnit* (*)();

// Appends a class to the registry; returns 0 (for static initialisers).
int RegisterUnitClass(const std::string& name, UnitCreator create);
// A new unit of the first class registered under the name (exact), or null.
ICalculateUnit* CreateCalculateUnit(const std::string& name);

// Request-text helpers of the unit requests.
// Every "{obj}" replaced by code, then every "{shortobj}" by the code up to
// its first ".".
std::string SubstituteUnitCode(const std::string& text, const std::string& code);
// atoi of the text between "response_times=" and the next "&"; 0 without
// the key or without a following "&".
int ResponseTimes(const std::string& text);

}  // namespace qor_chart
