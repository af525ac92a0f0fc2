// Standard indicators and control flow written in the formula language,
// translated, run by LuaJIT over the real runtime and checked against an
// independent computation.
#include <gtest/gtest.h>

#include <functional>

#include "bar_series.h"
#include "translate_support.h"

namespace exprfront_test {
namespace {

// Formula text goes through TranslateAndRun, and ExpectSeries compares the named outputs the
// script leaves in run.env.outputs with vectors computed in C++ from the same bars. Those vectors
// come from Ma, Ema and Extreme, or from a per-bar lambda given to Map. The reference must read
// run.env of the same run, since the bars, the translation and the outputs travel together in one
// RunResult. The registration test calls Translate and RunScript itself, because it has to set a
// flag on the environment before the script starts.
constexpr int kBars = 300;

struct RunResult {
  Translation translation;
  BarRun env = MakeBars(kBars);
  std::string error;
};

RunResult TranslateAndRun(const std::string& formula, const std::vector<std::string>& params = {},
                    const std::map<std::string, double>& values = {}) {
  RunResult run;
  run.translation = Translate(formula, params);
  EXPECT_TRUE(run.translation.ok) << run.translation.Reports();
  // After a failed translation nothing runs and error stays empty, so the check below adds no
  // second failure.
  if (run.translation.ok) run.error = RunScript(run.translation, run.env, values);
  EXPECT_EQ(run.error, "") << run.translation.script;
  return run;
}

// Every position from `from` on equals the expectation within 1e-9; invalid
// positions must be invalid in both.
void ExpectSeries(const RunResult& run, const std::string& name, const std::vector<double>& expected,
                  size_t from = 0) {
  auto it = run.env.outputs.find(name);
  // An ASSERT here leaves only this helper; the calling test goes on to its next output.
  ASSERT_NE(it, run.env.outputs.end()) << "no output " << name;
  const std::vector<double>& got = it->second;
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = from; i < got.size(); ++i) {
    if (expected[i] == kInvalid) {
      EXPECT_EQ(got[i], kInvalid) << name << " at " << i;
    } else {
      EXPECT_NEAR(got[i], expected[i], 1e-9) << name << " at " << i;
    }
  }
}

// Calls f for every index from 0, even for bars that ExpectSeries later skips, so f must cope with
// the first bars itself.
std::vector<double> Map(size_t count, const std::function<double(size_t)>& f) {
  std::vector<double> out(count);
  for (size_t i = 0; i < count; ++i) out[i] = f(i);
  return out;
}

TEST(IndicatorRun, MovingAverageAndExponentialAverage) {
  RunResult run = TranslateAndRun("MA5: MA(CLOSE, 5);\nEMA12: EMA(C, 12);\nMID: (H + L) / 2;");
  ExpectSeries(run, "MA5", Ma(run.env.close, 5));
  ExpectSeries(run, "EMA12", Ema(run.env.close, 12));
  ExpectSeries(run, "MID", Map(kBars, [&](size_t i) { return (run.env.high[i] + run.env.low[i]) / 2; }));
}

TEST(IndicatorRun, MacdWithItsInputSection) {
  RunResult run = TranslateAndRun(
      "INPUT: SHORT(12, 2, 200), LONG(26, 2, 200), MID(9, 2, 200);\n"
      "DIF: EMA(CLOSE, SHORT) - EMA(CLOSE, LONG);\n"
      "DEA: EMA(DIF, MID);\n"
      "MACD: (DIF - DEA) * 2, COLORSTICK;\n");
  // No values are passed in, so the first number of each INPUT entry must take effect: 12, 26 and
  // 9.
  std::vector<double> shortEma = Ema(run.env.close, 12), longEma = Ema(run.env.close, 26);
  std::vector<double> dif = Map(kBars, [&](size_t i) { return shortEma[i] - longEma[i]; });
  std::vector<double> dea = Ema(dif, 9);
  ExpectSeries(run, "DIF", dif);
  ExpectSeries(run, "DEA", dea);
  ExpectSeries(run, "MACD", Map(kBars, [&](size_t i) { return (dif[i] - dea[i]) * 2; }));
  // Stops the test before the next line could index a third output that does not exist.
  ASSERT_EQ(run.translation.outputs.size(), 3u);
  EXPECT_EQ(run.translation.outputs[2].valueType, 3);  // COLORSTICK
}

TEST(IndicatorRun, KdjOverHighestAndLowestWithCallerParameters) {
  RunResult run = TranslateAndRun(
      "RSV := (CLOSE - LLV(LOW, N)) / (HHV(HIGH, N) - LLV(LOW, N)) * 100;\n"
      "K: EMA(RSV, M1 * 2 - 1);\n"
      "D: EMA(K, M2 * 2 - 1);\n"
      "J: 3 * K - 2 * D;\n",
      {"N", "M1", "M2"}, {{"N", 9}, {"M1", 3}, {"M2", 3}});
  std::vector<double> hhv = Extreme(run.env.high, 9, true), llv = Extreme(run.env.low, 9, false);
  std::vector<double> rsv = Map(kBars, [&](size_t i) {
    double range = hhv[i] - llv[i];
    // A divisor this close to zero makes the quotient 0, so a bar with no range expects 0 * 100 =
    // 0 instead of an infinity.
    return (std::fabs(range) < 6e-08 ? 0 : (run.env.close[i] - llv[i]) / range) * 100;
  });
  // The period is itself an expression in the formula: M1 * 2 - 1 with M1 = 3 gives 5, and M2
  // gives the same.
  std::vector<double> k = Ema(rsv, 5), d = Ema(k, 5);
  ExpectSeries(run, "K", k);
  ExpectSeries(run, "D", d);
  ExpectSeries(run, "J", Map(kBars, [&](size_t i) { return 3 * k[i] - 2 * d[i]; }));
}

TEST(IndicatorRun, IfFunctionAndIfStatement) {
  RunResult run = TranslateAndRun(
      "PICK: IF(C > O, H, L);\n"
      "UP := 0;\n"
      "IF C > O THEN UP := C - O; ELSE UP := O - C;\n"
      "BODY: UP;\n"
      "GAP := C - O;\n"
      "IF GAP THEN FLAG := 1; ELSE FLAG := 0;\n"
      "F: FLAG;\n");
  const BarRun& e = run.env;
  ExpectSeries(run, "PICK", Map(kBars, [&](size_t i) { return e.close[i] > e.open[i] ? e.high[i] : e.low[i]; }));
  // Either branch yields the distance between open and close: open 10 and close 9 take the ELSE
  // branch and give 1, and equal prices give 0 there.
  ExpectSeries(run, "BODY", Map(kBars, [&](size_t i) { return std::fabs(e.close[i] - e.open[i]); }));
  // GAP stands as a condition without a comparison. The exact test against 0 relies on bars whose
  // C - O is zero or clearly away from it, because a condition within 1e-06 of zero counts as
  // false.
  ExpectSeries(run, "F", Map(kBars, [&](size_t i) { return e.close[i] - e.open[i] != 0 ? 1.0 : 0.0; }));
}

TEST(IndicatorRun, LogicalOperatorsGiveTheLogicalResultPerBar) {
  // Lua's own "and" and "or" return one of their operands and take 0 as true, so the script has to
  // produce 1 or 0 explicitly. The one-pass FOR puts the operators into loop code.
  RunResult run = TranslateAndRun(
      "VARIABLE: I=0;\n"
      "FOR I = 1 TO 1 DO BEGIN\n"
      "  BOTH := (C > O) AND (H - C > 0.5);\n"
      "  EITHER := (C > O) OR (H - C > 0.5);\n"
      "  NEITHER := (C > O AND C < O) OR 0;\n"
      "END;\n"
      "A: BOTH; B: EITHER; N: NEITHER;\n"
      "IF C > O AND H - C > 0.5 OR C < L THEN S := 1; ELSE S := 0;\n"
      "T: S;\n");
  const BarRun& e = run.env;
  auto up = [&](size_t i) { return e.close[i] > e.open[i]; };
  auto wick = [&](size_t i) { return e.high[i] - e.close[i] > 0.5; };
  ExpectSeries(run, "A", Map(kBars, [&](size_t i) { return up(i) && wick(i) ? 1.0 : 0.0; }));
  ExpectSeries(run, "B", Map(kBars, [&](size_t i) { return up(i) || wick(i) ? 1.0 : 0.0; }));
  ExpectSeries(run, "N", Map(kBars, [&](size_t) { return 0.0; }));
  // AND binds tighter than OR in the formula's unbracketed condition, which the brackets here
  // spell out.
  ExpectSeries(run, "T", Map(kBars, [&](size_t i) { return (up(i) && wick(i)) || e.close[i] < e.low[i] ? 1.0 : 0.0; }));
}

TEST(IndicatorRun, WhileConditionEndsItsLoop) {
  RunResult run = TranslateAndRun(
      "VAL := C;\nSTEPS := 0;\n"
      "WHILE VAL > 1 DO BEGIN VAL := VAL / 2; STEPS := STEPS + 1; END;\n"
      "HALVINGS: STEPS;\n");
  // Every bar needs its own number of passes: a close of 10 goes 5, 2.5, 1.25, 0.625 and stops
  // after 4.
  ExpectSeries(run, "HALVINGS", Map(kBars, [&](size_t i) {
    double v = run.env.close[i];
    int steps = 0;
    while (v > 1) v /= 2, ++steps;
    return static_cast<double>(steps);
  }));
}

TEST(IndicatorRun, ForCountsUpAndDowntoCountsDown) {
  RunResult run = TranslateAndRun(
      "VARIABLE: I=0;\n"
      "UP := 0; DOWN := 0; BACK := 0;\n"
      "FOR I = 1 TO 5 DO UP := UP * 10 + I;\n"
      "FOR I = 5 DOWNTO 1 DO DOWN := DOWN * 10 + I;\n"
      "FOR I = 1 TO 3 DO BACK := BACK + REF(C, I);\n"
      "U: UP; D: DOWN; R: BACK;\n");
  // The digits record the order of the passes and that both bounds are included: 1, 12, 123, 1234,
  // 12345.
  ExpectSeries(run, "U", Map(kBars, [](size_t) { return 12345.0; }));
  ExpectSeries(run, "D", Map(kBars, [](size_t) { return 54321.0; }));
  ExpectSeries(run, "R", Map(kBars, [&](size_t i) {
    // Map also evaluates bars 0 to 2, where i - 3 would wrap around as an unsigned index; the 0.0
    // is never compared, as the check starts at bar 3.
    return i < 3 ? 0.0 : run.env.close[i - 1] + run.env.close[i - 2] + run.env.close[i - 3];
  }), 3);
}

TEST(IndicatorRun, PercentUnaryMinusAndArrays) {
  RunResult run = TranslateAndRun(
      "VARIABLE: W[3] = 2;\n"
      "HALF := 50%;\n"
      "P: C%;\nQ: C * HALF;\nNEG: -C + W[1];\nM: -(-5);\n");
  const BarRun& e = run.env;
  ExpectSeries(run, "P", Map(kBars, [&](size_t i) { return e.close[i] / 100; }));
  ExpectSeries(run, "Q", Map(kBars, [&](size_t i) { return e.close[i] * 0.5; }));
  // The single initial value 2 must fill the array's elements, W[1] among them.
  ExpectSeries(run, "NEG", Map(kBars, [&](size_t i) { return -e.close[i] + 2; }));
  // Two adjacent minus signs would start a comment in Lua, so the script must keep them apart to
  // reach 5.
  ExpectSeries(run, "M", Map(kBars, [](size_t) { return 5.0; }));
}

TEST(IndicatorRun, LongChainsOfOperatorsStillLoad) {
  std::string sum = "C", mixed = "H";
  // Starting at 1 gives 200 operands in each chain, counting the first; mixed begins H - L * 2 + H
  // - L * 2.
  for (int i = 1; i < 200; ++i) {
    sum += " + C";
    mixed += i % 2 ? " - L * 2" : " + H";
  }
  RunResult run = TranslateAndRun("S: " + sum + ";\nBEGIN M := " + mixed + "; END;\nN: M;\n");
  const BarRun& e = run.env;
  ExpectSeries(run, "S", Map(kBars, [&](size_t i) {
    double total = 0;
    // Adding term by term follows the formula's left-to-right order, so rounding stays comparable,
    // which 200 * close would not ensure.
    for (int k = 0; k < 200; ++k) total += e.close[i];
    return total;
  }));
  ExpectSeries(run, "N", Map(kBars, [&](size_t i) {
    double total = e.high[i];
    // Odd k subtracts and even k adds, matching the text built above: high 11 and low 10 end at
    // 100 * 11 - 200 * 10 = -900.
    for (int k = 1; k < 200; ++k) total = k % 2 ? total - e.low[i] * 2 : total + e.high[i];
    return total;
  }));
}

TEST(IndicatorRun, RegistrationPassStoresNothing) {
  Translation t = Translate("X: MA(C, 3);");
  ASSERT_TRUE(t.ok);
  BarRun env = MakeBars(50);
  // Must be set before RunScript. The bars are present, so empty outputs come from the pass and
  // not from a lack of data.
  env.registration = true;
  EXPECT_EQ(RunScript(t, env), "");
  EXPECT_TRUE(env.outputs.empty());
}

}  // namespace
}  // namespace exprfront_test
