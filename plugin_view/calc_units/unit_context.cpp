// What a unit is told about its chart: the context record and the main
// security's description as a matrix for scripts.
#include <algorithm>

#include "core/value/matrix.h"
#include "plugin_view/calc_units/calculate_unit.h"
#include "plugin_view/chart_data/data_source.h"
#include "plugin_view/chart_data/trading_session.h"

namespace qor_chart {

// The series and object info are held as pointers into the source's own data, so a context is good
// only while the source keeps those objects in place.
UnitContext BuildUnitContext(const QorDataSource& source, const std::string& name) {
  UnitContext context;
  const std::string main = source.GetMainObj();
  context.series = &source.GetIndiceData(main);
  context.objectInfo = &source.GetObjInfo(main);
  context.period = source.period;
  // Only the trend period fills these two fields; for any other period they keep the values a
  // fresh UnitContext starts with.
  if (source.period == kPeriodTrend) {
    context.preOpenMinutes = source.GetTrendMinuteOffset();
    context.dayStarts = source.GetDayStarts(main);
  }
  context.dayPoints = GetSessionMinutes(*context.objectInfo);
  source.library.GetCalcOutput(name, context.calcOutput);
  return context;
}

// Builds one row: the label in column 0, five numbers in columns 1 to 5, then the session times
// from column 6. Two sessions give 2 * 2 + 6 = 10 columns, with times in 6 to 9.
qor_value::Value ObjectInfoToMatrix(const ObjectInfo& info) {
  // The clamped count sizes the row, bounds the reads of open_close_time and is the count stored
  // in column 5; a negative count gives six columns and no times.
  const int n = std::clamp(info.open_close_num, 0, kMaxSessions);
  qor_value::Value out;
  qor_value::Matrix* m = out.ToMatrix(1, static_cast<uint32_t>(2 * n + 6));
  m->SetAt(0, 0u, qor_value::Value(info.label));
  const int32_t numbers[] = {info.type, info.attr, info.pricedigit, info.volunit, n};
  for (uint32_t c = 0; c < 5; ++c) m->SetAt(0, c + 1, qor_value::Value(static_cast<int>(numbers[c])));
  for (int i = 0; i < 2 * n; ++i)
    m->SetAt(0, static_cast<uint32_t>(6 + i),
             qor_value::Value(static_cast<int>(info.open_close_time[i])));
  return out;
}

}  // namespace qor_chart
