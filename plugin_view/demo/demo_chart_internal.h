// The demo's chart: an object of the tree with the view interface, standing
// in for the charting plug-in. Its data answers go to its formula data
// manager, the posted "OnInvoke_SetIndiceData" goes to ReceiveIndiceData,
// and the manager keeps a copy of the bars of its K-line answers, which the
// plain computations read.
#pragma once

#include <map>
#include <string>

#include "plugin_view/chart_data/chart_receiver_internal.h"
#include "plugin_view/chart_data/formula_dataman.h"
#include "plugin_view/demo/plain_indicators_internal.h"

namespace formula_demo {

class DemoDataman : public qor_chart::QorFormulaDataman {
 public:
  void OnRawData(const qor_chart::PendingRequest& request, table_t* table,
                 const std::string& code) override {
    if (request.kind == qor_chart::kReqKline && table && code == MainCode()) {
      const int t = table_col_index(table, "time"), h = table_col_index(table, "high"),
                l = table_col_index(table, "low"), c = table_col_index(table, "close");
      if (request.answers == 0) bars_.clear();
      for (int row = 0; t >= 0 && h >= 0 && l >= 0 && c >= 0 && row < table_rows(table); ++row)
        bars_[table_get_int(table, row, t)] = {table_get_float(table, row, h),
                                               table_get_float(table, row, l),
                                               table_get_float(table, row, c)};
    }
    QorFormulaDataman::OnRawData(request, table, code);
  }
  // The answer's bars, oldest first.
  Bars AnswerBars() const {
    Bars b;
    for (const auto& entry : bars_) {
      b.time.push_back(entry.first);
      b.high.push_back(entry.second.high);
      b.low.push_back(entry.second.low);
      b.close.push_back(entry.second.close);
    }
    return b;
  }

 private:
  struct Bar {
    float high, low, close;
  };
  std::map<int, Bar> bars_;  // by time: a pushed bar replaces its day's
};

class DemoChart : public qor_chart::FormulaChartReceiver<DemoDataman> {
 public:
  DemoChart() : FormulaChartReceiver("CFormulaDemoChart") {}
};

}  // namespace formula_demo
