// One formula, one answer: each expression written once as whole-series code
// and once inside IF, FOR or WHILE, run by LuaJIT over the same bars, gives
// the same value at every bar.
#include <gtest/gtest.h>

#include "bar_series.h"
#include "translate_support.h"

namespace exprfront_test {
namespace {

constexpr int kBars = 300;

struct Twin {
  const char* name;
  const char* whole;   // defines the output A
  const char* perBar;  // defines the output B
  size_t from = 0;     // the first bar compared
};

// clang-format off
const Twin kTwins[] = {
    {"a condition within 1e-06 of zero is false",
     "A: IF((C-O)*0.0000001, 1, 2);",
     "X:=0; IF (C-O)*0.0000001 THEN X:=1; ELSE X:=2; B:X;"},
    {"a divisor within 6e-08 of zero gives 0",
     "A: C/((C-O)*0.00000001);",
     "X:=0; IF C>0 THEN X:=C/((C-O)*0.00000001); B:X;"},
    {"a divisor of exactly zero gives 0",
     "A: C/(C-C);",
     "X:=0; FOR I=1 TO 1 DO X:=C/(C-C); B:X;"},
    {"comparisons and logical operators",
     "A: (C>O) AND (H-C>0.5) OR C<L OR C=O;",
     "X:=0; IF C>0 THEN X:=(C>O) AND (H-C>0.5) OR C<L OR C=O; B:X;"},
    {"logical operators test against exactly zero",
     "A: ((C-O)*0.0000001) AND 1;",
     "X:=0; IF C>0 THEN X:=((C-O)*0.0000001) AND 1; B:X;"},
    {"nested IF",
     "A: IF(C>O, IF(H-C>0.3, 1, 2), 3);",
     "X:=0; IF C>O THEN IF H-C>0.3 THEN X:=1; ELSE X:=2; ELSE X:=3; B:X;"},
    {"a near-zero WHILE condition",
     "A: IF((C-O)*0.0000001, 1, 0);",
     "X:=0; Y:=(C-O)*0.0000001; WHILE Y DO BEGIN X:=X+1; Y:=0; END; B:X;"},
    {"a number of the VARIABLE section given a series",
     "A: MA(C,20)+REF(C,1);",
     "基准:=MA(CLOSE,20); IF C>0 THEN X:=基准; B: X+REF(C,1);", 19},
    // Built-ins that give no block leave invalid values, and no fault.
    {"a window routine of the registration pass",
     "A: IF(C>0, FIRSTPASS(C,5), 1);",
     "X:=0; IF C>0 THEN X:=FIRSTPASS(C,5); IF C>0 THEN X:=FIRSTPASS(C>O,3); B:X;"},
    {"a built-in without data",
     "A: IF(C>0, NODATA, 1);",
     "X:=0; IF C>0 THEN X:=NODATA; B:X;"},
    {"COUNT of a computed comparison",
     "A: COUNT(C>O,5);",
     "X:=0; IF C>0 THEN X:=COUNT(C>O,5); B:X;", 4},
    {"REF, MA, SUM and HHV of computed expressions",
     "A: REF(C-O,1)+MA(H-L,3)+SUM(C*2,4)+HHV(-C,3);",
     "X:=0; IF C>0 THEN X:=REF(C-O,1)+MA(H-L,3)+SUM(C*2,4)+HHV(-C,3); B:X;", 4},
    {"a series function of a series function",
     "A: COUNT(MA(C,3)>MA(C,6),4);",
     "X:=0; FOR I=1 TO 1 DO X:=COUNT(MA(C,3)>MA(C,6),4); B:X;", 9},
    {"in a WHILE condition",
     "A: IF(COUNT(C>O,3)>1, 1, 0);",
     "X:=0; Y:=1; WHILE Y AND COUNT(C>O,3)>1 DO BEGIN X:=1; Y:=0; END; B:X;", 2},
    {"of a variable the loop assigns: the series as it stands at the bar",
     "A: SUM(C*1,3);",
     "Y:=0; X:=0; IF C>0 THEN BEGIN Y:=C; X:=SUM(Y*1,3); END; B:X;", 2},
    // Compared once every window is full: per-bar arithmetic on the invalid
    // values of the first bars does not leave them invalid yet.
    {"series functions of prices",
     "A: MA(C,5)+REF(C,1)-HHV(H,3)+LLV(L,3);",
     "X:=0; IF C>0 THEN X:=MA(C,5)+REF(C,1)-HHV(H,3)+LLV(L,3); B:X;", 4},
};
// clang-format on

TEST(OneAnswer, WholeSeriesAndPerBarCodeAgree) {
  for (const Twin& twin : kTwins) {
    Translation t = Translate("VARIABLE: I=0, 基准=0;\n" + std::string(twin.whole) + "\n" + twin.perBar);
    ASSERT_TRUE(t.ok) << twin.name << "\n" << t.Reports();
    BarRun env = MakeBars(kBars);
    ASSERT_EQ(RunScript(t, env), "") << twin.name << "\n" << t.script;
    const std::vector<double>& a = env.outputs["A"];
    const std::vector<double>& b = env.outputs["B"];
    ASSERT_EQ(a.size(), static_cast<size_t>(kBars)) << twin.name;
    ASSERT_EQ(b.size(), a.size()) << twin.name;
    int differences = 0;
    for (size_t i = twin.from; i < a.size() && differences < 3; ++i) {
      bool same = a[i] == b[i] || std::fabs(a[i] - b[i]) <= 1e-9 * std::max(1.0, std::fabs(a[i]));
      if (!same) ++differences;
      EXPECT_TRUE(same) << twin.name << " at bar " << i << ": " << a[i] << " against " << b[i];
    }
  }
}

// A drawing inside per-bar code draws at the bars where it is reached and its
// condition holds, as the same drawing over the whole series does.
TEST(OneAnswer, DrawingsInsidePerBarCodeDrawWhereTheyAreReached) {
  // clang-format off
  const Twin twins[] = {
      {"a text where a cross holds",
       "DRAWTEXT(CROSS(C,O), LOW, '买');",
       "金叉:=CROSS(C,O); IF 金叉 THEN DRAWTEXT(1,LOW,'买');"},
      {"sticks in a loop, with a condition of their own",
       "STICKLINE(C>O AND H-L>1, H, L, 1, 0);",
       "FOR I=1 TO 2 DO IF C>O THEN STICKLINE(H-L>1, H, L, 1, 0);"},
      {"a flag in WHILE",
       "DRAWFLAG(C>O);",
       "X:=C>O; WHILE X DO BEGIN DRAWFLAG(1); X:=0; END;"},
  };
  // clang-format on
  for (const Twin& twin : twins) {
    Translation t =
        Translate("VARIABLE: I=0;\n" + std::string(twin.whole) + "\n" + twin.perBar + "\nA: C;");
    ASSERT_TRUE(t.ok) << twin.name << "\n" << t.Reports();
    BarRun env = MakeBars(kBars);
    ASSERT_EQ(RunScript(t, env), "") << twin.name << "\n" << t.script;
    ASSERT_EQ(env.draws.size(), 2u) << twin.name;
    EXPECT_FALSE(env.draws[0].empty()) << twin.name;
    EXPECT_EQ(env.draws[0], env.draws[1]) << twin.name << "\n" << t.script;
  }
}

}  // namespace
}  // namespace exprfront_test
