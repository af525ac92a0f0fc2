// QorFormulaDataman: the chart data manager of a chart whose indicators are
// computed in this process by the calculation centre's formula engine over
// the chart's own bars, instead of being asked from the quote server.
//
// Against the common data manager it derives from it: sets localIndices (no server-side indicator
// requests, no refresh timer, a bounded K-line window); hands every K-line and live-minute answer row to
// the formula data center (group 4001, the chart's split option as suffix); runs each indicator of the
// chart asynchronously in the centre and keeps the runs in `runs`; reads the runs' result tables into the
// data source under the title {name, -1, no values}; asks for the whole K-line history once the view
// comes within 120 bars of the oldest bar; and restarts every run on a fresh series (the first answer of
// a K-line or live-minute request, a new period, securities, indicator list or split).
//
// Results travel as the posted command "OnInvoke_SetIndiceData" (name, a
// result-table id of qor_formula::PostResultTable, task id) to the manager's
// receiver, which must outlive the manager's runs; the receiver hands them to
// ReceiveIndiceData on the UI thread.
//
// Threads: the UI thread, like its base. The runs never touch the manager.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "formula/runtime/data_period.h"
#include "plugin_view/chart_data/common_dataman.h"

namespace qor_chart {

class FormulaTarget;

struct FormulaRun {
  uint32_t taskId = 0;  // 0: no run could be started
  std::string code;
  std::string name;
  ChartPeriod period = kPeriodNone;
  int32_t answers = -1;  // result tables read so far, less one
};

class QorFormulaDataman : public QorCommonDataman {
 public:
  QorFormulaDataman();
  explicit QorFormulaDataman(bool loadLibrary);
  // Cancels every run; then the common part goes.
  ~QorFormulaDataman() override;

  // Applies the range; asks for the whole history when it changed and the
  // view's oldest bar is within 120 bars of the oldest loaded.
  void SetVisibleRange(const int32_t* range) override;
  // With refresh false cancels and forgets every run first (the base then
  // starts them again).
  void RequestAuxiliaryData(int period, bool refresh) override;
  // The result table of a run (consumed): read into the data source while its
  // run lives, else destroyed unread.
  void SetIndiceTable(const std::string& name, table_t* table, int taskId) override;
  // Starts the run of one indicator over the main code's bars and records it.
  void RequestIndiceData(int period, const std::string& code, const IndiceTitle& title) override;
  // K-line and live-minute rows to the formula data center; the first answer
  // of a request restarts every run.
  void OnRawData(const PendingRequest& request, table_t* table, const std::string& code) override;
  // The indicator's entry in the library, from the centre's indicator store.
  void QueryIndice(const std::string& name) override;

  // The way its runs reach it; cut when the manager goes.
  const std::shared_ptr<FormulaTarget>& Target() const { return target_; }

  // Oldest first; since the last fresh series.
  std::list<FormulaRun> runs;

 private:
  std::shared_ptr<FormulaTarget> target_;
};

// The DataPeriod a raw answer row is handed in with: the chart period's for
// K-lines, the intraday line's for live minutes; kPeriodInvalid for any other
// kind (not handed in).
DataPeriod RawDataPeriod(int kind, ChartPeriod chartPeriod, const ChartOptions& options);

// The receiving end of "OnInvoke_SetIndiceData": takes the posted table by
// its id (once; an unknown id gives nothing and one log line) and hands it to
// the manager, which owns it from then on. False when the id was unknown. UI
// thread.
bool ReceiveIndiceData(QorDataman& manager, const std::string& name, int64_t tableId, int64_t taskId);

}  // namespace qor_chart
