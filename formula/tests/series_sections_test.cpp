// Series sections over the real libqor_formula.so: each formula translated
// with sections (the runtime records its whole-series calls and computes them
// together) and without (every call on its own) gives the same outputs bit
// for bit: statements mixed with per-bar code, calls the sections do not hold,
// windows over computed series, bar readers read later, values reused after
// their section. A pass stopped inside a section leaves the next one whole;
// and a thousand chart refreshes of MACD, KDJ, BOLL and SAR in one
// environment leave the heap no larger than after the first ten.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "allocated_bytes.h"
#include "base/table/table.h"
#include "formula/runtime/data_center.h"
#include "formula_test_driver.h"
#include "test_bars.h"
#include "test_series.h"

namespace qor_formula_test {
namespace {

constexpr int kBars = 400;
constexpr char kObject[] = "SEC001";

// The catalogue without sections: every call computed where it stands.
class NoSections : public qor_formula::FormulaAPIQuery {
 public:
  bool DefersInSections(const exprfront::APIInfo&) override { return false; }
};

Translation TranslateWith(exprfront::IAPIQuery& query, const std::string& formula) {
  Translation t;
  exprfront::Driver driver(&query, t.used, t.outputs, t.draws, &t.reports, false, false);
  exprfront::Code code;
  std::vector<std::string> params;
  t.ok = driver.ParseText(formula.c_str(), code, params);
  t.script = code.GetDestCode();
  return t;
}

std::vector<int32_t> Times(int n) {
  std::vector<int32_t> times(n);
  for (int i = 0; i < n; ++i) times[i] = 1700000000 + 86400 * i;
  return times;
}

// The test bars as series and, in single precision, as a chart's bars.
void SetBars(int n) {
  std::vector<double> open(n), high(n), low(n), close(n);
  table_t* rows = table_create("time:i;open:f;high:f;low:f;close:f", n, "");
  const std::vector<int32_t> times = Times(n);
  for (int i = 0; i < n; ++i) {
    const TestBar bar = TestBarAt(i);
    open[i] = bar.open, high[i] = bar.high, low[i] = bar.low, close[i] = bar.close;
    table_set_int(rows, i, 0, times[i]);
    table_set_float(rows, i, 1, static_cast<float>(bar.open));
    table_set_float(rows, i, 2, static_cast<float>(bar.high));
    table_set_float(rows, i, 3, static_cast<float>(bar.low));
    table_set_float(rows, i, 4, static_cast<float>(bar.close));
  }
  TestSeriesSet(kObject, "open", open.data(), n);
  TestSeriesSet(kObject, "high", high.data(), n);
  TestSeriesSet(kObject, "low", low.data(), n);
  TestSeriesSet(kObject, "close", close.data(), n);
  table_t* top = table_create("obj:32c;data:t", 1, "");
  table_set_table_raw(top, 0, 1, rows);
  qor_formula::DataCenter::SetProxy(0);
  qor_formula::DataCenter* center = qor_formula::DataCenter::GetInstance();
  if (center->Init()) center->SetData(4001, kObject, kPeriodDay, top, false, -1);
  table_destory(top);
}

using Lines = std::map<std::string, std::vector<double>>;

Lines RunFormula(const Translation& t, int n, int passes = 1) {
  Lines lines;
  EXPECT_TRUE(t.ok) << t.reports.all;
  if (!t.ok) return lines;
  FormulaTestDriver driver;
  driver.Configure({kObject}, "SEC", t.script);
  EXPECT_EQ(driver.Register(&t, Times(n)), "");
  driver.env->dp_offset = 0;
  for (int p = 0; p < passes; ++p) EXPECT_EQ(driver.Calculate(), "") << t.script;
  for (const OutputInfo& info : *driver.env->GetAllOutputs().at(kObject))
    if (info.block) lines[info.name].assign(info.block->data, info.block->data + info.block->count);
  return lines;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0;
}

struct Formula {
  const char* what;
  const char* text;
};

// clang-format off
const Formula kFormulas[] = {
    {"MACD", "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);\nDEA:EMA(DIF,9);\nMACD:(DIF-DEA)*2;"},
    {"KDJ", "RSV:=(CLOSE-LLV(LOW,9))/(HHV(HIGH,9)-LLV(LOW,9))*100;\nK:SMA(RSV,3,1);\nD:SMA(K,3,1);\n"
            "J:3*K-2*D;"},
    {"BOLL and SAR", "MID:MA(CLOSE,20);\nUPPER:MID+2*STD(CLOSE,20);\nLOWER:MID-2*STD(CLOSE,20);\n"
                     "S:SAR(4,2,20);"},
    {"the test series", "A:EMA(TCLOSE,5)-MA(THIGH,3);\nB:STD(TLOW,7)+VAR(TCLOSE,4)*STDP(TOPEN,5);"},
    {"a call no section holds in between",
     "A:EMA(CLOSE,5);\nB:COUNT(CLOSE>A,3);\nC1:EMA(A,3)+B;\nD:CROSS(A,C1);\nE:MA(A+D,4);"},
    {"per-bar code reading a section's values and readers",
     "VARIABLE: I=0;\nX:=MA(CLOSE,5)-LOW;\nY:=0;\nFOR I=1 TO 1 DO IF CLOSE>X THEN Y:=X+HIGH;\nA:Y;\n"
     "B:EMA(Y,3)+X;"},
    {"windows over computed series", "A:MA(EMA(CLOSE,5),10);\nB:HHV(A-CLOSE,6)+LLV(STD(A,5),3);"},
    {"a variable read after its section, and one only inside it",
     "X:=EMA(CLOSE,5);\nZ:=MA(CLOSE,3)*2;\nA:Z-1;\nY:=0;\nIF CLOSE>X THEN Y:=1;\nB:Y;"},
    {"a value assigned again after its section", "X:=SMA(CLOSE,5,2);\nA:X*2;\nX:=5;\nB:X+A;"},
    {"running windows from the first bar", "A:MA(CLOSE,0);\nB:SUM(HIGH-LOW,0)/HHV(CLOSE,0);"},
    {"SAR and SARTURN among the graph's calls, one with a computed period",
     "A:SARTURN(4,2,20);\nB:EMA(CLOSE,3)+SAR(5,2,20);\nE:SAR(2+(CLOSE>OPEN),2,20)-MA(CLOSE,4);"},
    {"operators and comparisons", "A:(CLOSE>OPEN)+(HIGH>=LOW)*2-(CLOSE<>OPEN AND LOW<OPEN OR CLOSE=HIGH);"},
};
// clang-format on

class Sections : public ::testing::Test {
 protected:
  void SetUp() override {
    TestSeriesClear();
    SetBars(kBars);
  }
};

TEST_F(Sections, GiveWhatEveryCallOnItsOwnGives) {
  qor_formula::FormulaAPIQuery with;
  NoSections without;
  for (const Formula& f : kFormulas) {
    const Translation fused = TranslateWith(with, f.text);
    const Translation plain = TranslateWith(without, f.text);
    EXPECT_NE(fused.script.find("SeriesBegin"), std::string::npos) << f.what;
    EXPECT_EQ(plain.script.find("SeriesBegin"), std::string::npos) << f.what;
    // Twice over one environment: the second pass takes the pooled blocks.
    const Lines a = RunFormula(fused, kBars, 2), b = RunFormula(plain, kBars, 2);
    ASSERT_FALSE(b.empty()) << f.what;
    ASSERT_EQ(a.size(), b.size()) << f.what;
    for (const auto& line : b)
      EXPECT_TRUE(SameBits(a.at(line.first), line.second)) << f.what << " " << line.first;
  }
}

// A script stopped between SeriesBegin and SeriesEnd: the environment's next
// pass computes as if nothing had happened.
TEST_F(Sections, APassStoppedInsideASectionLeavesTheNextWhole) {
  qor_formula::FormulaAPIQuery query;
  const Translation t = TranslateWith(query, "A:EMA(CLOSE,5)+MA(CLOSE,3);");
  ASSERT_TRUE(t.ok);
  const Lines want = RunFormula(t, kBars);
  FormulaTestDriver driver;
  driver.Configure({kObject}, "SEC", t.script);
  ASSERT_EQ(driver.Register(&t, Times(kBars)), "");
  driver.env->dp_offset = 0;
  // The script as it stands, stopped after the section's calls.
  std::string stopped = t.script;
  const size_t end = stopped.find("qor_formula.SeriesFinish");
  ASSERT_NE(end, std::string::npos);
  stopped.insert(end, "error('stopped')\n");
  driver.env->SetScriptText(stopped);
  EXPECT_NE(driver.Calculate(), "");
  driver.env->SetScriptText(t.script);
  EXPECT_EQ(driver.Calculate(), "");
  const std::vector<OutputInfo>& outputs = *driver.env->GetAllOutputs().at(kObject);
  ASSERT_EQ(outputs.size(), 1u);
  ASSERT_NE(outputs[0].block, nullptr);
  EXPECT_TRUE(SameBits(std::vector<double>(outputs[0].block->data, outputs[0].block->data + kBars),
                       want.at("A")));
}

TEST_F(Sections, AThousandRefreshesDoNotGrowTheHeap) {
  const Translation t = Translate(
      "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);\nDEA:EMA(DIF,9);\nMACD:(DIF-DEA)*2;\n"
      "RSV:=(CLOSE-LLV(LOW,9))/"
      "(HHV(HIGH,9)-LLV(LOW,9))*100;\nK:SMA(RSV,3,1);\nD:SMA(K,3,1);\nJ:3*K-2*D;\n"
      "MID:MA(CLOSE,20);\nUPPER:MID+2*STD(CLOSE,20);\nLOWER:MID-2*STD(CLOSE,20);\nS:SAR(4,2,20);\n");
  ASSERT_TRUE(t.ok) << t.reports.all;
  FormulaTestDriver driver;
  driver.Configure({kObject}, "REFRESH", t.script);
  ASSERT_EQ(driver.Register(&t, Times(kBars)), "");
  driver.env->dp_offset = 0;
  for (int i = 0; i < 10; ++i) ASSERT_EQ(driver.Calculate(), "");
  const size_t after_ten = AllocatedBytes();
  for (int i = 10; i < 1000; ++i) ASSERT_EQ(driver.Calculate(), "");
  EXPECT_LE(AllocatedBytes(), after_ten + 16 * 1024) << "after 1,000 refreshes";
}

}  // namespace
}  // namespace qor_formula_test
