/*
 * Computes a chart's indicators from its own bars through asynchronous runs. Raw answer rows go
 * into the formula data center first; the first answer of a request then drops the old runs and
 * has the base ask for each indicator again, which starts new ones. Result tables come back
 * through ReceiveIndiceData and are matched by task id against `runs`, the list that decides
 * whether a table is still wanted.
 */
#include "plugin_view/chart_data/formula_dataman.h"

#include <algorithm>
#include <vector>

#include "formula/runtime/data_center.h"
#include "formula/runtime/result_table.h"
#include "plugin_view/chart/table_reader.h"
#include "plugin_view/chart_data/chart_log.h"
#include "plugin_view/chart_data/formula_period.h"
#include "plugin_view/chart_data/script_client.h"
#include "script/calc/calculate_center.h"
#include "script/indicators/indicator_manager.h"

namespace qor_chart {

namespace {

constexpr int kBarGroup = 4001;          // the formula runtime's group of a chart's bars
constexpr int32_t kHistoryMargin = 120;  // bars short of the oldest that ask for the whole history

}  // namespace

QorFormulaDataman::QorFormulaDataman() : QorFormulaDataman(true) {}

QorFormulaDataman::QorFormulaDataman(bool loadLibrary)
    : QorCommonDataman(loadLibrary), target_(std::make_shared<FormulaTarget>(this)) {
  localIndices = true;
}

QorFormulaDataman::~QorFormulaDataman() {
  // The target is shared and may outlive this object, so it is cut before the runs are cancelled:
  // a run ending in between then finds no manager.
  target_->Clear();
  qor_calculate::CalculateCenter* center = qor_calculate::CalculateCenter::GetInstance();
  for (const FormulaRun& run : runs)
    if (run.taskId != 0) center->Cancel(run.taskId);
  runs.clear();
}

void QorFormulaDataman::RequestAuxiliaryData(int period, bool refresh) {
  if (!refresh) {
    qor_calculate::CalculateCenter* center = qor_calculate::CalculateCenter::GetInstance();
    for (const FormulaRun& run : runs)
      if (run.taskId != 0) center->Cancel(run.taskId);
    // A cancelled run's table may already be on its way; with its record gone, SetIndiceTable
    // destroys it instead of mixing it into the new series.
    runs.clear();
  }
  QorDataman::RequestAuxiliaryData(period, refresh);
}

void QorFormulaDataman::RequestIndiceData(int period, const std::string& code, const IndiceTitle& title) {
  QOR_DCHECK_CALLED_ON_VALID_THREAD(thread_);
  // Bounded by both sizes: a count of 5 with 3 values passes 3, a negative count passes none.
  const size_t given =
      title.count > 0 ? std::min(static_cast<size_t>(title.count), title.values.size()) : 0;
  const std::vector<float> values(title.values.begin(),
                                  title.values.begin() + static_cast<ptrdiff_t>(given));
  if (dataSource.GetDataCount() <= 0 || objects.empty()) return;
  const QorSeries& line = dataSource.GetIndiceData(objects.front()).GetLine(0);
  // Bar periods compute from the first bar, the trend from the latest day.
  size_t start = 0;
  // With 480 earlier minutes loaded before today's, the last day's index is 480 and the run starts
  // at the time of record 480.
  if (dataSource.period == kPeriodTrend) {
    const std::vector<DayStart> days = dataSource.GetDayStarts(objects.front());
    if (days.empty()) return;
    start = static_cast<size_t>(std::max(days.back().index, 0));
  }
  if (start >= line.size()) return;
  const int32_t startTime = line[start].time;
  const ChartOptions& o = dataSource.options;
  const uint32_t taskId = StartFormulaRun(code, target_, receiver, title.name, ToDataPeriod(period, o),
                                          values, startTime, o.kSplit);
  // Recorded even when the task id is 0; such an entry matches no table and is skipped when
  // cancelling.
  runs.push_back(FormulaRun{taskId, code, title.name, period, -1});
  QOR_CHART_LOG(kMessage, "requeset %s,%d,%s (start:%d,count:%d) <Dataman %d>\r\n", title.name.c_str(),
                period, code.c_str(), 0, 0, Number());
}

void QorFormulaDataman::SetIndiceTable(const std::string& name, table_t* table, int taskId) {
  QOR_DCHECK_CALLED_ON_VALID_THREAD(thread_);
  if (!table) return;
  // Undoes the narrowing to int in ReceiveIndiceData: id 4294967295 arrives as -1 and becomes
  // 4294967295 again.
  const uint32_t id = static_cast<uint32_t>(taskId);
  auto run = std::find_if(runs.begin(), runs.end(),
                          [id](const FormulaRun& r) { return r.taskId != 0 && r.taskId == id; });
  if (run == runs.end()) {
    table_destory(table);  // a forgotten run's
    return;
  }
  // Counts from -1, so the first table gives 0 and sets `first` for all its rows; the second gives
  // 1.
  run->answers += 1;
  const bool first = run->answers == 0;
  IndiceTitle title;
  title.Reset(-1, name);
  static const char* const kColumns[] = {"obj", "result", "draw"};
  TableReader reader(table);
  if (reader.BindColumns(kColumns, 3)) {
    for (int row = 0, rows = reader.GetRows(); row < rows; ++row) {
      if (table_t* result = table_get_table(table, row, reader.GetColumn(1)))
        SetIndiceResult(result, first, title);
      if (table_t* draw = table_get_table(table, row, reader.GetColumn(2))) SetIndiceDraw(draw, title);
    }
  }
  table_destory(table);
}

void QorFormulaDataman::OnRawData(const PendingRequest& request, table_t* table,
                                  const std::string& code) {
  if (request.kind != kReqKline && request.kind != kReqLiveMinute) return;
  const DataPeriod period = RawDataPeriod(request.kind, dataSource.period, dataSource.options);
  if (period != kPeriodInvalid && table && !code.empty())
    qor_formula::DataCenter::GetInstance()->SetData(kBarGroup, code.c_str(), period, table,
                                                    request.answers != 0, dataSource.options.kSplit);
  // Must follow SetData, so that the restarted runs find the new rows. It happens even when the
  // row had no table or code to hand over.
  if (request.answers == 0) RequestAuxiliaryData(dataSource.period, false);
}

void QorFormulaDataman::SetVisibleRange(const int32_t* range) {
  if (!range) return;
  const int32_t last = dataSource.lastVisibleIndex;
  const int32_t count = dataSource.visibleCount;
  dataSource.SetViewRange(range[0], range[1]);
  // Compares what SetViewRange stored, not the range passed in, so a call that leaves the view as
  // it was asks for nothing.
  if (last == dataSource.lastVisibleIndex && count == dataSource.visibleCount) return;
  const int n = dataSource.GetDataCount();
  // With 1000 bars, a last visible index of 880 leaves 120 and returns; 881 leaves 119 and asks
  // for the history.
  if (n <= 0 || static_cast<int64_t>(n) - dataSource.lastVisibleIndex >= kHistoryMargin) return;
  // Raised for this one request only; left set, it would make later requests ask for the whole
  // history too.
  requestAll = true;
  RequestObjectData(dataSource.period, false);
  requestAll = false;
}

void QorFormulaDataman::QueryIndice(const std::string& name) {
  table_t* table = qor_formula_v2::IndicatorManager::GetInstance()->GetIndiTable(
      name, qor_formula_v2::IndicatorManager::kAllKinds);
  if (!table) return;
  // The same reading as the server's indicator description.
  PendingRequest described;
  described.kind = kReqIndiceQuery;
  // Calls the base version by name, with a made-up request whose kind selects the parser; the
  // table stays owned here and is destroyed afterwards.
  QorDataman::OnData(described, table);
  table_destory(table);
}

DataPeriod RawDataPeriod(int kind, ChartPeriod chartPeriod, const ChartOptions& options) {
  if (kind == kReqKline) return ToDataPeriod(chartPeriod, options);
  if (kind == kReqLiveMinute) return kPeriodIntraday;
  return kPeriodInvalid;
}

bool ReceiveIndiceData(QorDataman& manager, const std::string& name, int64_t tableId, int64_t taskId) {
  // Checked before the cast, which would otherwise turn 4294967297 into 1 and take another run's
  // table.
  if (tableId <= 0 || tableId > static_cast<int64_t>(UINT32_MAX)) {
    QOR_CHART_LOG(kWarning, "<dataman:%d>指标[%s]的结果表编号%lld无效", manager.Number(), name.c_str(),
                  static_cast<long long>(tableId));
    return false;
  }
  table_t* table = qor_formula::TakeResultTable(static_cast<uint32_t>(tableId));
  if (!table) return false;  // logged by TakeResultTable
  // The result is true from here on, even if the manager discards the table because its run is
  // forgotten.
  manager.SetIndiceTable(name, table, static_cast<int>(taskId));
  return true;
}

}  // namespace qor_chart
