// A calculation unit's request end to end: the common data manager sends
// the unit's text with the main security put in, through the real data-proxy
// client and feedhub to the quote-server simulator on loopback; the answer
// comes back on the tests' UI thread to a chart object of the tree, reaches
// the unit by its tag, and the configured indicator takes the unit's line.
// What the simulator sent (its control port's record) is the oracle.
#include <gtest/gtest.h>
#include <jsoncpp/json/json.h>

#include <string>
#include <vector>

#include "plugin_view/calc_units/calculate_unit.h"
#include "plugin_view/chart_data/common_dataman.h"
#include "plugin_view/chart_data/tests/loopback_chart.h"

namespace {

using qor_chart::PendingRequest;

// Its records' times and closes become its line, replaced by a first
// answer.
class LoopUnit : public qor_chart::IDidCalculateUnit {
 public:
  LoopUnit() {
    output.calcName = "TLOOP";
    output.name = "CLOSE";
    kind = 303;
    userOutput.reqs = {
        "service=quote&amp;type=kline&amp;k_period=1d&amp;k_split=0&amp;where=obj={obj}"
        "&amp;start=-7&amp;count=7&amp;response_times=1&amp;response_mode=0"};
    userOutput.hisReqs = {""};
    BuildRequests();
  }
  void Init() override {}
  void Compute(const qor_chart::UnitContext&) override {}
  void OnRecords(const std::string& code, table_t* records, bool first, bool) override {
    codes.push_back(code);
    if (first) result.SetLineCount(1);
    const int time = table_col_index(records, "time");
    const int close = table_col_index(records, "close");
    for (int r = 0; r < table_rows(records); ++r)
      result.lines[0].push_back(qor_chart::QorFloatData(
          table_get_int(records, r, time), static_cast<float>(table_cast_double(records, r, close))));
  }
  std::vector<std::string> codes;
};
qor_chart::ICalculateUnit* MakeLoop() { return new LoopUnit; }
const int g_registered = qor_chart::RegisterUnitClass("TLOOP", MakeLoop);

class Manager : public qor_chart::QorCommonDataman {
 public:
  Manager() : QorCommonDataman(false) {
    qor_chart::IndiceDesc desc;
    desc.calcUnits = {"TLOOP"};
    qor_chart::IndiceOutput out;
    out.calcName = "TLOOP";
    desc.outputs = {out};
    dataSource.library.descs["LOOPIND"] = desc;
    dataSource.library.configuredDescs["LOOPIND"] = desc;
  }
  LoopUnit* Unit() { return static_cast<LoopUnit*>(units["TLOOP"]); }
};

using UnitLoopback = chart_test::LoopbackChartTest<Manager>;

TEST_F(UnitLoopback, AUnitsRequestIsAnsweredToItAndItsLineFillsTheIndicator) {
  ASSERT_EQ(g_registered, 0);
  const qor_chart::IndiceTitle title("LOOPIND", 1);
  OnUi([&](Manager& m) {
    m.dataSource.period = qor_chart::kPeriodDay;
    m.SetObjects({"SH600000"});
    m.SetIndices({title});
    ASSERT_NE(m.Unit(), nullptr);
  });
  ASSERT_TRUE(WaitOn([](Manager& m) { return !m.Unit()->codes.empty(); }));
  const Json::Value sent = feed_.Sent("start=-7&count=7");
  ASSERT_FALSE(sent.isNull());
  EXPECT_NE(sent["text"].asString().find("where=obj=SH600000"), std::string::npos);
  const Json::Value& rows = sent["tables"][0]["table"]["rows"];
  ASSERT_EQ(rows.size(), 1u);
  const Json::Value& bars = rows[0]["data"]["rows"];
  ASSERT_GT(bars.size(), 0u);
  OnUi([&](Manager& m) {
    EXPECT_EQ(m.Unit()->codes, std::vector<std::string>{"SH600000"});
    const qor_chart::QorSeries& line = m.Unit()->result.GetLine(0);
    ASSERT_EQ(line.size(), bars.size());
    for (Json::ArrayIndex i = 0; i < bars.size(); ++i) {
      EXPECT_EQ(line[i].time, bars[i]["time"].asInt()) << i;
      EXPECT_FLOAT_EQ(line[i].values[0], bars[i]["close"].asFloat()) << i;
    }
    // The answer assembled the indicator from the unit's line, and the
    // one-shot request is finished.
    const qor_chart::QorSeries& shown = m.dataSource.indiceResults[title].GetLine(0);
    EXPECT_EQ(shown.size(), line.size());
    EXPECT_EQ(m.dataSource.library.FindIndice("LOOPIND").outputs[0].name, "CLOSE");
    for (const PendingRequest& r : m.pending) EXPECT_NE(r.kind, 303);
    EXPECT_EQ(view_.unmatched, 0);
  });
}

}  // namespace
