// The statistics over small series with the values worked out by hand, the
// rules for N and for the first valid bar, series N, per-bar calls, the
// look-back of the registration pass, and all of them against Python's
// statistics module over series with invalid values.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "builtin_test_blocks.h"
#include "formula/builtins/statistics_functions.h"
#include "statistics_test_support.h"

namespace qor_formula_test {
namespace {

using Statistic = MemBlock* (*)(void*, int, MemBlock*, MemBlock*, MemBlock*);

// The steps between neighbours are 1, 2, 3, 4, 5 and 6, so hand results are easy to check: the
// slope over three values is half the distance between the outer two, (4 - 1) / 2 = 1.5 for the
// first window.
const std::vector<double> kX = {1, 2, 4, 7, 11, 16, 22};

// One value becomes a scalar block, more become a series, so a series N of a single slot cannot be
// written as a case here.
Block Period(const std::vector<double>& n) { return n.size() == 1 ? Scalar(n[0]) : Series(n); }

// The whole series of fn over x with period n, into a fresh block of slots.
std::vector<double> RunStatistic(Statistic fn, const std::vector<double>& x, const std::vector<double>& n,
                                 int slots = -1) {
  // A negative slots sizes the result like x. The call passes current -1, which asks for the whole
  // series, and the function must hand back the very block it was given.
  Env env = CalcEnv();
  Block xs = Series(x), ns = Period(n);
  Block result = Fresh(slots < 0 ? static_cast<int>(x.size()) : slots);
  EXPECT_EQ(fn(env.get(), -1, result.get(), xs.get(), ns.get()), result.get());
  return Values(result.get());
}

TEST(Statistics, WindowValues) {
  struct Case {
    const char* what;
    Statistic fn;
    std::vector<double> x;
    // A fraction is cut off, so 2.9 works as 2 and 1.9 as 1, which gives STD no value. In a series
    // N, an N of 1 repeats the result before it: slots 3 and 4 of the "repeats" case keep the
    // 1.527525 of slot 2.
    std::vector<double> n;  // one value: a scalar
    std::vector<double> expected;
  };
  // Marks a slot that must stay invalid; ExpectNear compares such slots exactly, whatever the
  // tolerance.
  const double _ = kNone;
  // clang-format off
  const Case cases[] = {
      {"STD", &STD, kX, {3}, {_, _, 1.527525, 2.516611, 3.511885, 4.50925, 5.507571}},
      {"STDP", &STDP, kX, {3}, {_, _, 1.247219, 2.054805, 2.867442, 3.681787, 4.496913}},
      {"STDDEV", &STDDEV, kX, {3}, {_, _, 1.247219, 2.054805, 2.867442, 3.681787, 4.496913}},
      {"VAR", &VAR, kX, {3}, {_, _, 2.333333, 6.333333, 12.333333, 20.333333, 30.333333}},
      {"VARP", &VARP, kX, {3}, {_, _, 1.555556, 4.222222, 8.222222, 13.555556, 20.222222}},
      {"AVEDEV", &AVEDEV, kX, {3}, {_, _, 1.111111, 1.777778, 2.444444, 3.111111, 3.777778}},
      {"DEVSQ", &DEVSQ, kX, {3}, {_, _, 4.666667, 12.666667, 24.666667, 40.666667, 60.666667}},
      {"FORCAST", &FORCAST, kX, {3}, {_, _, 3.833333, 6.833333, 10.833333, 15.833333, 21.833333}},
      {"SLOPE", &SLOPE, kX, {3}, {_, _, 1.5, 2.5, 3.5, 4.5, 5.5}},
      {"STD 2 from slot 1", &STD, {1, 2, 4}, {2}, {_, 0.707107, 1.414214}},
      {"STD 2.9 is 2", &STD, {1, 2, 4}, {2.9}, {_, 0.707107, 1.414214}},
      {"STD 1", &STD, kX, {1}, {_, _, _, _, _, _, _}},
      {"STD 0", &STD, kX, {0}, {_, _, _, _, _, _, _}},
      {"STD 1.9", &STD, kX, {1.9}, {_, _, _, _, _, _, _}},
      {"STD invalid N", &STD, kX, {_}, {_, _, _, _, _, _, _}},
      {"STD N of the size", &STD, {1, 2, 4}, {3}, {_, _, 1.527525}},
      {"STD N beyond the size", &STD, {1, 2, 4}, {4}, {_, _, _}},
      {"a leading invalid slot", &STD, {_, 1, 2, 4}, {3}, {_, _, _, 1.527525}},
      {"an invalid slot inside", &VAR, {1, 2, 4, _, 7, 11, 16, 22}, {3}, {_, _, 2.333333, _, _, _, 20.333333, 30.333333}},
      {"DEVSQ with an invalid slot", &DEVSQ, {1, _, 4, 7, 11}, {2}, {_, _, _, 4.5, 8}},
      {"series N STD", &STD, kX, {3, 3, 2, 3, 4, 2, 3}, {_, _, 1.414214, 2.516611, 3.91578, 3.535534, 5.507571}},
      {"series N VARP", &VARP, kX, {3, 3, 2, 3, 4, 2, 3}, {_, _, 1.0, 4.222222, 11.5, 6.25, 20.222222}},
      {"series N repeats", &STD, {1, 2, 4, 7, 11, 16, 22, 30, 40}, {2, 3, 3, 1, 1, 3, 3, 2, 2},
       {_, _, 1.527525, 1.527525, 1.527525, 4.50925, 5.507571, 5.656854, 7.071068}},
      {"series N shorter than X", &SLOPE, kX, {3, 3, 3, 3}, {_, _, 1.5, 2.5, _, _, _}},
      {"series N with invalid slots", &SLOPE, kX, {_, _, 3, 3, 3, 3, 3}, {_, _, _, _, 3.5, 4.5, 5.5}},
  };
  // clang-format on
  for (const Case& c : cases) ExpectNear(RunStatistic(c.fn, c.x, c.n), c.expected, 5e-6, c.what);
}

// A larger result keeps its extra slots invalid, while a smaller one gets nothing at all, not even
// the slots that would fit.
TEST(Statistics, ResultBlocksOfOtherSizes) {
  const double _ = kNone;
  ExpectNear(RunStatistic(&SLOPE, {1, 2, 4, 7}, {3}, 6), {_, _, 1.5, 2.5, _, _}, 1e-12,
             "a larger result");
  ExpectNear(RunStatistic(&SLOPE, {1, 2, 4, 7}, {3}, 3), {_, _, _}, 0, "a smaller result");
  Env env = CalcEnv();
  Block x = Series(kX), n = Scalar(3);
  // A null result comes back as null. With a null X or N the result block is returned with its
  // slots unwritten, which the loop at the end confirms for both calls together.
  EXPECT_EQ(STD(env.get(), -1, nullptr, x.get(), n.get()), nullptr);
  Block result = Fresh(7);
  EXPECT_EQ(STD(env.get(), -1, result.get(), nullptr, n.get()), result.get());
  EXPECT_EQ(STD(env.get(), -1, result.get(), x.get(), nullptr), result.get());
  for (double v : Values(result.get())) EXPECT_EQ(v, kNone);
}

// With current at 0 or above, one slot at most may change. Bar 1 is too early for N 3 in both
// forms, but they differ: a scalar N leaves the slot as it was, a series N overwrites it with the
// invalid value.
TEST(Statistics, PerBarCalls) {
  struct Case {
    const char* what;
    Statistic fn;
    int current;
    std::vector<double> n;
    // With -1 no slot matches in the loop below, so the whole block is checked for being untouched
    // and expected is not used.
    int slot;  // the one slot written, -1 for none
    double expected;
  };
  // clang-format off
  const Case cases[] = {
      {"SLOPE at 3", &SLOPE, 3, {3}, 3, 2.5},
      {"STD at 6", &STD, 6, {3}, 6, 5.507571},
      {"too early for a scalar N", &STD, 1, {3}, -1, 0},
      {"too early for a series N", &STD, 1, {3, 3, 3, 3, 3, 3, 3}, 1, kNone},
      {"series N at 4", &VARP, 4, {3, 3, 2, 3, 4, 2, 3}, 4, 11.5},
      {"series N shorter than current", &VARP, 4, {3, 3, 3, 3}, -1, 0},
      {"beyond X", &STD, 7, {3}, -1, 0},
      {"below -1", &STD, -2, {3}, -1, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    Env env = CalcEnv();
    // Eight slots for seven values of X, so that current 7 has a slot in the result while lying
    // beyond X.
    Block x = Series(kX), n = Period(c.n), result = Fresh(8);
    // A valid number makes the difference visible between a slot left alone and one written as
    // invalid; in a fresh block both would look the same.
    result->data[1] = 42;  // a slot the series N case overwrites
    c.fn(env.get(), c.current, result.get(), x.get(), n.get());
    for (int i = 0; i < 8; ++i) {
      const double untouched = i == 1 ? 42 : kNone;
      if (i == c.slot) {
        EXPECT_NEAR(result->data[i], c.expected, 5e-6) << c.what;
      } else {
        EXPECT_EQ(result->data[i], untouched) << c.what << " at " << i;
      }
    }
  }
}

// In this pass the dispersion statistics raise the environment's look-back to their largest N and
// never lower it: a series {3, 9, 2} turns 5 into 9, while N 3 leaves 5. An N of 0 or an invalid N
// gives INT_MAX. FORCAST and SLOPE leave the look-back alone, even for an N of 0.
TEST(Statistics, RegistrationRaisesTheLookback) {
  struct Case {
    const char* what;
    Statistic fn;
    std::vector<double> n;
    int32_t before;
    int32_t expected;
  };
  // clang-format off
  const Case cases[] = {
      {"STD 3 below 5", &STD, {3}, 5, 5},
      {"VAR series with 9", &VAR, {3, 9, 2}, 5, 9},
      {"AVEDEV series with 0", &AVEDEV, {3, 0, 2}, 5, INT_MAX},
      {"DEVSQ invalid", &DEVSQ, {kNone}, 0, INT_MAX},
      {"STDDEV 12", &STDDEV, {12}, 0, 12},
      {"FORCAST raises nothing", &FORCAST, {12}, 0, 0},
      {"SLOPE raises nothing", &SLOPE, {0}, 3, 3},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The environment is taken straight from the factory instead of CalcEnv, which the computing
    // tests use; that is what puts the calls into the registration pass.
    Env env(qor_formula::Environment::NewInstace());
    env->dp_offset = c.before;
    Block x = Series(kX), n = Period(c.n), result = Fresh(7);
    EXPECT_EQ(c.fn(env.get(), -1, result.get(), x.get(), n.get()), result.get()) << c.what;
    EXPECT_EQ(env->GetDpOffset(), c.expected) << c.what;
  }
  // The dispersion statistics write nothing in that pass; the line fits compute.
  Env env(qor_formula::Environment::NewInstace());
  // The last window is {11, 16, 22}, so the fitted slope is (22 - 11) / 2 = 5.5, present although
  // the pass only registers.
  Block x = Series(kX), n = Scalar(3), dispersion = Fresh(7), fit = Fresh(7);
  STD(env.get(), -1, dispersion.get(), x.get(), n.get());
  SLOPE(env.get(), -1, fit.get(), x.get(), n.get());
  for (double v : Values(dispersion.get())) EXPECT_EQ(v, kNone);
  EXPECT_DOUBLE_EQ(fit->data[6], 5.5);
}

TEST(Statistics, AgreeWithPythonOverSeriesWithInvalidValues) {
  // If the script gives no output the map has no X, and the assertion stops the test here before
  // at() could throw.
  const auto oracle = StatisticsOracle();
  ASSERT_TRUE(oracle.count("X")) << "the oracle ran";
  const std::vector<double>& x = oracle.at("X");
  struct Named {
    const char* name;
    Statistic fn;
  };
  const Named all[] = {{"STD", &STD},     {"STDP", &STDP},       {"STDDEV", &STDDEV},
                       {"VAR", &VAR},     {"VARP", &VARP},       {"AVEDEV", &AVEDEV},
                       {"DEVSQ", &DEVSQ}, {"FORCAST", &FORCAST}, {"SLOPE", &SLOPE}};
  for (int n : {2, 5, 17}) {
    for (const Named& f : all) {
      // Builds the key as StatisticsOracle stores it, the name and the period joined by one space,
      // for example "STD 5".
      const std::string key = std::string(f.name) + " " + std::to_string(n);
      ASSERT_TRUE(oracle.count(key)) << key;
      // The one-element list makes N a scalar. The tolerance is relative for values above 1 and
      // absolute below, and the invalid slots must fall in the same places.
      ExpectNear(RunStatistic(f.fn, x, {static_cast<double>(n)}), oracle.at(key), 1e-9, key);
    }
  }
}

}  // namespace
}  // namespace qor_formula_test
