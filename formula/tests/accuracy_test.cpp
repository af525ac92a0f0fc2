// The indicators' accuracy against exact arithmetic, over the real
// libqor_formula.so: MACD, KDJ, BOLL and SAR, with STD, SMA, SLOPE and the
// running mean MA(X,0), translated and run by LuaJIT on a table of series
// kinds (the test bars, a large offset, alternating signs, long flat runs,
// rare spikes). For every output, exact_indicators.py computes the largest
// error against rational arithmetic and against the built-ins' arithmetic as
// stated, in doubles: ours is never the larger, and the same bars are left
// invalid. SAR reads its bars from the data center, in single precision as a
// chart hands them; the rest read the test series in double precision.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/table/table.h"
#include "formula/runtime/data_center.h"
#include "formula_test_driver.h"
#include "test_bars.h"
#include "test_series.h"

namespace qor_formula_test {
namespace {

constexpr int kBars = 300;
constexpr char kObject[] = "ACC001";

const char kFormula[] =
    "DIF:EMA(TCLOSE,12)-EMA(TCLOSE,26);\nDEA:EMA(DIF,9);\nMACD:(DIF-DEA)*2;\n"
    "RSV:=(TCLOSE-LLV(TLOW,9))/(HHV(THIGH,9)-LLV(TLOW,9))*100;\nK:SMA(RSV,3,1);\nD:SMA(K,3,1);\n"
    "J:3*K-2*D;\n"
    "MID:MA(TCLOSE,20);\nUPPER:MID+2*STD(TCLOSE,20);\nLOWER:MID-2*STD(TCLOSE,20);\n"
    "S:SAR(4,2,20);\nSD:STD(TCLOSE,10);\nSM:SMA(TCLOSE,5,2);\nSL:SLOPE(TCLOSE,10);\nM0:MA(TCLOSE,0);\n";

struct Bars {
  std::vector<double> high, low, close;
};

// A bar from a close: high and low a spread above and below it.
void Add(Bars& bars, double close, double spread) {
  bars.close.push_back(close);
  bars.high.push_back(close + spread);
  bars.low.push_back(close - spread);
}

struct Kind {
  const char* name;
  std::function<void(int, Bars&)> bar;
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

// clang-format off
const Kind kKinds[] = {
    {"the test bars", [](int i, Bars& b) {
       const TestBar t = TestBarAt(i);
       b.close.push_back(t.close), b.high.push_back(t.high), b.low.push_back(t.low);
     }},
    {"a large offset", [](int i, Bars& b) { Add(b, 1e8 + TestBarAt(i).close / 7, 0.3 + (i % 4) / 10.0); }},
    {"alternating signs", [](int i, Bars& b) { Add(b, (i % 2 ? -1 : 1) * (20 + TestBarAt(i).close), 1.5); }},
    // Runs of 60 equal bars, the high and low on the close.
    {"long flat runs", [](int i, Bars& b) { Add(b, 10.1 + 0.7 * (i / 60), 0); }},
    {"rare spikes", [](int i, Bars& b) { Add(b, i % 97 == 13 ? 3.3e6 : 11.3 + (i % 7) / 3.0, 0.2); }},
};
// clang-format on

std::string Values(const char* tag, const char* name, const std::vector<double>& values) {
  std::ostringstream line;
  line << tag << " " << name;
  char number[32];
  for (double v : values) {
    if (v == qor_formula::kInvalidValue) {
      line << " x";
      continue;
    }
    std::snprintf(number, sizeof number, " %.17g", v);
    line << number;
  }
  return line.str() + "\n";
}

// The bars as a chart hands them to the data center, for SAR.
void HandIn(const Bars& bars, const std::vector<int32_t>& times) {
  table_t* rows = table_create("time:i;high:f;low:f", kBars, "");
  for (int i = 0; i < kBars; ++i) {
    table_set_int(rows, i, 0, times[i]);
    table_set_float(rows, i, 1, static_cast<float>(bars.high[i]));
    table_set_float(rows, i, 2, static_cast<float>(bars.low[i]));
  }
  table_t* top = table_create("obj:32c;data:t", 1, "");
  table_set_table_raw(top, 0, 1, rows);
  qor_formula::DataCenter::SetProxy(0);
  qor_formula::DataCenter* center = qor_formula::DataCenter::GetInstance();
  if (center->Init()) center->SetData(4001, kObject, kPeriodDay, top, false, -1);
  table_destory(top);
}

class Accuracy : public ::testing::TestWithParam<Kind> {};

TEST_P(Accuracy, NoOutputIsLessAccurateThanTheStatedArithmetic) {
  const Kind& kind = GetParam();
  Bars bars;
  for (int i = 0; i < kBars; ++i) kind.bar(i, bars);
  std::vector<int32_t> times(kBars);
  for (int i = 0; i < kBars; ++i) times[i] = 1700000000 + 86400 * i;
  TestSeriesSet(kObject, "high", bars.high.data(), kBars);
  TestSeriesSet(kObject, "low", bars.low.data(), kBars);
  TestSeriesSet(kObject, "close", bars.close.data(), kBars);
  HandIn(bars, times);

  Translation t = Translate(kFormula);
  ASSERT_TRUE(t.ok) << t.reports.all;
  FormulaTestDriver driver;
  driver.Configure({kObject}, "ACC", t.script);
  ASSERT_EQ(driver.Register(&t, times), "");
  driver.env->dp_offset = 0;
  ASSERT_EQ(driver.Calculate(), "");

  std::string text =
      Values("IN", "CLOSE", bars.close) + Values("IN", "HIGH", bars.high) + Values("IN", "LOW", bars.low);
  std::vector<double> sar_high, sar_low;
  for (int i = 0; i < kBars; ++i) {
    sar_high.push_back(static_cast<float>(bars.high[i]));
    sar_low.push_back(static_cast<float>(bars.low[i]));
  }
  text += Values("IN", "SARHIGH", sar_high) + Values("IN", "SARLOW", sar_low);
  size_t outputs = 0;
  for (const OutputInfo& info : *driver.env->GetAllOutputs().at(kObject)) {
    ASSERT_NE(info.block, nullptr) << info.name;
    ASSERT_EQ(info.block->count, kBars) << info.name;
    text += Values("OUT", info.name, std::vector<double>(info.block->data, info.block->data + kBars));
    ++outputs;
  }
  ASSERT_EQ(outputs, 14u);

  char path[] = "/tmp/qor_accuracy_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(path) << text;
  const std::string command =
      "/usr/bin/python3 " QOR_SOURCE_DIR "/formula/tests/exact_indicators.py " + std::string(path);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  ASSERT_TRUE(pipe);
  std::string answer;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) answer.append(buffer, got);
  std::remove(path);
  std::istringstream lines(answer);
  std::string name, ours, stated, verdict, changed;
  size_t judged = 0;
  while (lines >> name >> ours >> stated >> verdict >> changed) {
    EXPECT_EQ(verdict, "ok") << kind.name << ": " << name << " error " << ours << " against " << stated;
    std::printf("%-18s %-6s %-12s %-12s %s\n", kind.name, name.c_str(), ours.c_str(), stated.c_str(),
                changed.c_str());
    ++judged;
  }
  EXPECT_EQ(judged, outputs) << answer;
}

INSTANTIATE_TEST_SUITE_P(SeriesKinds, Accuracy, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
}  // namespace qor_formula_test
