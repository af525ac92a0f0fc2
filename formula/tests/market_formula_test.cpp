// Formulas of the market-data built-ins end to end: their bars and split
// records requested by their data groups from the quote-server simulator
// through the data proxy, and their lines checked against computations of
// their own over the same data fetched directly: SAR and ZIG by the Python
// computation of swing_oracle.py, SPLIT by a plain walk of the records.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "formula/runtime/merge_req_group.h"
#include "formula_test_driver.h"

namespace {

using qor_formula_test::DataPathTest;
using qor_formula_test::FormulaTestDriver;
using qor_formula_test::HeardPositions;
using qor_formula_test::Translation;

constexpr double kNone = 1.7976931348623157e308;

// The rows of the object's answer to request, one vector per field.
std::vector<std::vector<double>> Fetch(const std::string& request, const std::vector<const char*>& fields) {
  DSResponse answer;
  std::vector<std::vector<double>> columns(fields.size());
  if (syncReqData(0, request.c_str(), &answer) < 0 || !answer.data) return columns;
  table_t* rows = table_get_table(answer.data, 0, table_col_index(answer.data, "data"));
  if (!rows) return columns;
  for (size_t f = 0; f < fields.size(); ++f) {
    const int col = table_col_index(rows, fields[f]);
    for (int i = 0; i < table_rows(rows); ++i)
      columns[f].push_back(std::string(fields[f]) == "time" ? table_get_int(rows, i, col)
                                                           : table_get_float(rows, i, col));
  }
  return columns;
}

std::map<std::string, std::vector<double>> SwingOracle(const std::string& bars_file) {
  std::map<std::string, std::vector<double>> lines;
  const std::string command =
      "/usr/bin/python3 " QOR_SOURCE_DIR "/formula/builtins/tests/swing_oracle.py " + bars_file;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  if (!pipe) return lines;
  std::string text;
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) text.append(buffer, got);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name, word;
    words >> name;
    while (words >> word) lines[name].push_back(word == "x" ? kNone : std::stod(word));
  }
  return lines;
}

std::vector<double> Output(FormulaTestDriver& driver, const char* object, const char* name) {
  std::vector<double> out;
  for (const OutputInfo& info : *driver.env->GetAllOutputs().at(object)) {
    if (std::string(info.name) != name || !info.block) continue;
    out.assign(info.block->data, info.block->data + info.block->count);
  }
  return out;
}

TEST_F(DataPathTest, SwingLinesAndSplitsOverTheSimulatorsDataMatchOwnComputations) {
  Translation t = qor_formula_test::Translate("S: SAR(4, 2, 20);\nZ: ZIG(3, 5, 0);\nP: SPLIT(0);\n");
  ASSERT_TRUE(t.ok) << t.reports.all;
  FormulaTestDriver driver;
  driver.Configure({"600000"}, "E2E", t.script);
  qor_formula::Environment* env = driver.env;
  env->settings->deferred_time_table = true;
  qor_formula::DataGroup* group = env->GetDataGroup();

  HeardPositions times_heard;
  group->Begin(&times_heard, env);
  ASSERT_TRUE(group->Regist(*env, 4001, {"time"}));
  group->End();
  ASSERT_TRUE(times_heard.Wait(1));
  std::vector<int32_t> times;
  ASSERT_GT(group->GetTimeTable(*env, times), 100);

  ASSERT_EQ(driver.Register(&t, times), "");
  qor_formula::MergeReqGroup::MergeResult needs;
  qor_formula::MergeReqGroup::GetInstance()->MergeAPIReq(t.used, needs);
  needs[4001].insert("time");
  EXPECT_EQ(needs[1024], (qor_formula::MergeReqGroup::FieldSet{"give", "pei", "time"}));
  HeardPositions heard;
  group->Begin(&heard, env);
  for (const auto& need : needs) ASSERT_TRUE(group->Regist(*env, need.first, need.second));
  group->End();
  ASSERT_TRUE(heard.Wait(1));
  env->dp_offset = 0;
  ASSERT_EQ(driver.Calculate(), "");

  const auto bars = Fetch("service=quote&type=kline&k_period=1d&field=time,open,high,low,close&where=obj=600000"
                          "&response_times=1",
                          {"time", "open", "high", "low", "close"});
  ASSERT_EQ(bars[0].size(), times.size());
  const std::string file = dir_ + "/bars.txt";
  {
    std::ofstream out(file);
    out.precision(17);
    for (size_t i = 0; i < times.size(); ++i)
      out << bars[1][i] << " " << bars[2][i] << " " << bars[3][i] << " " << bars[4][i] << "\n";
  }
  const auto want = SwingOracle(file);
  ASSERT_EQ(want.count("sar"), 1u) << "the oracle ran";
  EXPECT_EQ(Output(driver, "600000", "S"), want.at("sar"));
  EXPECT_EQ(Output(driver, "600000", "Z"), want.at("zig"));

  // Split records inside the run's window, latest on or before each bar's day.
  const auto events = Fetch("service=quote&type=split&k_period=1d&field=time,give,pei&where=obj=600000"
                            "&response_times=1",
                            {"time", "give", "pei"});
  std::vector<double> split(times.size(), kNone);
  size_t seen = 0;
  for (size_t i = 0; i < times.size(); ++i) {
    for (size_t e = 0; e < events[0].size(); ++e) {
      const double ratio = events[1][e] + events[2][e];
      const int32_t at = static_cast<int32_t>(events[0][e]);
      if (ratio == 0 || at < times.front() || at / 86400 > times[i] / 86400) continue;
      split[i] = ratio;
      ++seen;
    }
  }
  ASSERT_GT(seen, 0u) << "the simulator splits the object inside the window";
  EXPECT_EQ(Output(driver, "600000", "P"), split);
}

}  // namespace
