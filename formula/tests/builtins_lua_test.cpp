// Indicators translated against FormulaAPIQuery and run by LuaJIT over the
// real libqor_formula.so and 300 test bars: averages, MACD, KDJ, signals with
// IF and CROSS, and their drawings in the posted "draw_line" table, each
// checked against an independent computation in Python
// (indicator_oracle.py); the catalogue records of the built-ins; a text
// condition through IFS; memory over many runs; and whole-series and per-bar
// code giving one answer; every built-in inside IF, WHILE and FOR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chart_object.h"
#include "core/command/cmd_invoke_proxy.h"
#include "core/command/cmd_scheduler.h"
#include "core/object/object_manager.h"
#include "core/tests/scheduler_ui_thread.h"
#include "formula/builtins/tests/oracle_lines.h"
#include "formula/runtime/formula_manager.h"
#include "formula/tests/builtin_arguments.h"
#include "formula_test_driver.h"
#include "platform/file/dir_list.h"
#include "test_bars.h"
#include "test_series.h"

#if defined(__SANITIZE_ADDRESS__)
// Declared by hand instead of through a sanitizer header; the AddressSanitizer runtime supplies
// the definition, so the declaration exists only in builds where that runtime is linked in.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#else
#include <malloc.h>
#endif

namespace qor_formula_test {
namespace {

using qor_core_test::UiThread;

// Heap bytes in use at the moment of the call. A single reading means little;
// ManyRunsDoNotGrowMemory takes one before and one after its runs and compares them.
// AddressSanitizer replaces malloc, so glibc's own counters would not see the allocations of such
// a build, hence the two branches.
size_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// Length of the price series and of the times that Run registers. The oracle's lines are compared
// value by value with the outputs, so a change here has to be matched by the bars in the script.
constexpr int kBars = 300;
// Marks a bar without a value. ExpectClose finds it with ==, which works only as long as the
// library's invalid value is an ordinary number, since a NaN equals nothing, not even itself.
constexpr double kNone = qor_formula::kInvalidValue;

// SetUp calls this and drops the result, so there it is the call itself that matters: the UI
// thread has to be asked for before the chart is registered and commands are sent to it.
UiThread* Ui() { return qor_core_test::SchedulerUiThread(); }

// The bars of indicator_oracle.py.
void SetBars(const char* object) {
  // The series are set field by field, so the bars are turned from one record per bar into four
  // arrays in which index i is the same bar.
  std::vector<double> open(kBars), high(kBars), low(kBars), close(kBars);
  for (int i = 0; i < kBars; ++i) {
    const TestBar bar = TestBarAt(i);
    open[i] = bar.open, high[i] = bar.high, low[i] = bar.low, close[i] = bar.close;
  }
  TestSeriesSet(object, "open", open.data(), kBars);
  TestSeriesSet(object, "high", high.data(), kBars);
  TestSeriesSet(object, "low", low.data(), kBars);
  TestSeriesSet(object, "close", close.data(), kBars);
}

// Daily timestamps in seconds. Index 299 gives 1700000000 + 299 * 86400 = 1725833600. The sum is
// 32-bit and stays in range up to index 5179, so a much longer series would need another start or
// step.
std::vector<int32_t> Times(size_t count) {
  std::vector<int32_t> times(count);
  for (size_t i = 0; i < count; ++i) times[i] = 1700000000 + static_cast<int32_t>(i) * 86400;
  return times;
}

// The oracle's lines: name to values (kNone for "x").
std::map<std::string, std::vector<double>> Oracle(const std::string& which) {
  // The argument is appended to the script's path and selects the group of lines to compute. A
  // name missing from the returned map reads as an empty vector through operator[], which
  // ExpectClose then reports as a size mismatch.
  return qor_formula_test::OracleLines("formula/tests/indicator_oracle.py " + which);
}

// Compares two series bar by bar. The size check comes first because the loop indexes both vectors
// by the length of the first. Being an ASSERT inside a helper, it leaves only this function, and
// the calling test goes on with its next series.
void ExpectClose(const std::vector<double>& got, const std::vector<double>& want,
                 const std::string& name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  for (size_t i = 0; i < got.size(); ++i) {
    // A bar without a value must match exactly; a tolerance scaled by the invalid value itself
    // would say nothing useful about it.
    if (want[i] == kNone) {
      EXPECT_EQ(got[i], kNone) << name << " at " << i;
    } else {
      // The tolerance is absolute for small values and relative for large ones: a wanted 0.5
      // allows 1e-9, a wanted 2000 allows 2e-6.
      EXPECT_NEAR(got[i], want[i], 1e-9 * std::max(1.0, std::fabs(want[i]))) << name << " at " << i;
    }
  }
}

// Gives each case fresh bars under the code "600000" and a chart registered as "chart". Run hands
// that chart to the driver as the receiver of the results, and a case that reads the deliveries
// calls Drain first, because they arrive by posted command.
class BuiltinsLua : public ::testing::Test {
 protected:
  void SetUp() override {
    Ui();
    // Cleared before the bars are set, so that series left by an earlier case cannot be read by
    // this one.
    TestSeriesClear();
    SetBars("600000");
    // The cast gives the null parent the pointer type IQorObject*, which a bare nullptr would not
    // have when the call is resolved. The registry gets the address of a member of the fixture, so
    // TearDown has to take it out again before the fixture is destroyed.
    ASSERT_TRUE(obj_system::ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr),
                                                                  &chart_, "chart"));
  }
  void TearDown() override {
    // A result still posted would reach the next case's chart, which the
    // registry may hold at this one's address.
    Drain();
    obj_system::ObjectManager::GetInstance()->DelNode(&chart_);
  }
  // Sends the chart a command and waits up to 20000 for the answer. It acts as a barrier: results
  // posted to the chart before this command are expected to be handled by the time the answer is
  // back. A failed ASSERT leaves only this function, not the test that called it.
  void Drain() {
    cmd_system::CmdInvokeProxy proxy(nullptr);
    qor_value::Value seen;
    ASSERT_TRUE(proxy.SendCommand("@", "chart", "OnInvoke_Seen", nullptr, &seen, 20000));
  }
  // Translates and runs formula once over the bars; the outputs by name.
  std::map<std::string, std::vector<double>> Run(const std::string& formula, FormulaTestDriver& driver) {
    // A formula that does not translate records a failure and returns the empty map. Callers then
    // find empty vectors, so the size checks they make before indexing also cover this case.
    std::map<std::string, std::vector<double>> outputs;
    Translation t = Translate(formula);
    EXPECT_TRUE(t.ok) << t.reports.all;
    if (!t.ok) return outputs;
    // The code here has to be the object name given to SetBars, and it is again the key under
    // which outputs and draws are looked up.
    driver.Configure({"600000"}, "IND", t.script);
    driver.Request(1, &chart_);
    // Register and Calculate return an error text, empty on success, so comparing with "" puts the
    // Lua message straight into the test's output. Registration has to come first, as the
    // calculation runs what it set up.
    EXPECT_EQ(driver.Register(&t, Times(kBars)), "");
    EXPECT_EQ(driver.Calculate(), "");
    for (const OutputInfo& info : *driver.env->GetAllOutputs().at("600000")) {
      // The entry is made before the block is tested, so an output without a block still appears
      // by name, with no values.
      std::vector<double>& values = outputs[info.name];
      // The values are copied out, so the map stays valid whatever later happens to the driver's
      // blocks. The driver itself belongs to the caller, which may go on to read its offset and
      // draws.
      if (info.block) values.assign(info.block->data, info.block->data + info.block->count);
    }
    return outputs;
  }

  ChartObject chart_;
};

TEST_F(BuiltinsLua, IndicatorsEqualAnIndependentComputation) {
  // One oracle group, the formula that should reproduce it, and the offset the environment should
  // report. INT32_MAX stands in all three cases because each formula holds an EMA or SMA, a
  // recursive average in which every earlier bar has a share, so no finite window is enough.
  struct Case {
    const char* which;
    const char* formula;
    int32_t lookback;
  };
  const Case cases[] = {
      {"averages", "MA5: MA(TCLOSE, 5);\nE12: EMA(TCLOSE, 12);\nS: SMA(TCLOSE, 3, 1);\n", INT32_MAX},
      {"macd", "DIF:EMA(TCLOSE,12)-EMA(TCLOSE,26);\nDEA:EMA(DIF,9);\nMACD:(DIF-DEA)*2;\n", INT32_MAX},
      {"kdj",
       "RSV:=(TCLOSE-LLV(TLOW,9))/(HHV(THIGH,9)-LLV(TLOW,9))*100;\nK:SMA(RSV,3,1);\nD:SMA(K,3,1);\n"
       "J:3*K-2*D;\n",
       INT32_MAX},
  };
  for (const Case& c : cases) {
    // A new driver per case keeps the outputs and the offset of one formula from reaching the
    // next.
    FormulaTestDriver driver;
    std::map<std::string, std::vector<double>> got = Run(c.formula, driver);
    EXPECT_EQ(driver.env->GetDpOffset(), c.lookback) << c.which;
    std::map<std::string, std::vector<double>> want = Oracle(c.which);
    // Without this check an oracle that gave no lines would leave the loop below with nothing to
    // compare, and the case would pass.
    ASSERT_FALSE(want.empty()) << "the oracle ran";
    // The oracle's names lead the comparison: a line the formula does not output fails on its
    // size, while an output the oracle does not name is left uncompared.
    for (const auto& line : want)
      ExpectClose(got[line.first], line.second, std::string(c.which) + " " + line.first);
  }
}

TEST_F(BuiltinsLua, SignalsAndTheirDrawingsReachTheChart) {
  FormulaTestDriver driver;
  std::map<std::string, std::vector<double>> got =
      Run("UP: IF(TCLOSE > MA(TCLOSE, 10), 1, 0);\nX: CROSS(MA(TCLOSE, 5), MA(TCLOSE, 10));\n"
          "DRAWTEXT(X, TLOW, 'B');\nSTICKLINE(TCLOSE > TOPEN, TCLOSE, TOPEN, 0.8, 0);\n",
          driver);
  // Unlike the recursive averages, this formula has a finite offset: it holds only windows, the
  // widest of them 10 bars.
  EXPECT_EQ(driver.env->GetDpOffset(), 10);
  std::map<std::string, std::vector<double>> want = Oracle("signals");
  ExpectClose(got["UP"], want["UP"], "UP");
  ExpectClose(got["X"], want["X"], "X");

  // The delivery is posted during Calculate, so it may not have reached the chart when Run
  // returns.
  Drain();
  std::vector<Delivery> deliveries = chart_.Deliveries();
  ASSERT_EQ(deliveries.size(), 1u);
  ASSERT_TRUE(deliveries[0].table);
  // The draw table is nested in the posted one, at row 0, column 2. Its rows follow the formula
  // here: row 0 is the DRAWTEXT, row 1 the STICKLINE, and the type checks below depend on that
  // order.
  table_t* draws = table_get_table(deliveries[0].table.get(), 0, 2);
  ASSERT_NE(draws, nullptr);
  ASSERT_EQ(table_rows(draws), 2) << "one row per draw key";
  const int type = table_col_index(draws, "type");
  const int drawdata = table_col_index(draws, "drawdata");
  EXPECT_EQ(table_get_int(draws, 0, type), 4);
  EXPECT_EQ(table_get_int(draws, 1, type), 3);
  // The text is not repeated in the points; it lies in a nested table of its own, and the third
  // column of the text points is 0, as is the row read here.
  EXPECT_STREQ(table_get_str(table_get_table(draws, 0, table_col_index(draws, "textdata")), 0, 0), "B");

  table_t* text_points = table_get_table(draws, 0, drawdata);
  // A flat list of pairs, bar position then price, so point r is at 2 * r and 2 * r + 1, and the
  // list is twice as long as the table.
  const std::vector<double>& text = want["TEXT"];
  ASSERT_EQ(static_cast<size_t>(table_rows(text_points)) * 2, text.size());
  for (int r = 0; r < table_rows(text_points); ++r) {
    EXPECT_EQ(table_get_int(text_points, r, 0), static_cast<int>(text[2 * r]));
    // The table holds single-precision values, so the oracle's double is narrowed before the
    // comparison.
    EXPECT_FLOAT_EQ(table_get_float(text_points, r, 1), static_cast<float>(text[2 * r + 1]));
    EXPECT_EQ(table_get_int(text_points, r, 2), 0);
  }
  table_t* stick_points = table_get_table(draws, 1, drawdata);
  const std::vector<double>& sticks = want["STICK"];
  // The oracle gives three numbers a stick, position and two prices, while the table has two rows
  // a stick, one for each end. Twelve numbers are four sticks and so eight rows.
  ASSERT_EQ(static_cast<size_t>(table_rows(stick_points)), sticks.size() / 3 * 2);
  for (int r = 0; r < table_rows(stick_points); ++r) {
    // Two neighbouring rows share one triple. Row 5 gives s = 6: its position is sticks[6] and its
    // price sticks[6 + 1 + 1], the second end of the third stick.
    const size_t s = static_cast<size_t>(r / 2) * 3;
    EXPECT_EQ(table_get_int(stick_points, r, 0), static_cast<int>(sticks[s])) << r;
    EXPECT_FLOAT_EQ(table_get_float(stick_points, r, 1), static_cast<float>(sticks[s + 1 + r % 2])) << r;
    EXPECT_EQ(table_get_int(stick_points, r, 2), 0) << "width 0.8 truncates to 0, attribute 0";
  }
}

TEST_F(BuiltinsLua, CatalogueRecords) {
  qor_formula::FormulaAPIQuery query;
  const exprfront::APIInfo* ma = query.FindAPI("MA");
  ASSERT_NE(ma, nullptr);
  EXPECT_EQ(ma->flags, 14u);
  ASSERT_EQ(ma->params.size(), 2u);
  EXPECT_EQ(ma->params[0].name, "block");
  EXPECT_EQ(ma->params[0].type, 4);
  EXPECT_EQ(ma->params[1].name, "cycle");
  EXPECT_EQ(ma->params[1].type, 4);
  EXPECT_EQ(ma->description, "计算某个周期的平均值");
  const exprfront::APIInfo* max = query.FindAPI("MAX");
  ASSERT_NE(max, nullptr);
  EXPECT_EQ(max->flags, 0x1000004Eu);
  EXPECT_EQ(max->min_args, 2);
  // The upper bound equals the number of parameters the record names, P1 to P16; the lower one
  // makes MAX of a single value an error.
  EXPECT_EQ(max->max_args, 16);
  const exprfront::APIInfo* text = query.FindAPI("DRAWTEXT");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->flags, 0x66u);
  // The record names four parameters but asks for three, so the last one, the offset, may be left
  // out of a call.
  EXPECT_EQ(text->min_args, 3);
  EXPECT_EQ(text->max_args, 4);
  const exprfront::APIInfo* ifs = query.FindAPI("IFS");
  ASSERT_NE(ifs, nullptr);
  EXPECT_EQ(ifs->result_type, exprfront::kResultText);
  EXPECT_EQ(ifs->flags, 6u);
  for (const char* fresh : {"BARSLAST", "BARSSINCE", "FILTER", "SUMBARS", "TIMEYMD"})
    EXPECT_EQ(query.FindAPI(fresh)->flags, 0x16u) << fresh;
  // The writer produces the C declaration for the call. It has eight parameters where a formula
  // may write four at most, so the declaration cannot be derived from the argument bounds alone.
  std::string prototype;
  text->prototype_writer(text->name, prototype);
  EXPECT_EQ(prototype,
            "void * DRAWTEXT(void *,int,const void *,const void *,const char *,const void *,int,int);");

  // Keeps the last match while walking the records, which pins the end of the library's
  // registration order. Records of other libraries are passed over, so they may follow without
  // changing the result.
  const exprfront::APIInfo* last = nullptr;
  for (const exprfront::APIInfo* record : qor_formula::FormulaManager::GetInstance()->Records())
    if (record->library == "qor_formula") last = record;
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->name, "NOT");
}

TEST_F(BuiltinsLua, IfsChoosesAText) {
  FormulaTestDriver driver;
  std::map<std::string, std::vector<double>> got =
      Run("DRAWTEXT(1, TCLOSE, IFS(TCLOSE > 20, 'HIGH', 'LOW'));\nCC: TCLOSE;\n", driver);
  // By the close formula written out in the threshold test, the last bar, 299, closes at 10 + 5.4
  // + 14.95 = 30.35. The text 'HIGH' is therefore expected for the whole drawing, although early
  // bars such as bar 0, with a close of 10, lie below 20.
  Drain();
  std::vector<Delivery> deliveries = chart_.Deliveries();
  ASSERT_EQ(deliveries.size(), 1u);
  ASSERT_TRUE(deliveries[0].table);
  table_t* draws = table_get_table(deliveries[0].table.get(), 0, 2);
  ASSERT_NE(draws, nullptr);
  ASSERT_EQ(table_rows(draws), 1);
  // The whole-series call decides by the last bar, whose close is above 20.
  EXPECT_STREQ(table_get_str(table_get_table(draws, 0, table_col_index(draws, "textdata")), 0, 0),
               "HIGH");
}

// Every family of these built-ins, drawings and the fresh blocks of the
// registration-only windows included, run many times.
TEST_F(BuiltinsLua, ManyRunsDoNotGrowMemory) {
  Translation t = Translate(
      "A: MAX(TCLOSE, TOPEN, 3);\nB: IF(CROSS(MA(TCLOSE, 5), EMA(TCLOSE, 9)), HHV(THIGH, 4), LLV(TLOW, "
      "4));\n"
      "CC: SMA(TCLOSE, 5, 2) + REF(TCLOSE, 1) - SUM(TCLOSE, 3) + COUNT(TCLOSE > TOPEN, 5);\n"
      "D: BARSLAST(TCLOSE > TOPEN) + SQRT(ABS(TCLOSE - TOPEN)) + BARSCOUNT(TCLOSE);\n"
      "DRAWTEXT(TCLOSE > TOPEN, TLOW, 'T');\nSTICKLINE(TCLOSE > TOPEN, TCLOSE, TOPEN, 6, 1);\n"
      "DRAWLINE(TCLOSE > TOPEN, TCLOSE, TCLOSE < TOPEN, TOPEN, 0);\nDRAWGBK(TCLOSE > 20, "
      "'RGB(1,2,3)');\n");
  ASSERT_TRUE(t.ok) << t.reports.all;
  FormulaTestDriver driver;
  driver.Configure({"600000"}, "MEM", t.script);
  driver.Request(1, &chart_);
  ASSERT_EQ(driver.Register(&t, Times(kBars)), "");
  // The formula holds EMA and SMA, for which the indicator test expects an offset of INT32_MAX,
  // far more than the 300 bars. This has to come after Register and before the first calculation.
  driver.env->dp_offset = 0;  // as the calculation centre keeps it to the bars loaded
  // These runs let buffers and tables that are filled once reach their lasting size, so that they
  // do not count as growth in the measured runs.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(driver.Calculate(), "");
  // Results still under way or kept by the chart would be part of the first reading, so both are
  // emptied before it is taken. The second reading below is prepared the same way.
  Drain();
  chart_.Clear();
  const size_t bytes = AllocatedBytes();
  const int lua_kb = lua_gc(driver.state, LUA_GCCOUNT, 0);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(driver.Calculate(), "");
  Drain();
  // The count is 20 + 200 although the chart was already cleared after the first 20 runs, so Clear
  // returns the total received so far and not the number it drops. The call also has to come
  // before the byte count, to release the stored deliveries.
  EXPECT_EQ(chart_.Clear(), 220u);
  // 64 KiB over 200 runs is about 327 bytes a run: a steady loss above that fails, while small
  // one-time allocations pass.
  EXPECT_LT(AllocatedBytes(), bytes + 64 * 1024) << "200 runs";
  // LUA_GCCOUNT answers in kilobytes, so the margin is again 64 KiB. No collection is forced
  // before either reading, and the margin has to absorb garbage not yet collected.
  EXPECT_LE(lua_gc(driver.state, LUA_GCCOUNT, 0), lua_kb + 64);
  const std::map<int, _DrawInfo>& draws = *driver.env->GetAllDraws().at("600000");
  // Four drawing statements give four keys even after 220 runs, so a repeated run fills the
  // existing entries again and does not add new ones.
  ASSERT_EQ(draws.size(), 4u);
  for (const auto& draw : draws) EXPECT_FALSE(draw.second.points.empty()) << draw.first;
}

// One formula, one answer, over the real library: each expression written
// once as whole-series code and once inside IF, FOR or WHILE gives the same
// value at every bar posted (bars without data: invalid_bars_test.cpp).
struct Twin {
  const char* name;
  const char* whole;   // defines the output A
  const char* perBar;  // defines the output B
};

// clang-format off
const Twin kTwins[] = {
    {"a condition within 1e-06 of zero is false",
     "A: IF((TCLOSE-TOPEN)*0.0000001, 1, 2);",
     "X:=0; IF (TCLOSE-TOPEN)*0.0000001 THEN X:=1; ELSE X:=2; B:X;"},
    {"a divisor within 6e-08 of zero gives 0",
     "A: TCLOSE/((TCLOSE-TOPEN)*0.00000001);",
     "X:=0; IF TCLOSE>0 THEN X:=TCLOSE/((TCLOSE-TOPEN)*0.00000001); B:X;"},
    {"a divisor of exactly zero gives 0",
     "A: TCLOSE/(TCLOSE-TCLOSE);",
     "X:=0; FOR I=1 TO 1 DO X:=TCLOSE/(TCLOSE-TCLOSE); B:X;"},
    {"comparisons and logical operators",
     "A: (TCLOSE>TOPEN) AND (THIGH-TCLOSE>0.5) OR TCLOSE<TLOW OR TCLOSE=TOPEN;",
     "X:=0; IF TCLOSE>0 THEN X:=(TCLOSE>TOPEN) AND (THIGH-TCLOSE>0.5) OR TCLOSE<TLOW OR TCLOSE=TOPEN; B:X;"},
    {"logical operators test against exactly zero",
     "A: ((TCLOSE-TOPEN)*0.0000001) AND 1;",
     "X:=0; IF TCLOSE>0 THEN X:=((TCLOSE-TOPEN)*0.0000001) AND 1; B:X;"},
    {"nested IF",
     "A: IF(TCLOSE>TOPEN, IF(THIGH-TCLOSE>0.3, 1, 2), 3);",
     "X:=0; IF TCLOSE>TOPEN THEN IF THIGH-TCLOSE>0.3 THEN X:=1; ELSE X:=2; ELSE X:=3; B:X;"},
    {"a near-zero WHILE condition",
     "A: IF((TCLOSE-TOPEN)*0.0000001, 1, 0);",
     "X:=0; Y:=(TCLOSE-TOPEN)*0.0000001; WHILE Y DO BEGIN X:=X+1; Y:=0; END; B:X;"},
    {"a number of the VARIABLE section given a series",
     "A: MA(TCLOSE,20)+REF(TCLOSE,1);",
     "基准:=MA(TCLOSE,20); IF TCLOSE>0 THEN X:=基准; B: X+REF(TCLOSE,1);"},
    // Built-ins that give no block leave invalid values, and no fault.
    {"a window routine of the registration pass",
     "A: IF(TCLOSE>0, ALL(TCLOSE,5), 1);",
     "X:=0; IF TCLOSE>0 THEN X:=ALL(TCLOSE,5); IF TCLOSE>0 THEN X:=ALL(TCLOSE>TOPEN,3); B:X;"},
    {"COUNT of a computed comparison",
     "A: COUNT(TCLOSE>TOPEN,5);",
     "X:=0; IF TCLOSE>0 THEN X:=COUNT(TCLOSE>TOPEN,5); B:X;"},
    {"REF, MA, SUM and HHV of computed expressions",
     "A: REF(TCLOSE-TOPEN,1)+MA(THIGH-TLOW,3)+SUM(TCLOSE*2,4)+HHV(-TCLOSE,3);",
     "X:=0; IF TCLOSE>0 THEN X:=REF(TCLOSE-TOPEN,1)+MA(THIGH-TLOW,3)+SUM(TCLOSE*2,4)+HHV(-TCLOSE,3); B:X;"},
    {"a series function of a series function",
     "A: COUNT(MA(TCLOSE,3)>MA(TCLOSE,6),4);",
     "X:=0; FOR I=1 TO 1 DO X:=COUNT(MA(TCLOSE,3)>MA(TCLOSE,6),4); B:X;"},
    {"in a WHILE condition",
     "A: IF(COUNT(TCLOSE>TOPEN,3)>1, 1, 0);",
     "X:=0; Y:=1; WHILE Y AND COUNT(TCLOSE>TOPEN,3)>1 DO BEGIN X:=1; Y:=0; END; B:X;"},
    {"of a variable the loop assigns: the series as it stands at the bar",
     "A: SUM(TCLOSE*1,3);",
     "Y:=0; X:=0; IF TCLOSE>0 THEN BEGIN Y:=TCLOSE; X:=SUM(Y*1,3); END; B:X;"},
    {"series functions of prices",
     "A: MA(TCLOSE,5)+REF(TCLOSE,1)-HHV(THIGH,3)+LLV(TLOW,3);",
     "X:=0; IF TCLOSE>0 THEN X:=MA(TCLOSE,5)+REF(TCLOSE,1)-HHV(THIGH,3)+LLV(TLOW,3); B:X;"},
};
// clang-format on

TEST_F(BuiltinsLua, WholeSeriesAndPerBarCodeAgree) {
  for (const Twin& twin : kTwins) {
    FormulaTestDriver driver;
    // Both forms are compiled into one formula and so run over the same bars in the same
    // calculation. The VARIABLE line in front declares the names that some twins need, the loop
    // counter among them; a new twin using another such name has to extend it.
    std::map<std::string, std::vector<double>> got =
        Run("VARIABLE: I=0, 基准=0;\n" + std::string(twin.whole) + "\n" + twin.perBar, driver);
    const std::vector<double>& a = got["A"];
    const std::vector<double>& b = got["B"];
    // Outputs begin after the offset, so an offset of n leaves 300 - n values. This holds for
    // finite windows only; a twin with EMA or SMA would bring in the offset INT32_MAX, and the
    // difference would no longer be a length.
    ASSERT_EQ(a.size(), static_cast<size_t>(kBars - driver.env->GetDpOffset())) << twin.name;
    ASSERT_EQ(b.size(), a.size()) << twin.name;
    for (size_t i = 0; i < a.size(); ++i)
      ASSERT_NEAR(a[i], b[i], 1e-9 * std::max(1.0, std::fabs(a[i]))) << twin.name << " at " << i;
  }
}

// The truth of IF and the divisor of DIV at their thresholds, whole-series
// and per bar alike: true only beyond 1e-06 from zero, and a division by a
// divisor below 6e-08 in magnitude gives 0.
TEST_F(BuiltinsLua, TruthAndDivisionThresholdsAgreeAtTheirEdges) {
  // The same threshold value twice: as text for the formula and as a number for the expected
  // result. The two must denote the same value, or the edge tested is not the edge expected.
  struct Edge {
    const char* value;
    double number;
  };
  const Edge truths[] = {{"0.000001", 1e-06},
                         {"-0.000001", -1e-06},
                         {"0.0000010000001", 1.0000001e-06},
                         {"-0.0000010000001", -1.0000001e-06},
                         {"0.0000009999999", 9.999999e-07},
                         {"0", 0}};
  for (const Edge& edge : truths) {
    // TCLOSE-TCLOSE is exactly 0 at each bar, so the expression equals the edge value but is still
    // computed from a series and does not reach the built-in as a plain constant.
    const std::string v = std::string("(TCLOSE-TCLOSE+") + edge.value + ")";
    FormulaTestDriver driver;
    std::map<std::string, std::vector<double>> got =
        Run("A: IF(" + v + ", 1, 2);\nX:=0; IF " + v + " THEN X:=1; ELSE X:=2; B:X;", driver);
    // The comparison is strict: 1e-06 itself counts as false and gives 2, while 1.0000001e-06
    // gives 1. The sign plays no part.
    const double want = std::fabs(edge.number) > 1e-06 ? 1 : 2;
    // No window is used, so the offset is 0 and all 300 bars are there. The check also guards the
    // indexing below.
    ASSERT_EQ(got["A"].size(), static_cast<size_t>(kBars)) << edge.value;
    ASSERT_EQ(got["B"].size(), got["A"].size()) << edge.value;
    for (int i = 0; i < kBars; ++i) {
      ASSERT_EQ(got["A"][i], want) << edge.value << " at " << i;
      ASSERT_EQ(got["B"][i], want) << edge.value << " at " << i;
    }
  }
  const Edge divisors[] = {{"0.00000006", 6e-08},
                           {"-0.00000006", -6e-08},
                           {"0.0000000599999", 5.99999e-08},
                           {"-0.0000000599999", -5.99999e-08},
                           {"0", 0}};
  for (const Edge& edge : divisors) {
    const std::string v = std::string("(TCLOSE-TCLOSE+") + edge.value + ")";
    FormulaTestDriver driver;
    std::map<std::string, std::vector<double>> got =
        Run("A: TCLOSE/" + v + ";\nX:=0; IF TCLOSE>0 THEN X:=TCLOSE/" + v + "; B:X;", driver);
    ASSERT_EQ(got["A"].size(), static_cast<size_t>(kBars)) << edge.value;
    ASSERT_EQ(got["B"].size(), got["A"].size()) << edge.value;
    for (int i = 0; i < kBars; ++i) {
      // The close of the test bars written out again, independent of TestBarAt: bar 1 has 10 + 37
      // / 10 + 1 / 20 = 13.75. Results are compared exactly, so the order of these operations
      // matters to the last bit.
      const double close = 10 + ((i * 37) % 101) / 10.0 + i / 20.0;
      // Here the edge itself still divides: 6e-08 gives close / 6e-08, about 1.67e8 for the close
      // of 10 at bar 0, and 5.99999e-08 gives 0.
      const double want = std::fabs(edge.number) < 6e-08 ? 0 : close / edge.number;
      ASSERT_EQ(got["A"][i], want) << edge.value << " at " << i;
      ASSERT_EQ(got["B"][i], want) << edge.value << " at " << i;
    }
  }
}

// The library's records carry argument bounds, so a call outside them is
// refused with 0210 rather than run.
TEST_F(BuiltinsLua, CallsOutsideTheRecordsArgumentBoundsAreRefused) {
  for (const exprfront::APIInfo* record : qor_formula::FormulaManager::GetInstance()->Records()) {
    // A record with a negative minimum, or a maximum below its minimum, would make the bounds
    // check refuse or admit the wrong calls, so this is checked for the whole catalogue before
    // single calls are tried.
    EXPECT_GE(record->min_args, 0) << record->name;
    EXPECT_GE(record->max_args, record->min_args) << record->name;
  }
  struct Case {
    const char* formula;
    bool accepted;
  };
  // The cases lie on both sides of the bounds: MA with one, two and three arguments, MAX below its
  // minimum of two, DRAWTEXT with and without its optional fourth. The last one shows that a call
  // in per-bar code is checked as well.
  const Case cases[] = {
      {"A: MA(TCLOSE);", false},
      {"A: MA(TCLOSE, 5, 6);", false},
      {"A: MA(TCLOSE, 5);", true},
      {"A: MAX(TCLOSE);", false},
      {"A: MAX(TCLOSE, TOPEN, 3, 4);", true},
      {"DRAWTEXT(1, TLOW);\nA: 1;", false},
      {"DRAWTEXT(1, TLOW, 'T', 2);\nA: 1;", true},
      {"X:=0; IF TCLOSE>0 THEN X:=REF(TCLOSE); A: X;", false},
  };
  for (const Case& c : cases) {
    Translation t = Translate(c.formula);
    EXPECT_EQ(t.ok, c.accepted) << c.formula << "\n" << t.reports.all;
    if (!c.accepted) {
      // Looking for the code makes sure that the formula was refused for its argument count and
      // not for some other mistake in its text.
      EXPECT_NE(t.reports.all.find("0210"), std::string::npos) << c.formula << "\n" << t.reports.all;
    }
  }
}

// A drawing inside IF, WHILE or FOR gives the draw record the points its
// whole-series twin gives: the bars where the call is reached, with the
// values of its arguments there.
TEST_F(BuiltinsLua, DrawingsInsideLoopsDrawWhatTheirWholeSeriesTwinsDraw) {
  struct DrawTwin {
    const char* name;
    const char* whole;
    const char* perBar;
  };
  // clang-format off
  const DrawTwin twins[] = {
      {"DRAWTEXT inside IF",
       "DRAWTEXT(TCLOSE>TOPEN, TLOW, 'B');",
       "IF TCLOSE>TOPEN THEN DRAWTEXT(1, TLOW, 'B');"},
      {"STICKLINE inside FOR",
       "STICKLINE(TCLOSE>TOPEN AND THIGH-TCLOSE>1.2, TCLOSE, TOPEN, 3, 1);",
       "FOR I=1 TO 1 DO IF TCLOSE>TOPEN AND THIGH-TCLOSE>1.2 THEN STICKLINE(1, TCLOSE, TOPEN, 3, 1);"},
      {"DRAWTEXT inside WHILE, condition and value of the bar",
       "DRAWTEXT(THIGH-TCLOSE>1.2, TCLOSE*2, 'W');",
       "Y:=THIGH-TCLOSE; WHILE Y>1.2 DO BEGIN DRAWTEXT(1, TCLOSE*2, 'W'); Y:=0; END;"},
      {"DRAWLINE inside IF",
       "DRAWLINE(TCLOSE>TOPEN, TCLOSE, TCLOSE<TOPEN, TOPEN, 0);",
       "IF TCLOSE>0 THEN DRAWLINE(TCLOSE>TOPEN, TCLOSE, TCLOSE<TOPEN, TOPEN, 0);"},
  };
  // clang-format on
  for (const DrawTwin& twin : twins) {
    std::vector<DrawPoint> points[2];
    const std::string formulas[2] = {std::string(twin.whole),
                                     "VARIABLE: I=0;\nY:=0;\n" + std::string(twin.perBar)};
    for (int side = 0; side < 2; ++side) {
      FormulaTestDriver driver;
      // The output A is added so that the formula has one besides its drawing; the returned values
      // are not used here.
      Run(formulas[side] + "\nA: TCLOSE;", driver);
      const std::map<int, _DrawInfo>& draws = *driver.env->GetAllDraws().at("600000");
      // One drawing statement has one key, however many bars or loop passes reach it.
      ASSERT_EQ(draws.size(), 1u) << twin.name << " side " << side;
      // Copied, because the map belongs to the driver, which is gone at the end of this pass.
      points[side] = draws.begin()->second.points;
    }
    // Two empty lists would agree as well, so a condition that is never true must not count as a
    // match.
    ASSERT_FALSE(points[0].empty()) << twin.name;
    ASSERT_EQ(points[1].size(), points[0].size()) << twin.name;
    for (size_t i = 0; i < points[0].size(); ++i) {
      EXPECT_EQ(points[1][i].pos, points[0][i].pos) << twin.name << " point " << i;
      EXPECT_EQ(points[1][i].value, points[0][i].value) << twin.name << " point " << i;
      EXPECT_EQ(points[1][i].data, points[0][i].data) << twin.name << " point " << i;
    }
  }
}

// Arguments of one kind for every parameter, over the test readers.
std::string Arguments(const exprfront::APIInfo& record, int kind) {
  // Indexed by kind, 0 to 3. The last entry only names Y, so the formulas built around these
  // arguments have to assign Y before the call.
  static const char* const kBlocks[4] = {"TCLOSE", "2", "TCLOSE>TOPEN", "Y"};
  return qor_formula_test::BuiltinArguments(record, kind, kBlocks);
}

// Every built-in of the library that formulas call, inside IF, WHILE and FOR,
// with arguments of each kind: what translates runs both passes without a
// Lua error (and, in the sanitizer builds, without a fault).
TEST_F(BuiltinsLua, EveryBuiltinRunsInsideIfWhileAndFor) {
  int ran = 0;
  // MAX and MIN are exempt from the flag test because formulas do call them by name.
  for (const exprfront::APIInfo* record : qor_formula::FormulaManager::GetInstance()->Records()) {
    // The memory helpers and operators are the code writer's own.
    if ((record->flags & exprfront::kCallRuntime && record->name != "MAX" && record->name != "MIN") ||
        record->library != "qor_formula")
      continue;
    for (int kind = 0; kind < 4; ++kind) {
      const std::string call = record->name + Arguments(*record, kind);
      // A built-in that returns text needs the text variable S as its target; the others go to X,
      // which the output A then reads.
      const std::string statement =
          record->result_type == exprfront::kResultText ? "S := " + call + ";" : "X := " + call + ";";
      // Y is assigned inside each block before the call, so kind 3 passes a value of the current
      // bar. The WHILE runs its body once: Y starts at TCLOSE, falls to TCLOSE - 1 and is then no
      // longer above the limit. The FOR runs twice, with Y at TCLOSE and at twice that.
      const std::string blocks[] = {
          "IF TCLOSE > TOPEN THEN BEGIN Y := TCLOSE - TOPEN; " + statement + " END;",
          "Y := TCLOSE; WHILE Y > TCLOSE - 1 DO BEGIN Y := Y - 1; " + statement + " END;",
          "FOR I = 1 TO 2 DO BEGIN Y := TCLOSE * I; " + statement + " END;",
      };
      for (const std::string& block : blocks) {
        const std::string formula = "VARIABLE: I=0, S='';\nX := 0; Y := 0;\n" + block + "\nA: X;";
        Translation t = Translate(formula);
        // A refusal is allowed, since not every argument kind suits every built-in, but it has to
        // come with a report. Such a formula is not counted as run.
        if (!t.ok) {
          EXPECT_FALSE(t.reports.all.empty()) << formula;
          continue;
        }
        FormulaTestDriver driver;
        driver.Configure({"600000"}, "EVERY", t.script);
        EXPECT_EQ(driver.Register(&t, Times(60)), "") << formula << "\n" << t.script;
        EXPECT_EQ(driver.Calculate(), "") << formula << "\n" << t.script;
        ++ran;
      }
    }
  }
  // Each record yields 4 kinds times 3 blocks, 12 formulas, so the bound asks for more than the
  // full set of 50 records. It keeps the test from passing when nearly everything is refused.
  EXPECT_GT(ran, 600) << "formulas run";
}

// The corpus text with the bar readers it names (C, O, H, L and their long
// names) read from the test readers; quoted texts stay as they are, and a
// GBK character is taken whole so that its trail byte is not read as a letter.
std::string WithTestReaders(const std::string& text) {
  static const std::map<std::string, std::string> kReaders = {
      {"C", "TCLOSE"}, {"CLOSE", "TCLOSE"}, {"O", "TOPEN"}, {"OPEN", "TOPEN"},
      {"H", "THIGH"},  {"HIGH", "THIGH"},   {"L", "TLOW"},  {"LOW", "TLOW"}};
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A text ends at the next quote of the same sort, so a double quote may stand inside single
    // quotes. Without a closing quote the rest of the input is copied unchanged.
    if (c == '\'' || c == '"') {
      const size_t end = text.find(static_cast<char>(c), i + 1);
      const size_t stop = end == std::string::npos ? text.size() : end + 1;
      out.append(text, i, stop - i);
      i = stop;
    } else if (std::isalnum(c) || c == '_' || c >= 0x80) {
      // Takes the longest run of letters, digits, underscores and double-byte characters as one
      // word, so that only whole words are replaced: C>O becomes TCLOSE>TOPEN, while the C in MACD
      // stays.
      size_t j = i;
      while (j < text.size()) {
        const unsigned char d = static_cast<unsigned char>(text[j]);
        if (d >= 0x80)
          j += 2;
        else if (std::isalnum(d) || d == '_')
          ++j;
        else
          break;
      }
      // A lead byte at the very end of the text makes the step of two pass the end: with size 3
      // and the lead byte at 2, j becomes 4 and is brought back to 3.
      j = std::min(j, text.size());
      std::string word = text.substr(i, j - i);
      std::string upper = word;
      // Only the copy used for the lookup is upper-cased, so close is found as CLOSE while an
      // unknown word keeps its own spelling. The cast matters because toupper is undefined for
      // negative values, which a signed char above 0x7F would give.
      for (char& u : upper) u = static_cast<char>(std::toupper(static_cast<unsigned char>(u)));
      auto it = kReaders.find(upper);
      out += it == kReaders.end() ? word : it->second;
      i = j;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Every formula of both translator fuzz corpora that translates against the
// library's catalogue runs both passes in LuaJIT without a Lua error.
TEST_F(BuiltinsLua, FuzzCorporaFormulasRunOverTheLibrary) {
  int accepted = 0, files = 0;
  for (const char* corpus : {"exprfront_translate", "exprfront"}) {
    const std::string folder = QOR_SOURCE_DIR "/fuzz/corpus/" + std::string(corpus);
    std::vector<qor_platform::DirEntry> entries;
    ASSERT_TRUE(qor_platform::ListDirectory(folder, "*", &entries)) << folder;
    for (const qor_platform::DirEntry& entry : entries) {
      if (entry.directory) continue;
      const std::string& name = entry.name;
      // Opened in binary mode so that the corpus bytes reach the translator as they are stored.
      std::ifstream file(folder + "/" + name, std::ios::binary);
      std::stringstream text;
      text << file.rdbuf();
      ++files;
      // N and M are declared as parameters here and receive their values, 5 and 3, in Configure
      // below; the two lists have to name the same parameters.
      Translation t = Translate(WithTestReaders(text.str()), {"N", "M"});
      // Corpus entries need not be valid formulas, so a refusal is passed over without asking for
      // a report.
      if (!t.ok) continue;
      ++accepted;
      FormulaTestDriver driver;
      driver.Configure({"600000"}, "CORPUS", t.script, kRunTypeFormula, {{"N", 5}, {"M", 3}});
      driver.Request(1, &chart_);
      EXPECT_EQ(driver.Register(&t, Times(kBars)), "") << corpus << "/" << name << "\n" << t.script;
      EXPECT_EQ(driver.Calculate(), "") << corpus << "/" << name << "\n" << t.script;
    }
  }
  // These bounds catch a corpus folder that is nearly empty, or a catalogue that refuses almost
  // all of it, in which case the loop would have checked next to nothing.
  EXPECT_GE(files, 20);
  EXPECT_GE(accepted, 6);
}

// Every built-in outside loops too: as a statement, an output, an operand and
// a condition, with arguments of each kind; what translates runs both passes
// without a Lua error.
TEST_F(BuiltinsLua, EveryBuiltinRunsAsStatementOperandAndCondition) {
  int ran = 0;
  for (const exprfront::APIInfo* record : qor_formula::FormulaManager::GetInstance()->Records()) {
    if ((record->flags & exprfront::kCallRuntime && record->name != "MAX" && record->name != "MIN") ||
        record->library != "qor_formula")
      continue;
    for (int kind = 0; kind < 4; ++kind) {
      const std::string call = record->name + Arguments(*record, kind);
      const std::string target = record->result_type == exprfront::kResultText ? "S := " : "X := ";
      // The four places a call can stand in whole-series code. Y is assigned first in each, as
      // kind 3 needs, and the first form declares S because a text result goes there. A text
      // built-in may be refused as an operand or condition, which the loop below accepts if it is
      // reported.
      const std::string formulas[] = {
          "VARIABLE: S='';\nY:=TCLOSE-TOPEN;\n" + target + call + ";\nA: Y;",
          "Y:=TCLOSE-TOPEN;\nA: " + call + ";",
          "Y:=TCLOSE-TOPEN;\nA: " + call + " + 1;",
          "Y:=TCLOSE-TOPEN;\nA: IF(" + call + ", 1, 2);",
      };
      for (const std::string& formula : formulas) {
        Translation t = Translate(formula);
        if (!t.ok) {
          EXPECT_FALSE(t.reports.all.empty()) << formula;
          continue;
        }
        FormulaTestDriver driver;
        driver.Configure({"600000"}, "EVERY", t.script);
        EXPECT_EQ(driver.Register(&t, Times(60)), "") << formula << "\n" << t.script;
        EXPECT_EQ(driver.Calculate(), "") << formula << "\n" << t.script;
        ++ran;
      }
    }
  }
  // Here a record yields 4 kinds times 4 forms, 16 formulas, so more than 37 records' worth have
  // to run.
  EXPECT_GT(ran, 600) << "formulas run";
}

// MAX and MIN with their argument count, and unary built-ins, as the
// translator calls them, against the bars themselves.
TEST_F(BuiltinsLua, ExtremesAndUnaryBuiltinsThroughTheFfi) {
  FormulaTestDriver driver;
  std::map<std::string, std::vector<double>> got =
      Run("A: MAX(TCLOSE, TOPEN, 3);\nB: MIN(TCLOSE, TOPEN);\nCC: SQRT(ABS(TCLOSE - TOPEN));\n"
          "D: NOT(TCLOSE > TOPEN);\nE: MOD(TCLOSE, 3) + INTPART(TCLOSE);\n",
          driver);
  std::vector<double> open(kBars), close(kBars);
  for (int i = 0; i < kBars; ++i) {
    // The bars are computed again from their formula, so the expected values do not pass through
    // the series store that the built-ins read from.
    close[i] = 10 + ((i * 37) % 101) / 10.0 + i / 20.0;
    // The open lies between 0.3 below and 0.3 above the close and equals it when i % 7 is 3. Those
    // bars test the edge of D: at bar 3 the close is not above the open, so NOT gives 1.
    open[i] = close[i] + ((i % 7) - 3) / 10.0;
  }
  ASSERT_EQ(got["A"].size(), static_cast<size_t>(kBars));
  for (int i = 0; i < kBars; ++i) {
    // The constant 3 mixes a number into the argument list. It never wins, because the closes
    // start at 10 and the opens at 9.7, so a wrong argument count or a misread number would show.
    EXPECT_EQ(got["A"][i], std::max({close[i], open[i], 3.0})) << i;
    EXPECT_EQ(got["B"][i], std::min(close[i], open[i])) << i;
    // The square root is allowed the few units in the last place of EXPECT_DOUBLE_EQ; the other
    // outputs have to match exactly.
    EXPECT_DOUBLE_EQ(got["CC"][i], std::sqrt(std::fabs(close[i] - open[i]))) << i;
    EXPECT_EQ(got["D"][i], close[i] > open[i] ? 0.0 : 1.0) << i;
    // MOD works on the whole part of its operand: a close of 13.75 gives 13 % 3 = 1, and with
    // INTPART the sum is 14.
    EXPECT_EQ(got["E"][i], static_cast<int>(close[i]) % 3 + std::trunc(close[i])) << i;
  }
}

}  // namespace
}  // namespace qor_formula_test
