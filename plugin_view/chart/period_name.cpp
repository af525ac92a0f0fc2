/*
 * Both lookups share one range check and one table indexed by period minus one, so period 7 reads
 * entry 6, "1d"; they differ in the tick text and the fallback.
 */
#include "plugin_view/chart/period_name.h"

namespace qor_chart {

namespace {

// Period 10 is "%dd" formatted with 0.
const char* const kNames[] = {"tick", "1m", "5m", "15m", "30m", "60m", "1d",
                              "1w",   "1M", "0d", "1y",  "1q",  "hy"};

bool Listed(int period) { return period >= 1 && period <= 13; }

}  // namespace

const char* GetPeriodName(int period) { return Listed(period) ? kNames[period - 1] : "?"; }

const char* GetPeriodShortName(int period) {
  if (period == 1) return "t";
  return Listed(period) ? kNames[period - 1] : "T";
}

}  // namespace qor_chart
