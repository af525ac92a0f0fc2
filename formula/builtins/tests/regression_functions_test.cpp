// The regressions of two series and the market beta core over small series
// with the values worked out by hand, their rules for N, sizes and per-bar
// calls, and the two-series ones against Python's statistics module over
// series with invalid values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "builtin_test_blocks.h"
#include "formula/builtins/regression_cores_internal.h"
#include "formula/builtins/regression_functions.h"
#include "statistics_test_support.h"

namespace qor_formula_test {
namespace {

using TwoSeries = MemBlock* (*)(void*, int, MemBlock*, MemBlock*, MemBlock*, MemBlock*);

// Y follows X without matching it, so covariance, correlation and slope come out as three
// different numbers at every full window of 3, and a mix-up between the built-ins shows in the
// table.
const std::vector<double> kX = {1, 2, 4, 7, 11, 16, 22};
const std::vector<double> kY = {2, 1, 5, 6, 12, 14, 25};
// Closes, not returns. The index falls into bars 2, 4 and 7 and rises into the others, so windows
// of 3 returns hold different mixes of rises and falls for the up and down modes.
const std::vector<double> kIndex = {100, 102, 101, 105, 104, 108, 110, 107};
const std::vector<double> kClose = {10, 10.5, 10.2, 11, 10.8, 11.5, 12, 11.4};

// A list of one number becomes a scalar N and a longer one a series N, so a one-bar series N
// cannot be expressed through this helper.
Block Period(const std::vector<double>& n) { return n.size() == 1 ? Scalar(n[0]) : Series(n); }

// A current of -1 asks for the whole series, any other value for that bar alone. Negative slots
// give the result as many slots as X has; other counts let a test make the block smaller or larger
// than the input.
std::vector<double> RunPair(TwoSeries fn, const std::vector<double>& x, const std::vector<double>& y,
                            const std::vector<double>& n, int current = -1, int slots = -1) {
  Block xs = Series(x), ys = Series(y), ns = Period(n);
  Block result = Fresh(slots < 0 ? static_cast<int>(x.size()) : slots);
  EXPECT_EQ(fn(nullptr, current, result.get(), xs.get(), ys.get(), ns.get()), result.get());
  return Values(result.get());
}

// The expected values divide by N, not N - 1. At bar 2 X is 1, 2, 4 and Y is 2, 1, 5: the mean
// product is 24/3 = 8, less 7/3 * 8/3 = 6.222222, which gives 1.777778. BETA2 divides that by the
// variance of Y, 2.888889, to get 0.615385, so swapping X and Y changes its answer. A constant
// series gives 0, not an invalid value, and an invalid input blanks each window that holds it.
TEST(Regression, TwoSeriesValues) {
  const double _ = kNone;
  struct Case {
    const char* what;
    TwoSeries fn;
    std::vector<double> x, y, n;
    std::vector<double> expected;
  };
  // clang-format off
  const Case cases[] = {
      {"COVAR", &COVAR, kX, kY, {3}, {_, _, 1.777778, 4.0, 8.444444, 11.777778, 24.333333}},
      {"RELATE", &RELATE, kX, kY, {3}, {_, _, 0.838628, 0.901127, 0.952683, 0.941043, 0.946749}},
      {"BETA2", &BETA2, kX, kY, {3}, {_, _, 0.615385, 0.857143, 0.883721, 1.019231, 0.744898}},
      {"RELATE of a constant X", &RELATE, {3, 3, 3, 3}, {1, 2, 4, 3}, {3}, {_, _, 0, 0}},
      {"BETA2 of a constant Y", &BETA2, {1, 2, 4, 3}, {5, 5, 5, 5}, {3}, {_, _, 0, 0}},
      {"COVAR 1", &COVAR, kX, kY, {1}, {_, _, _, _, _, _, _}},
      {"COVAR 0", &COVAR, kX, kY, {0}, {_, _, _, _, _, _, _}},
      {"COVAR 1.9", &COVAR, kX, kY, {1.9}, {_, _, _, _, _, _, _}},
      {"COVAR 2.9 is 2", &COVAR, {1, 2, 4}, {2, 1, 5}, {2.9}, {_, -0.25, 2}},
      {"COVAR over a shorter Y", &COVAR, kX, {2, 1, 5, 6, 12}, {3}, {_, _, 1.777778, 4.0, 8.444444, _, _}},
      {"COVAR series N", &COVAR, kX, kY, {3, 3, 2, 3, 4, 2, 3}, {_, _, 2.0, 4.0, 13.0, 2.5, 24.333333}},
      {"COVAR leading invalid Y", &COVAR, kX, {_, 1, 5, 6, 12, 14, 25}, {3}, {_, _, _, 4.0, 8.444444, 11.777778, 24.333333}},
      {"COVAR invalid inside X", &COVAR, {1, 2, 4, _, 11, 16, 22}, kY, {3}, {_, _, 1.777778, _, _, _, 24.333333}},
  };
  // clang-format on
  for (const Case& c : cases) ExpectNear(RunPair(c.fn, c.x, c.y, c.n), c.expected, 5e-6, c.what);
}

// A call that does not fit must leave the slots as they were and still hand back the result
// pointer. A result shorter than X gets nothing at all, not a truncated series, while a longer one
// keeps its extra slot invalid.
TEST(Regression, TwoSeriesCallsThatDoNotFit) {
  const double _ = kNone;
  const std::vector<double> none(7, kNone);
  ExpectNear(RunPair(&COVAR, kX, kY, {3}, 4), {_, _, _, _, 8.444444, _, _}, 5e-6, "at 4 alone");
  ExpectNear(RunPair(&COVAR, kX, kY, {3}, 1), none, 0, "at 1, too early");
  ExpectNear(RunPair(&COVAR, kX, kY, {3}, 7), none, 0, "at the length");
  // With a series N of three entries, bar 1 is too early for its own N of 3, and bar 5 has no N to
  // read.
  ExpectNear(RunPair(&COVAR, kX, kY, {3, 3, 3}, 1), none, 0, "a series N too early");
  ExpectNear(RunPair(&COVAR, kX, kY, {3, 3, 3}, 5), none, 0, "a series N too short");
  ExpectNear(RunPair(&COVAR, kX, kY, {3}, -1, 6), {_, _, _, _, _, _}, 0, "a smaller result");
  ExpectNear(RunPair(&COVAR, kX, kY, {3}, -1, 8),
             {_, _, 1.777778, 4.0, 8.444444, 11.777778, 24.333333, _}, 5e-6, "a larger result");
  ExpectNear(RunPair(&COVAR, kX, none, {3}), none, 0, "an invalid Y");
  // A missing input still returns the result block; only a missing result block gives null back.
  Block x = Series(kX), result = Fresh(7), n = Scalar(3);
  EXPECT_EQ(COVAR(nullptr, -1, result.get(), x.get(), nullptr, n.get()), result.get());
  EXPECT_EQ(COVAR(nullptr, -1, nullptr, x.get(), x.get(), n.get()), nullptr);
}

TEST(Regression, TwoSeriesAgreeWithPython) {
  const auto oracle = StatisticsOracle();
  // Stops here when the script gave no output, since at() below would throw on a missing key.
  ASSERT_TRUE(oracle.count("X") && oracle.count("Y")) << "the oracle ran";
  const struct {
    const char* name;
    TwoSeries fn;
  } all[] = {{"COVAR", &COVAR}, {"RELATE", &RELATE}, {"BETA2", &BETA2}};
  // 2 is the smallest N that yields a value, as the hand tables show.
  for (int n : {2, 5, 17}) {
    for (const auto& f : all) {
      // Keys pair the built-in's name with N, as in "COVAR 5", and must match the first field
      // under which the oracle files its values.
      const std::string key = std::string(f.name) + " " + std::to_string(n);
      ASSERT_TRUE(oracle.count(key)) << key;
      // The tolerance can be far tighter than the 5e-6 of the hand tables, whose expected values
      // are rounded to six decimals.
      ExpectNear(RunPair(f.fn, oracle.at("X"), oracle.at("Y"), {static_cast<double>(n)}), oracle.at(key),
                 1e-9, key);
    }
  }
}

// The default of 8 slots is the length of kIndex and kClose; it does not follow the vectors passed
// in.
std::vector<double> RunBeta(qor_formula::BetaMode mode, const std::vector<double>& index,
                            const std::vector<double>& close, const std::vector<double>& n,
                            int current = -1, int slots = 8) {
  Block i = Series(index), c = Series(close), ns = Period(n), result = Fresh(slots);
  EXPECT_EQ(qor_formula::BetaCore(current, result.get(), i.get(), c.get(), ns.get(), mode), result.get());
  return Values(result.get());
}

// Beta here is the slope of the close's returns on the index's returns. N returns need N + 1
// closes, so N = 3 first answers at bar 3, and N = 7 only at the last of 8 bars. The up and down
// modes keep just the returns where the index rose or fell, and give 0 when one is left: at bar 4
// the window has two falls and one rise, hence 37.090909 down and 0 up. In a series N, the entries
// 1 and 0 repeat the value of bar 3, whereas a scalar 1.9 writes nothing.
TEST(Regression, MarketBetaCore) {
  const double _ = kNone;
  using qor_formula::kBeta;
  using qor_formula::kBetaDown;
  using qor_formula::kBetaUp;
  struct Case {
    const char* what;
    qor_formula::BetaMode mode;
    std::vector<double> index, close, n;
    int current;
    std::vector<double> expected;
  };
  // clang-format off
  const Case cases[] = {
      {"BETA", kBeta, kIndex, kClose, {3}, -1, {_, _, _, 2.204223, 2.067269, 1.85367, 1.760188, 1.797839}},
      {"BETAUP", kBetaUp, kIndex, kClose, {3}, -1, {_, _, _, 1.450287, 0.0, 11.919027, 1.069876, 1.069876}},
      {"BETADOWN", kBetaDown, kIndex, kClose, {3}, -1, {_, _, _, 0.0, 37.090909, 0.0, 0.0, 0.0}},
      {"BETA series N", kBeta, kIndex, kClose, {3, 3, 3, 3, 1, 0, 3, 2}, -1,
       {_, _, _, 2.204223, 2.204223, 2.204223, 1.760188, 2.0414}},
      {"BETA at 5", kBeta, kIndex, kClose, {3}, 5, {_, _, _, _, _, 1.85367, _, _}},
      {"BETA at 2, too early", kBeta, kIndex, kClose, {3}, 2, {_, _, _, _, _, _, _, _}},
      {"BETA N of the bar count", kBeta, kIndex, kClose, {8}, -1, {_, _, _, _, _, _, _, _}},
      {"BETA N of one bar less", kBeta, kIndex, kClose, {7}, -1, {_, _, _, _, _, _, _, 1.944911}},
      {"BETA N 1.9", kBeta, kIndex, kClose, {1.9}, -1, {_, _, _, _, _, _, _, _}},
      {"sizes differ", kBeta, kIndex, {10, 10.5, 10.2, 11, 10.8, 11.5, 12}, {3}, -1, {_, _, _, _, _, _, _, _}},
      {"an invalid close inside", kBeta, kIndex, {10, 10.5, 10.2, _, 10.8, 11.5, 12, 11.4}, {2}, -1,
       {_, _, 2.636278, _, _, _, 1.069876, 2.0414}},
  };
  // clang-format on
  for (const Case& c : cases)
    ExpectNear(RunBeta(c.mode, c.index, c.close, c.n, c.current), c.expected, 5e-6, c.what);
  // Eight closes against six slots: the expected outcome is an untouched block, not the first six
  // values.
  const std::vector<double> none(6, kNone);
  ExpectNear(RunBeta(kBeta, kIndex, kClose, {3}, -1, 6), none, 0, "more closes than result slots");
}

}  // namespace
}  // namespace qor_formula_test
