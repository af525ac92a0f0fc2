// Bars without data in per-bar code, over the real libqor_formula.so: each
// formula written once as whole-series code and once inside IF, WHILE or FOR
// gives the same value at every bar of a series whose inputs hold invalid
// values at the start, in the middle and at the end, with and without a
// calculation start inside the series.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "formula_test_driver.h"
#include "test_bars.h"
#include "test_series.h"

namespace qor_formula_test {
namespace {

constexpr int kBars = 240;
constexpr double kNone = qor_formula::kInvalidValue;

// Bars 0-5 have no data in any field and THIGH starts at 9; TCLOSE has no
// data at 100, every field at 150-152 and the last 4 bars; TOPEN none at 200.
void SetGappedBars(const char* object) {
  std::vector<double> open(kBars), high(kBars), low(kBars), close(kBars);
  // The gaps only overwrite prices already stored for the bar, so they must come after the
  // assignment. At bar 7 just the high is missing, at bar 100 just the close, at bar 151 all four,
  // and the closing gap covers bars 236 to 239.
  for (int i = 0; i < kBars; ++i) {
    const TestBar bar = TestBarAt(i);
    open[i] = bar.open, high[i] = bar.high, low[i] = bar.low, close[i] = bar.close;
    const bool none = i < 6 || (i >= 150 && i <= 152) || i >= kBars - 4;
    if (none) open[i] = high[i] = low[i] = close[i] = kNone;
    if (i < 9) high[i] = kNone;
    if (i == 100) close[i] = kNone;
    if (i == 200) open[i] = kNone;
  }
  TestSeriesSet(object, "open", open.data(), kBars);
  TestSeriesSet(object, "high", high.data(), kBars);
  TestSeriesSet(object, "low", low.data(), kBars);
  TestSeriesSet(object, "close", close.data(), kBars);
}

// One time per bar, a day of 86400 seconds apart. The last one, 1700000000 + 239 * 86400 =
// 1720649600, still fits in int32_t.
std::vector<int32_t> Times() {
  std::vector<int32_t> times(kBars);
  for (int i = 0; i < kBars; ++i) times[i] = 1700000000 + i * 86400;
  return times;
}

// A formula run once over the gapped bars, every bar posted.
struct GappedRun {
  // Does the whole run in the constructor and copies out what the tests compare, because the
  // driver releases its environment when the constructor ends. The checks are EXPECT since gtest's
  // ASSERT macros cannot be used in a constructor. A formula that fails to translate leaves
  // outputs and points empty, so the tests' size checks stop before any indexing.
  GappedRun(const std::string& formula, int calc_base) {
    Translation t = Translate(formula);
    script = t.script;
    EXPECT_TRUE(t.ok) << formula << "\n" << t.reports.all;
    if (!t.ok) return;
    FormulaTestDriver driver;
    driver.Configure({"600000"}, "GAPS", t.script);
    EXPECT_EQ(driver.Register(&t, Times()), "") << formula;
    driver.env->dp_offset = 0;
    // Set after the registration pass, so that only the calculation pass sees the start position.
    driver.env->calc_base = calc_base;
    EXPECT_EQ(driver.Calculate(), "") << formula;
    for (const OutputInfo& info : *driver.env->GetAllOutputs().at("600000")) {
      // The entry is created even when the output has no block, so such an output shows up as an
      // empty vector.
      std::vector<double>& values = outputs[info.name];
      if (info.block) values.assign(info.block->data, info.block->data + info.block->count);
    }
    // Looked up with find, as a formula that draws nothing may have no entry for the object.
    auto draws = driver.env->GetAllDraws().find("600000");
    if (draws != driver.env->GetAllDraws().end())
      for (const auto& draw : *draws->second) points.push_back(draw.second.points);
  }
  std::string script;
  std::map<std::string, std::vector<double>> outputs;
  std::vector<std::vector<DrawPoint>> points;  // by draw key
};

// Equal means bit for bit, without any tolerance, so 0.0 and -0.0 differ. Two NaNs count as equal
// whatever their bits, since a NaN is the one value unequal to itself.
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }

// Both halves go into one script, so A and B are computed in the same run from the same bars. Many
// of the per-bar halves use FOR I=1 TO 1, which runs the body once and leaves the arithmetic
// unchanged while placing it inside a loop.
struct Twin {
  const char* name;
  const char* whole;   // defines the output A
  const char* perBar;  // defines the output B
};

// clang-format off
const Twin kTwins[] = {
    {"arithmetic", "A: TCLOSE*2;", "X:=0; FOR I=1 TO 1 DO X:=TCLOSE*2; B:X;"},
    {"sum of inputs that start apart", "A: TCLOSE+THIGH;", "X:=0; FOR I=1 TO 1 DO X:=TCLOSE+THIGH; B:X;"},
    {"a chain of operators", "A: (TCLOSE-TOPEN)*3+THIGH/2-1;",
     "X:=0; FOR I=1 TO 1 DO X:=(TCLOSE-TOPEN)*3+THIGH/2-1; B:X;"},
    {"division", "A: (TCLOSE-TOPEN)/(THIGH-TLOW);",
     "X:=0; FOR I=1 TO 1 DO X:=(TCLOSE-TOPEN)/(THIGH-TLOW); B:X;"},
    {"comparisons", "A: (TCLOSE>TOPEN)+(TCLOSE<=THIGH)*2+(TLOW=TOPEN)*4;",
     "X:=0; FOR I=1 TO 1 DO X:=(TCLOSE>TOPEN)+(TCLOSE<=THIGH)*2+(TLOW=TOPEN)*4; B:X;"},
    {"logical operators", "A: TCLOSE>TOPEN AND THIGH>TCLOSE OR TLOW;",
     "X:=0; FOR I=1 TO 1 DO X:=TCLOSE>TOPEN AND THIGH>TCLOSE OR TLOW; B:X;"},
    {"unary minus", "A: -(TCLOSE-TOPEN)+(-TCLOSE);", "X:=0; FOR I=1 TO 1 DO X:=-(TCLOSE-TOPEN)+(-TCLOSE); B:X;"},
    {"operators on numbers", "A: TCLOSE-TCLOSE+(1+2)*3;", "X:=0; FOR I=1 TO 1 DO X:=TCLOSE-TCLOSE+(1+2)*3; B:X;"},
    {"a condition without data takes neither branch",
     "A: IF(TCLOSE>TOPEN, 1, 2);", "IF TCLOSE>TOPEN THEN X:=1; ELSE X:=2; B:X;"},
    {"a one-armed IF does not signal where there is no data",
     "A: IF(TCLOSE>TOPEN, 1, 0);", "X:=TCLOSE-TCLOSE; IF TCLOSE>TOPEN THEN X:=1; B:X;"},
    {"a numeric condition", "A: IF(TCLOSE-TOPEN, 1, 2);", "IF TCLOSE-TOPEN THEN X:=1; ELSE X:=2; B:X;"},
    {"a series as the condition", "A: IF(THIGH, 1, 2);", "IF THIGH THEN X:=1; ELSE X:=2; B:X;"},
    {"a logical condition", "A: IF(TCLOSE>TOPEN OR THIGH>20, TCLOSE, TOPEN);",
     "IF TCLOSE>TOPEN OR THIGH>20 THEN X:=TCLOSE; ELSE X:=TOPEN; B:X;"},
    {"nested IF", "A: IF(TCLOSE>TOPEN, IF(TCLOSE-TLOW>1.2, 1, 2), 3);",
     "IF TCLOSE>TOPEN THEN IF TCLOSE-TLOW>1.2 THEN X:=1; ELSE X:=2; ELSE X:=3; B:X;"},
    {"a WHILE condition", "A: IF(TCLOSE>TOPEN, 1, 0);",
     "X:=TCLOSE-TCLOSE; Y:=TCLOSE>TOPEN; WHILE Y DO BEGIN X:=1; Y:=0; END; B:X;"},
    {"FOR bounds", "A: TCLOSE-TCLOSE+2;", "X:=TCLOSE-TCLOSE; FOR I=1 TO TCLOSE-TCLOSE+2 DO X:=X+1; B:X;"},
    {"a variable the loop assigns", "A: TCLOSE*2+1;",
     "FOR I=1 TO 1 DO BEGIN Y:=TCLOSE; X:=Y*2; X:=X+1; END; B:X;"},
    {"series functions", "A: REF(TCLOSE,1)+MA(TCLOSE-TOPEN,3)+COUNT(TCLOSE>TOPEN,4);",
     "X:=0; FOR I=1 TO 1 DO X:=REF(TCLOSE,1)+MA(TCLOSE-TOPEN,3)+COUNT(TCLOSE>TOPEN,4); B:X;"},
    {"a per-bar call of a price", "A: MA(TCLOSE,3)*2;", "X:=0; FOR I=1 TO 1 DO X:=MA(TCLOSE,3)*2; B:X;"},
    {"a series function of a variable the loop assigns", "A: SUM(TCLOSE*1,3)-1;",
     "X:=0; FOR I=1 TO 1 DO BEGIN Y:=TCLOSE; X:=SUM(Y*1,3)-1; END; B:X;"},
};
// clang-format on

TEST(InvalidBars, WholeSeriesAndPerBarCodeAgreeOnEveryBar) {
  TestSeriesClear();
  SetGappedBars("600000");
  // Start 0 leaves the gap at the front to the data alone; start 12 lies beyond it, as even the
  // high has data from bar 9.
  for (int calc_base : {0, 12}) {
    for (const Twin& twin : kTwins) {
      GappedRun run("VARIABLE: I=0;\n" + std::string(twin.whole) + "\n" + twin.perBar, calc_base);
      const std::string& script = run.script;
      // A missing output becomes an empty vector here and fails the size check. Adding "B" to the
      // std::map does not invalidate the reference to "A".
      const std::vector<double>& a = run.outputs["A"];
      const std::vector<double>& b = run.outputs["B"];
      ASSERT_EQ(a.size(), static_cast<size_t>(kBars)) << twin.name;
      ASSERT_EQ(b.size(), a.size()) << twin.name;
      int invalid = 0;
      for (int i = 0; i < kBars; ++i) {
        ASSERT_TRUE(Same(a[i], b[i])) << twin.name << " (calculation start " << calc_base << ") at " << i
                                      << ": " << a[i] << " against " << b[i] << "\n"
                                      << script;
        invalid += a[i] == kNone;
      }
      // Two halves that both turned missing data into numbers would still agree, so the invalid
      // bars are counted as well. Start 0 needs at least 6, for bars 0 to 5, and start 12 at least
      // 12. It is a lower bound because the later gaps add more.
      EXPECT_GE(invalid, calc_base > 6 ? calc_base : 6)
          << twin.name << ": bars without data stay invalid";
    }
  }
}

// A drawing inside IF, WHILE or FOR draws where its whole-series twin does:
// never at a bar where its condition has no data.
TEST(InvalidBars, DrawingsInsideLoopsDrawWhereTheirTwinsDraw) {
  TestSeriesClear();
  SetGappedBars("600000");
  // The whole-series half passes its condition to the drawing function. The per-bar half passes 1
  // and leaves the decision to the IF or WHILE around the call; the WHILE twin sets Y to 0 after
  // drawing, so it draws once per bar.
  struct DrawTwin {
    const char* whole;
    const char* perBar;
  };
  // clang-format off
  const DrawTwin twins[] = {
      {"DRAWTEXT(TCLOSE>TOPEN, TLOW, 'B');", "IF TCLOSE>TOPEN THEN DRAWTEXT(1, TLOW, 'B');"},
      {"DRAWTEXT(THIGH-TCLOSE>1.2, TCLOSE*2, 'W');",
       "Y:=THIGH-TCLOSE; WHILE Y>1.2 DO BEGIN DRAWTEXT(1, TCLOSE*2, 'W'); Y:=0; END;"},
      {"STICKLINE(TCLOSE>TOPEN, TCLOSE, TOPEN, 3, 1);",
       "FOR I=1 TO 1 DO IF TCLOSE>TOPEN THEN STICKLINE(1, TCLOSE, TOPEN, 3, 1);"},
  };
  // clang-format on
  for (int calc_base : {0, 12}) {
    for (const DrawTwin& twin : twins) {
      // The twins run separately, unlike the value twins, so that each run holds a single drawing
      // and points[0] is the one to compare.
      GappedRun whole(std::string(twin.whole) + "\nA: TCLOSE;", calc_base);
      GappedRun perBar("VARIABLE: I=0;\nY:=0;\n" + std::string(twin.perBar) + "\nA: TCLOSE;", calc_base);
      ASSERT_EQ(whole.points.size(), 1u) << twin.whole;
      ASSERT_EQ(perBar.points.size(), 1u) << twin.perBar << "\n" << perBar.script;
      const std::vector<DrawPoint>& want = whole.points[0];
      const std::vector<DrawPoint>& got = perBar.points[0];
      // Without this, two drawings with no points at all would pass as equal.
      ASSERT_FALSE(want.empty()) << twin.whole;
      ASSERT_EQ(got.size(), want.size()) << twin.perBar << "\n" << perBar.script;
      // Points are paired by index, so the twins must also produce them in the same order.
      for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].pos, want[i].pos) << twin.perBar << " point " << i;
        EXPECT_TRUE(Same(got[i].value, want[i].value)) << twin.perBar << " point " << i;
        EXPECT_EQ(got[i].data, want[i].data) << twin.perBar << " point " << i;
        // No point may lie before the first bar with data or before the calculation start: the
        // limit is 6 for start 0 and 12 for start 12.
        EXPECT_GE(got[i].pos, std::max(6, calc_base)) << twin.perBar << " point " << i;
      }
    }
  }
}

}  // namespace
}  // namespace qor_formula_test
