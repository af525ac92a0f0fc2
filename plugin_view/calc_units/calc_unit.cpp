/*
 * Gathers minute units into one shared list in the order they register, and turns a time into
 * today's index or a history slot from the environment's pre-open minutes and sessions.
 */
#include "plugin_view/calc_units/calc_unit_internal.h"

#include "plugin_view/calc_units/minute_grid_internal.h"

namespace qor_chart {

namespace {

// Built on the first call, so registrations made during static initialisation find it ready.
std::vector<MinuteUnitEntry>& Entries() {
  static std::vector<MinuteUnitEntry> entries;
  return entries;
}

}  // namespace

int ICalcUnit::TimeToIndex(int time, const CalcUnitEnvironment& env) {
  return TodayMinuteIndex(time, env.preOpenMinutes, SessionsOrNone(env.objectInfo));
}

int ICalcUnit::TimeToSlot(const CalcUnitEnvironment& env, int time) {
  return HistoryMinuteSlot(time, env.preOpenMinutes, SessionsOrNone(env.objectInfo));
}

// The factory is stored after Describe and so replaces any that Describe set; a null unit is still
// listed, with its factory alone.
int RegisterCalcUnit(ICalcUnit* unit, CalcUnitFactory create) {
  MinuteUnitEntry entry;
  if (unit) unit->Describe(entry);
  entry.create = create;
  Entries().push_back(entry);
  return 0;
}

const std::vector<MinuteUnitEntry>& MinuteUnitRegistry() { return Entries(); }

}  // namespace qor_chart
