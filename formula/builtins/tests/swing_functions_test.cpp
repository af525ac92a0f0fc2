// SAR, ZIG and the turning points over cached bars: against an independent
// bar-by-bar computation (swing_oracle.py), and the cases that show the rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "cached_data_fixture.h"
#include "formula/builtins/stop_and_reverse_internal.h"
#include "formula/builtins/swing_functions.h"
#include "oracle_lines.h"

namespace qor_formula_test {
namespace {

// Must equal the number of bars the oracle script computes, because whole vectors are compared,
// length included.
constexpr int kBars = 240;
// Short form of the invalid value, to keep the expected series below readable.
const double x = kNone;

using Columns = std::vector<std::pair<const char*, std::vector<double>>>;

// The bars of swing_oracle.py.
Columns OracleBars() {
  // The generator has to repeat the script's arithmetic step for step, since results are compared
  // for equality. The seed stays below 2^31, so its product with the multiplier fits int64_t.
  std::vector<double> open, high, low, close;
  int64_t seed = 12345;
  double c = 50.0;
  for (int i = 0; i < kBars; ++i) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    // A step lies between -100/32 and 100/32, that is within 3.125 either way. The 32nds, like the
    // eighths and quarters added below, are exact in binary, so the prices carry no rounding.
    c = c + static_cast<double>((seed >> 8) % 201 - 100) / 32.0;
    // Keeps prices positive by restarting at a whole number from 5 to 11.
    if (c < 5) c = 5 + static_cast<double>(seed % 7);
    close.push_back(c);
    // High lies 0.5 to 0.875 above the close and low 0.5 to 0.75 below it, while the open strays
    // by 0.5 at most, so open and close stay within the bar's range.
    high.push_back(c + 0.5 + (i % 4) / 8.0);
    low.push_back(c - 0.5 - (i % 3) / 8.0);
    open.push_back(c + ((i % 5) - 2) / 4.0);
  }
  return {{"open", open}, {"high", high}, {"low", low}, {"close", close}};
}

// Builds a series block by calling f with each bar index from 0, for parameters that change from
// bar to bar.
Block PerBar(int n, const std::function<double(int)>& f) {
  std::vector<double> values(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) values[static_cast<size_t>(i)] = f(i);
  return Series(values);
}

class SwingFunctions : public CachedDataTest {};

// Results must equal the script's numbers exactly; there is no tolerance. Scalar parameters,
// parameters that change over time, relative and absolute thresholds, and a result block shorter
// than the bars each have their own row in the script's output, found by name.
TEST_F(SwingFunctions, WholeSeriesEqualsTheBarByBarComputation) {
  const auto want = OracleLines("formula/builtins/tests/swing_oracle.py");
  ASSERT_FALSE(want.empty()) << "the oracle ran";
  StoreDayBars(OracleBars());
  void* e = env();
  Block n4 = Scalar(4), two = Scalar(2), twenty = Scalar(20), three = Scalar(3), five = Scalar(5),
        zero = Scalar(0), one = Scalar(1), k4 = Scalar(4);
  // N changes at every bar, 2, 3, 4, 2 and so on, while S below holds for 40 bars at a time. The
  // different rhythms make many combinations of the parameters occur.
  Block sar_n = PerBar(kBars, [](int i) { return 2 + i % 3; });
  Block sar_s = PerBar(kBars, [](int i) { return 1 + (i / 40) % 3; });
  // The limit jumps to 100 for single bars (7, 57, 107, 157, 207) and falls back to 20 at the
  // next.
  Block sar_m = PerBar(kBars, [](int i) { return i % 50 == 7 ? 100 : 20; });
  Block turn_n = PerBar(kBars, [](int i) { return 3 + (i / 30) % 2; });
  // K runs through 0 to 5 in stretches of 20 bars. Bars 100 to 119 and 220 to 239 get 5, a K for
  // which ZIG copies the bar before, so long copied stretches are covered too.
  Block zig_k = PerBar(kBars, [](int s) { return (s / 20) % 6; });
  Block zig_n = PerBar(kBars, [](int s) { return 4 + (s / 50) % 2; });
  struct Case {
    const char* name;
    // Slots of the result block. The last case has 180 for 240 bars, and its row from the script
    // must have the same length.
    int size;
    std::function<void(MemBlock*, int)> run;
  };
  const Case cases[] = {
      {"sar", kBars, [&](MemBlock* r, int cur) { SAR(e, cur, r, n4.get(), two.get(), twenty.get()); }},
      {"sarturn", kBars,
       [&](MemBlock* r, int cur) { SARTURN(e, cur, r, n4.get(), two.get(), twenty.get()); }},
      {"sar_series", kBars,
       [&](MemBlock* r, int cur) { SAR(e, cur, r, sar_n.get(), sar_s.get(), sar_m.get()); }},
      {"sarturn_series", kBars,
       [&](MemBlock* r, int cur) { SARTURN(e, cur, r, turn_n.get(), two.get(), twenty.get()); }},
      {"zig", kBars, [&](MemBlock* r, int cur) { ZIG(e, cur, r, three.get(), five.get(), zero.get()); }},
      {"zig_abs", kBars, [&](MemBlock* r, int cur) { ZIG(e, cur, r, k4.get(), three.get(), one.get()); }},
      {"flatzig", kBars,
       [&](MemBlock* r, int cur) { FLATZIG(e, cur, r, three.get(), five.get(), nullptr); }},
      {"zig_series", kBars,
       [&](MemBlock* r, int cur) { ZIG(e, cur, r, zig_k.get(), zig_n.get(), zero.get()); }},
      {"flatzig_short", kBars - 60,
       [&](MemBlock* r, int cur) { FLATZIG(e, cur, r, one.get(), n4.get(), zero.get()); }},
  };
  // The name is looked up before at() is used, so a missing row is reported by name.
  for (const Case& c : cases) {
    Block result = Fresh(c.size);
    c.run(result.get(), -1);
    ASSERT_EQ(want.count(c.name), 1u) << c.name;
    EXPECT_EQ(Values(result.get()), want.at(c.name)) << c.name;
  }
  // Here m picks how many turns back to look, and the script has a row for each, such as "peak2"
  // or "troughbars3".
  for (int m = 1; m <= 3; ++m) {
    // Peaks use a threshold of 5 with flag 0 (relative), troughs one of 3 with flag 1 (absolute),
    // so both kinds of threshold are exercised.
    Block mm = Scalar(m), pct = Scalar(5), units = Scalar(3), k_close = Scalar(3), k_low = Scalar(2);
    struct Turn {
      std::string name;
      std::function<void(MemBlock*)> run;
    };
    const Turn turns[] = {
        {"peak", [&](MemBlock* r) { PEAK(e, -1, r, k_close.get(), pct.get(), mm.get(), zero.get()); }},
        {"peakbars",
         [&](MemBlock* r) { PEAKBARS(e, -1, r, k_close.get(), pct.get(), mm.get(), zero.get()); }},
        {"trough", [&](MemBlock* r) { TROUGH(e, -1, r, k_low.get(), units.get(), mm.get(), one.get()); }},
        {"troughbars",
         [&](MemBlock* r) { TROUGHBARS(e, -1, r, k_low.get(), units.get(), mm.get(), one.get()); }},
    };
    for (const Turn& t : turns) {
      Block result = Fresh(kBars);
      t.run(result.get());
      const std::string name = t.name + std::to_string(m);
      EXPECT_EQ(Values(result.get()), want.at(name)) << name;
    }
  }
}

// A call for bar p has to write what the whole-series call puts in slot p and leave the other
// slots alone. Where the whole series has no value at p, slot p must stay invalid as well.
TEST_F(SwingFunctions, APerBarCallWritesItsOwnSlotWithTheWholeSeriesValue) {
  StoreDayBars(OracleBars());
  Block n4 = Scalar(4), two = Scalar(2), twenty = Scalar(20), three = Scalar(3), five = Scalar(5);
  Block k = PerBar(kBars, [](int s) { return (s / 20) % 4; });
  Block whole_sar = Fresh(kBars), whole_zig = Fresh(kBars);
  SAR(env(), -1, whole_sar.get(), n4.get(), two.get(), twenty.get());
  ZIG(env(), -1, whole_zig.get(), k.get(), five.get(), nullptr);
  // With N 4 the first SAR value falls on bar 4: bars 0 and 3 lie before it, 4 is the start, 5 the
  // first step of the recursion, then one bar far inside and the last one.
  for (int p : {0, 3, 4, 5, 77, kBars - 1}) {
    Block sar = Fresh(kBars), zig = Fresh(kBars), peak = Fresh(kBars);
    SAR(env(), p, sar.get(), n4.get(), two.get(), twenty.get());
    ZIG(env(), p, zig.get(), k.get(), five.get(), nullptr);
    // PEAK's whole-series call fills the last slot only, so there is no series to compare slot p
    // with; the loop checks just that the other slots stay untouched. The temporary blocks live
    // until the end of this statement.
    PEAK(env(), p, peak.get(), three.get(), five.get(), Scalar(1).get(), Scalar(0).get());
    for (int i = 0; i < kBars; ++i) {
      EXPECT_EQ(sar->data[i], i == p ? whole_sar->data[i] : x) << p << " " << i;
      EXPECT_EQ(zig->data[i], i == p ? whole_zig->data[i] : x) << p << " " << i;
      if (i != p) {
        EXPECT_EQ(peak->data[i], x) << p << " " << i;
      }
    }
  }
}

// Over many bars SAR runs in lanes side by side, in single precision where
// the prices are floats; with its parameters given as series it runs as one
// recursion: the same values, bit for bit, for prices in 64ths (floats) and
// in cents (not floats), with a missing stretch.
class SarLanes : public SwingFunctions, public ::testing::WithParamInterface<double> {};

// Both routes get the same prices and the same N, S and M. Changing how the bars are split into
// lanes must not change a single bit of the result.
TEST_P(SarLanes, EqualTheOneRecursion) {
  constexpr int kMany = 300000;
  std::vector<double> high(kMany), low(kMany);
  std::vector<int32_t> times(kMany);
  uint32_t seed = 7;
  double c = 50;
  for (int i = 0; i < kMany; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, which is well defined; a signed int would overflow
    // here.
    seed = seed * 1103515245u + 12345u;
    // The cast to int comes before the subtraction, because an unsigned value below 100 would wrap
    // to a huge number instead of going negative. The test parameter is the divisor that sets the
    // price grid.
    c += static_cast<double>(static_cast<int>((seed >> 8) % 201) - 100) / GetParam();
    if (c < 5) c = 5 + (seed % 7);
    high[i] = c + 0.5 + (i % 4) / 8.0;
    low[i] = c - 0.5 - (i % 3) / 8.0;
    // Forty bars without prices in the middle of the series, so the recursion must stop and start
    // again, in lanes just as in one run.
    if (i >= 150000 && i < 150040) high[i] = low[i] = std::nan("");
    // Stamps rise by 60 per bar, which keeps 300000 of them in order.
    times[i] = kFirstDay + 60 * i;
  }
  StoreBars(times, {{"high", high}, {"low", low}});
  Block n = Scalar(10), s = Scalar(2), m = Scalar(20);
  // Constant series with the same 10 and 2: the values do not change, only the route through the
  // code does. M stays a scalar in both calls.
  Block n_series = PerBar(kMany, [](int) { return 10; }), s_series = PerBar(kMany, [](int) { return 2; });
  for (bool turns : {false, true}) {
    auto sar = turns ? &SARTURN : &SAR;
    Block lanes = Fresh(kMany), one = Fresh(kMany);
    sar(env(), -1, lanes.get(), n.get(), s.get(), m.get());
    sar(env(), -1, one.get(), n_series.get(), s_series.get(), m.get());
    // Compares bytes rather than numbers, so even 0.0 against -0.0 would count as a difference.
    EXPECT_EQ(std::memcmp(lanes->data, one->data, sizeof(double) * kMany), 0)
        << (turns ? "SARTURN" : "SAR");
  }
  // On the prices themselves (in cents, not floats): lanes warmed up, and
  // lanes that start cold at their first bar, arrive elsewhere and are run
  // again after the lane before, against one recursion through all bars.
  for (auto mode : {qor_formula::SarMode::kValues, qor_formula::SarMode::kTurns}) {
    Block one = Fresh(kMany);
    // The last argument of -1 asks for one recursion through all bars, the reference for both
    // warm-up lengths below. Prices go in straight from the arrays, without the cache.
    qor_formula::StopAndReverseRun(high.data(), low.data(), 0, kMany, 10, 2, 20, mode, one.get(), -1);
    for (int warm : {512, 0}) {
      Block lanes = Fresh(kMany);
      qor_formula::StopAndReverseRun(high.data(), low.data(), 0, kMany, 10, 2, 20, mode, lanes.get(),
                                     warm);
      EXPECT_EQ(std::memcmp(lanes->data, one->data, sizeof(double) * kMany), 0)
          << "turns " << (mode == qor_formula::SarMode::kTurns) << " warm " << warm;
    }
  }
}

// Divided by 64 the prices are exact in single precision; divided by 100 most are not, so the
// double precision route is taken.
INSTANTIATE_TEST_SUITE_P(SwingFunctions, SarLanes, ::testing::Values(64.0, 100.0));

TEST_F(SwingFunctions, SarStartsAboveRisingBarsAndReversesTheBarAfterItsHighIsCrossed) {
  // Rising from the first pair; the high first crosses the falling SAR at bar 4.
  StoreDayBars({{"high", {10, 11, 12, 10.9, 14, 15, 16}}, {"low", {9, 10, 10.5, 10, 12, 13, 14}}});
  Block n = Scalar(2), s = Scalar(2), m = Scalar(20);
  Block values = Fresh(7), turns = Fresh(7);
  SAR(env(), -1, values.get(), n.get(), s.get(), m.get());
  SARTURN(env(), -1, turns.get(), n.get(), s.get(), m.get());
  EXPECT_EQ(values->data[0], x);
  EXPECT_EQ(values->data[1], x);
  EXPECT_EQ(values->data[2], 11) << "the highest high of bars 0 and 1";
  // Falling: sar moves towards the lowest low of the two bars before.
  const float bar3 = 11.0f + 2.0f * (10.0f - 11.0f) / 100.0f;
  EXPECT_EQ(values->data[3], bar3);
  const float bar4 = bar3 + 2.0f * (10.0f - bar3) / 100.0f;
  EXPECT_EQ(values->data[4], bar4) << "high 14 above the SAR: the reversal is pending";
  EXPECT_EQ(values->data[5], 10) << "rising from the lowest low of bars 3 and 4";
  // SARTURN gives -1 while falling and 1 while rising. The crossing at bar 4 shows at bar 5, the
  // same bar where SAR changes sides.
  EXPECT_EQ(Values(turns.get()), (std::vector<double>{x, x, -1, -1, -1, 1, 1}));

  // One parameter is out of range in each triple: S 0.5, M 101, N 1. Nothing is written then, and
  // FirstValidIndex returns the block size, 7, when no slot is valid.
  for (const auto& [nn, ss, mm] : {std::tuple{2.0, 0.5, 20.0}, {2.0, 2.0, 101.0}, {1.0, 2.0, 20.0}}) {
    Block result = Fresh(7);
    SAR(env(), -1, result.get(), Scalar(nn).get(), Scalar(ss).get(), Scalar(mm).get());
    EXPECT_EQ(FirstValidIndex(result.get()), 7) << nn << " " << ss << " " << mm;
  }
}

// ZIG draws straight lines between turns, so bar 3 is 104.5, halfway from 110 to 99, and not its
// close of 104. The last bar ends the open leg at its own close, 101. FLATZIG gives the position
// between the lower and the upper end of the leg: 105 between 100 and 110 is 0.5.
TEST_F(SwingFunctions, ZigTurnsOnTheRelativeOrAbsoluteThreshold) {
  // Close rises 10% (and 10 units) from 100 to 110 at bar 2, falls below
  // 110 / 1.1 (and by more than 10) to 99 at bar 4.
  const std::vector<double> prices{100, 105, 110, 104, 99, 101};
  StoreDayBars({{"open", prices}, {"high", prices}, {"low", prices}, {"close", prices}});
  Block k = Scalar(3), ten = Scalar(10);
  Block relative = Fresh(6), absolute = Fresh(6), flat = Fresh(6);
  ZIG(env(), -1, relative.get(), k.get(), ten.get(), Scalar(0).get());
  ZIG(env(), -1, absolute.get(), k.get(), ten.get(), Scalar(1).get());
  FLATZIG(env(), -1, flat.get(), k.get(), ten.get(), nullptr);
  EXPECT_EQ(Values(relative.get()), (std::vector<double>{100, 105, 110, 104.5, 99, 101}));
  EXPECT_EQ(Values(absolute.get()), Values(relative.get()));
  EXPECT_EQ(Values(flat.get()), (std::vector<double>{0, 0.5, 1, 0.5, 0, 1}));

  // A series K of 5 at bar 3 copies bar 2; a threshold of 0 at bar 4 copies bar 3.
  Block bad_k = Series({3, 3, 3, 5, 3, 3}), bad_n = Series({10, 10, 10, 10, 0, 10});
  Block copied = Fresh(6);
  ZIG(env(), -1, copied.get(), bad_k.get(), bad_n.get(), nullptr);
  EXPECT_EQ(Values(copied.get()), (std::vector<double>{100, 105, 110, 110, 110, 101}));
}

// Whole-series calls write the last slot only: PEAK the price of the turn, PEAKBARS the bars since
// it, 4 - 2 = 2 here. When fewer turns exist than asked for, the slot stays invalid.
TEST_F(SwingFunctions, PeaksAndTroughsNeedScalarsAndEnoughTurns) {
  // One peak at bar 2 (low 12), then a fall of more than 5%.
  StoreDayBars({{"open", {10, 11, 12, 11, 10}},
                {"high", {10, 11, 12, 11, 10}},
                {"low", {10, 11, 12, 11, 10}},
                {"close", {10, 11, 12, 11, 10}}});
  Block k = Scalar(2), n = Scalar(5), m1 = Scalar(1), abs0 = Scalar(0);
  Block peak = Fresh(5), bars = Fresh(5);
  PEAK(env(), -1, peak.get(), k.get(), n.get(), m1.get(), abs0.get());
  PEAKBARS(env(), -1, bars.get(), k.get(), n.get(), m1.get(), abs0.get());
  EXPECT_EQ(Values(peak.get()), (std::vector<double>{x, x, x, x, 12}));
  EXPECT_EQ(Values(bars.get()), (std::vector<double>{x, x, x, x, 2}));
  Block second = Fresh(5);
  PEAK(env(), -1, second.get(), k.get(), n.get(), Scalar(2).get(), abs0.get());
  EXPECT_EQ(FirstValidIndex(second.get()), 5) << "only one peak";

  // Replaces the bars with a rise that never turns back. The end of the open leg counts as a peak,
  // so the distance is 0.
  StoreDayBars(
      {{"open", {10, 11, 12}}, {"high", {10, 11, 12}}, {"low", {10, 11, 12}}, {"close", {10, 11, 12}}});
  Block at_peak = Fresh(3);
  PEAKBARS(env(), -1, at_peak.get(), k.get(), n.get(), m1.get(), abs0.get());
  EXPECT_EQ(Values(at_peak.get()), (std::vector<double>{x, x, 0})) << "the last bar is the peak";

  // Four calls share one block that must stay empty: K 4, K as a series, M 0 and an invalid flag.
  // The other arguments are usable in each call, so each tests one condition.
  Block untouched = Fresh(3);
  PEAK(env(), -1, untouched.get(), Scalar(4).get(), n.get(), m1.get(), abs0.get());
  PEAK(env(), -1, untouched.get(), Series({2, 2, 2}).get(), n.get(), m1.get(), abs0.get());
  PEAK(env(), -1, untouched.get(), k.get(), n.get(), Scalar(0).get(), abs0.get());
  PEAK(env(), -1, untouched.get(), k.get(), n.get(), m1.get(), Scalar(kNone).get());
  EXPECT_EQ(FirstValidIndex(untouched.get()), 3);
}

// No bars are stored in this test, so the cache has nothing for the functions to read. A null
// result comes back as null.
TEST_F(SwingFunctions, NothingIsWrittenWithoutBars) {
  Block result = Fresh(4), three = Scalar(3);
  SAR(env(), -1, result.get(), three.get(), three.get(), three.get());
  ZIG(env(), -1, result.get(), three.get(), three.get(), three.get());
  PEAK(env(), -1, result.get(), three.get(), three.get(), Scalar(1).get(), three.get());
  EXPECT_EQ(FirstValidIndex(result.get()), 4);
  EXPECT_EQ(SAR(env(), -1, nullptr, three.get(), three.get(), three.get()), nullptr);
}

}  // namespace
}  // namespace qor_formula_test
