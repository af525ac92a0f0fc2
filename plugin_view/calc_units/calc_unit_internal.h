// The per-minute calculation unit: one line per trading minute of a
// security's day, computed from answers a host routes to it with a filled
// environment. Unit classes enter the process-wide per-minute registry at
// load (RegisterCalcUnit from a static initialiser in the class's file)
// under the name their Describe gives; the registry keeps the name and the
// factory, never the instance. Nothing in the system creates units from it
// (a host would: create by name, send requests of kind 301 (today) and 302
// (history) with the record's did on the PendingRequest, pass every answer
// to OnData, read result's line 0 and its offset after Compute).
//
// Units run on one thread and take no locks; the registry is filled during
// static initialisation and only read afterwards.
#pragma once

#include <string>
#include <vector>

#include "base/table/table.h"
#include "plugin_view/chart_data/chart_records.h"
#include "plugin_view/chart_data/dataman.h"
#include "plugin_view/chart_data/series.h"

namespace qor_chart {

// What a host gives a unit of the chart; the pointers are borrowed for one
// call.
struct CalcUnitEnvironment {
  int32_t period = 0;                     // the units compute only in the time trend, 0
  const QorIndiceData* series = nullptr;  // the chart's main series
  int32_t dayPoints = 0;                  // minutes of the trading day plus 1
  int32_t preOpenMinutes = 0;
  const ObjectInfo* objectInfo = nullptr;  // its sessions give the grid
  std::vector<DayStart> dayStarts;
};

class ICalcUnit;
using CalcUnitFactory = ICalcUnit* (*)();

struct MinuteUnitEntry {
  std::string name;
  CalcUnitFactory create = nullptr;
};

class ICalcUnit {
 public:
  ICalcUnit() { result.SetLineCount(1); }
  virtual ~ICalcUnit() = default;
  ICalcUnit(const ICalcUnit&) = delete;
  ICalcUnit& operator=(const ICalcUnit&) = delete;

  virtual bool AcceptsRequest(const PendingRequest&) { return true; }
  // Writes the unit's name into out.name.
  virtual void Describe(MinuteUnitEntry& out) = 0;
  virtual void OnData(const CalcUnitEnvironment& env, const PendingRequest& request, table_t* table) = 0;
  virtual void Compute(const CalcUnitEnvironment& env) = 0;

  // Today's minute index of a time of day (seconds), pre-open minutes
  // first; -1 outside the day.
  static int TimeToIndex(int time, const CalcUnitEnvironment& env);
  // A history day's slot of a time of day: -1 past the day (or before it
  // without pre-open minutes), -2 between the sessions.
  static int TimeToSlot(const CalcUnitEnvironment& env, int time);

  QorIndiceData result;  // the unit's lines; one after construction
};

// Appends {unit's Describe name, create} to the registry; returns 0.
int RegisterCalcUnit(ICalcUnit* unit, CalcUnitFactory create);
// The registry in registration order.
const std::vector<MinuteUnitEntry>& MinuteUnitRegistry();

}  // namespace qor_chart
