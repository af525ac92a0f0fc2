// The formula data manager end to end: the simulator's day bars through the
// real data-proxy client and feedhub to the manager, into the formula data
// center, runs in the real calculation centre, results posted back to the
// view and read into the data source. The bars the simulator recorded as
// sent are the input of the plain computations the lines must equal.
#include <gtest/gtest.h>
#include <jsoncpp/json/json.h>

#include <map>
#include <string>
#include <vector>

#include "plugin_view/chart_data/tests/formula_chart.h"
#include "plugin_view/chart_data/tests/loopback_chart.h"

namespace {

using qor_chart::FormulaRun;
using qor_chart::IndiceTitle;
using qor_chart::QorFormulaDataman;
using qor_engine_test::Ema;
using qor_engine_test::Ma;
using qor_engine_test::Minus;

class FormulaLoopback : public formula_chart_test::FormulaChartTest {
 protected:
  void SetUp() override {
    qor_engine_test::EngineTree();
    ASSERT_NO_FATAL_FAILURE(feed_.Start());
    FormulaChartTest::SetUp();
  }
  void TearDown() override {
    FormulaChartTest::TearDown();
    feed_.Stop();
  }

  // The closes of every bar the simulator sent for the day K-line of code,
  // by time (a pushed bar replaces the one of its time).
  std::vector<double> SentCloses(const std::string& code) {
    std::map<int64_t, double> byTime;
    const Json::Value all = feed_.SentRecord();
    for (const Json::Value& r : all["requests"]) {
      const std::string text = r["text"].asString();
      if (text.find("/quote/kline?k_period=1d") == std::string::npos ||
          text.find("obj=" + code) == std::string::npos)
        continue;
      for (const Json::Value& t : r["tables"])
        for (const Json::Value& row : t["table"]["rows"])
          for (const Json::Value& bar : row["data"]["rows"])
            byTime[bar["time"].asInt64()] = static_cast<float>(bar["close"].asDouble());
    }
    std::vector<double> closes;
    for (const auto& entry : byTime) closes.push_back(entry.second);
    return closes;
  }

  chart_test::LoopbackFeed feed_;
};

bool LineEquals(const QorFormulaDataman& m, const std::string& name, size_t k,
                const std::vector<double>& want) {
  auto it = m.dataSource.indiceResults.find(IndiceTitle(name, -1));
  if (want.empty() || it == m.dataSource.indiceResults.end() || it->second.lines.size() <= k ||
      it->second.offsets.size() <= k)
    return false;
  const qor_chart::QorSeries& line = it->second.lines[k];
  const size_t offset = static_cast<size_t>(it->second.offsets[k]);
  if (offset + line.size() != want.size()) return false;
  for (size_t i = 0; i < line.size(); ++i) {
    const double w = want[offset + i];
    if (!(std::fabs(line[i].values[0] - w) <= std::max(1e-6, std::fabs(w) * 1e-6))) return false;
  }
  return true;
}

bool MacdEquals(const QorFormulaDataman& m, const std::vector<double>& close) {
  const std::vector<double> dif = Minus(Ema(close, 12), Ema(close, 26));
  const std::vector<double> dea = Ema(dif, 9);
  std::vector<double> macd = Minus(dif, dea);
  for (double& v : macd) v *= 2;
  return LineEquals(m, "MACD", 0, dif) && LineEquals(m, "MACD", 1, dea) && LineEquals(m, "MACD", 2, macd);
}

TEST_F(FormulaLoopback, TheSimulatorsBarsGiveTheLinesOfAPlainComputation) {
  OnUi([&] {
    M().dataSource.period = qor_chart::kPeriodDay;
    M().SetIndices({IndiceTitle("MA", 1, {5}), IndiceTitle("MACD", 3, {12, 26, 9})});
    M().SetObjects({"SH600000"});
  });
  std::vector<double> close;
  ASSERT_TRUE(WaitOn(
      [&](QorFormulaDataman& m) {
        close = SentCloses("SH600000");
        return close.size() > 30 && m.dataSource.GetDataCount() == static_cast<int>(close.size()) &&
               LineEquals(m, "MA", 0, Ma(close, 5)) && MacdEquals(m, close);
      },
      60));
  std::vector<uint32_t> ids;
  OnUi([&] {
    for (const FormulaRun& r : M().runs) ids.push_back(r.taskId);
  });
  ASSERT_EQ(ids.size(), 2u);

  // The next trading day: the pushed bar reaches the runs, which go on.
  const size_t before = close.size();
  feed_.Control("{\"cmd\":\"tick\",\"n\":181}");
  ASSERT_TRUE(WaitOn(
      [&](QorFormulaDataman& m) {
        close = SentCloses("SH600000");
        return close.size() == before + 1 && LineEquals(m, "MA", 0, Ma(close, 5)) && MacdEquals(m, close);
      },
      60));
  OnUi([&] {
    std::vector<uint32_t> now;
    for (const FormulaRun& r : M().runs) now.push_back(r.taskId);
    EXPECT_EQ(now, ids) << "a pushed bar restarts nothing";
  });
}

}  // namespace
