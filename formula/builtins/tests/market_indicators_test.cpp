// The trend and turnover built-ins over cached bars: against plain formulas
// (turnover_oracle.py), and the cases that show their rules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <sstream>

#include "cached_data_fixture.h"
#include "formula/builtins/cost_functions.h"
#include "formula/builtins/trend_functions.h"
#include "formula/builtins/trend_weights_internal.h"
#include "oracle_lines.h"

namespace qor_formula_test {
namespace {

// The built-ins run over bars held in the fixture's cache, and their results are compared slot by
// slot. One large test gets its expected lines from a Python script that is given the same weight
// tables, so OracleBars has to produce the bars the script assumes. The remaining tests use a few
// bars whose results can be worked out by hand. Built-ins that depend on turnover also need
// StoreCapital, since turnover is volume over circulating capital.
constexpr int kBars = 240;
const double x = kNone;

using Columns = std::vector<std::pair<const char*, std::vector<double>>>;

// The bars of turnover_oracle.py.
Columns OracleBars() {
  // The generator is integer arithmetic and repeats exactly. The product stays below 2^62, so
  // int64_t does not overflow before the modulo. For bar 0 the seed becomes 585382158, the step is
  // (127 - 80) / 32 = 1.46875, the close 31.46875 and the volume 100 + 1384 = 1484. Prices move in
  // multiples of 1/32, which a float holds exactly at this size. Open is not kept between low and
  // high: bar 0 opens 0.5 below a low that equals its close.
  std::vector<double> open, high, low, close, volume;
  int64_t seed = 777;
  double c = 30.0;
  for (int i = 0; i < kBars; ++i) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    c = c + static_cast<double>((seed >> 8) % 161 - 80) / 32.0;
    // A close below 5 restarts between 5 and 9, so prices stay positive and can be divided by.
    if (c < 5) c = 5 + static_cast<double>(seed % 5);
    close.push_back(c);
    high.push_back(c + (i % 4) / 8.0);
    low.push_back(c - (i % 3) / 8.0);
    open.push_back(c + ((i % 5) - 2) / 4.0);
    // Bar 50 trades 20000 against a capital of 10000 in the oracle test; the other bars stay
    // between 100 and 3099.
    volume.push_back(i == 50 ? 20000.0 : static_cast<double>(100 + (seed >> 4) % 3000));
  }
  // The order matters: the oracle test takes the closes from position 3.
  return {{"open", open}, {"high", high}, {"low", low}, {"close", close}, {"volume", volume}};
}

// Invalid slots must match exactly, because a tolerance scaled by kNone would mean nothing. Other
// slots may differ by 1e-9, scaled up by the expected value once that exceeds 1. A size mismatch
// ends this function, not the calling test.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want,
                const std::string& name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  for (size_t i = 0; i < got.size(); ++i) {
    if (want[i] == kNone) {
      EXPECT_EQ(got[i], kNone) << name << " at " << i;
    } else {
      EXPECT_NEAR(got[i], want[i], 1e-9 * std::max(1.0, std::fabs(want[i]))) << name << " at " << i;
    }
  }
}

class MarketIndicators : public CachedDataTest {
 protected:
  // A circulating capital of shares * 10000 / unit.
  void StoreCapital(int shares, int unit) {
    // The capital is spread over two groups: the unit goes to 1027 and the share count to 1029.
    // StoreCapital(100, 100) gives 100 * 10000 / 100 = 10000, so a volume of 500 turns over 0.05.
    Store(1027, "time:i;type:i;attr:i;volunit:i", 1, [&](table_t* rows) {
      table_set_int(rows, 0, 0, kFirstDay);
      table_set_int(rows, 0, 1, 1);
      table_set_int(rows, 0, 2, 0);
      table_set_int(rows, 0, 3, unit);
    });
    Store(1029, "time:i;norestrictshare:i", 1, [&](table_t* rows) {
      table_set_int(rows, 0, 0, kFirstDay);
      table_set_int(rows, 0, 1, shares);
    });
  }
};

std::string OracleArguments() {
  std::ostringstream out;
  // Seventeen significant digits let a double survive the trip through text unchanged. With the
  // default six, the script would work with slightly different weights.
  out.precision(17);
  out << " " << qor_formula::kLongLineWeightCount;
  for (double w : qor_formula::kLongLineWeights) out << " " << w;
  for (double w : qor_formula::kShortLineWeights) out << " " << w;
  return out.str();
}

// The sizes catch a lost or added entry, and the values picked from inside the tables catch some
// shifts that keep the size.
TEST(TrendWeights, TheTablesHoldTheirCountsAndEndInZero) {
  EXPECT_EQ(std::size(qor_formula::kLongLineWeights), 110u);
  EXPECT_EQ(std::size(qor_formula::kShortLineWeights), 97u);
  EXPECT_EQ(qor_formula::kLongLineWeights[0], 1.0);
  EXPECT_EQ(qor_formula::kLongLineWeights[12], 5.18);
  EXPECT_EQ(qor_formula::kLongLineWeights[109], 0.0);
  EXPECT_EQ(qor_formula::kShortLineWeights[13], -0.005);
  EXPECT_EQ(qor_formula::kShortLineWeights[96], 0.0);
}

TEST_F(MarketIndicators, WholeSeriesShortResultsAndPerBarCallsEqualThePlainFormulas) {
  const auto want = OracleLines("formula/builtins/tests/turnover_oracle.py" + OracleArguments());
  // Stops here if the script gave no usable output; want.at below would otherwise throw on a
  // missing name.
  ASSERT_EQ(want.size(), 11u) << "the oracle ran";
  StoreDayBars(OracleBars());
  StoreCapital(100, 100);
  void* e = env();
  Block five = Scalar(5);
  // KVTR gets a raw pointer into this block, so the block has to outlive the calls.
  Block close_block = Series(OracleBars()[3].second);
  const MemBlock* close = close_block.get();
  const std::map<std::string, std::function<MemBlock*(MemBlock*, int)>> calls = {
      {"PVI", [&](MemBlock* r, int c) { return PVI(e, c, r); }},
      {"NVI", [&](MemBlock* r, int c) { return NVI(e, c, r); }},
      {"ZLSHORT", [&](MemBlock* r, int c) { return ZLSHORT(e, c, r); }},
      {"QIAN", [&](MemBlock* r, int c) { return QIAN(e, c, r); }},
      {"LON", [&](MemBlock* r, int c) { return LON(e, c, r); }},
      {"SHO", [&](MemBlock* r, int c) { return SHO(e, c, r); }},
      {"KVTR", [&](MemBlock* r, int c) { return KVTR(e, c, r, close); }},
      {"MAXCYC", [&](MemBlock* r, int c) { return MAXCYC(e, c, r); }},
      {"CYC", [&](MemBlock* r, int c) { return CYC(e, c, r, five.get()); }},
      {"CYW", [&](MemBlock* r, int c) { return CYW(e, c, r); }},
      {"LFS", [&](MemBlock* r, int c) { return LFS(e, c, r); }},
  };
  for (const auto& [name, call] : calls) {
    const std::vector<double>& line = want.at(name);
    Block whole = Fresh(kBars);
    EXPECT_EQ(call(whole.get(), -1), whole.get());
    ExpectNear(Values(whole.get()), line, name);
    if (name == "KVTR") continue;  // it reads its argument, not the bars
    // The last data bar meets the last slot of a shorter result.
    Block tail = Fresh(kBars - 40);
    // With 200 slots for 240 bars, slot 0 takes bar 40 and slot 199 takes bar 239, hence the
    // offset of 40 in the expected line.
    call(tail.get(), -1);
    ExpectNear(Values(tail.get()), std::vector<double>(line.begin() + 40, line.end()), name + " short");
    // The first slot, an inner one and the last, 199. A per-bar call must write its own slot and
    // leave the other 199 invalid.
    for (int p : {0, 7, kBars - 41}) {
      Block one = Fresh(kBars - 40);
      call(one.get(), p);
      std::vector<double> only(kBars - 40, x);
      only[p] = line[static_cast<size_t>(p + 40)];
      ExpectNear(Values(one.get()), only, name + " at " + std::to_string(p));
    }
  }
}

TEST_F(MarketIndicators, TheRegistrationPassAsksForTheWholeHistory) {
  StoreDayBars(OracleBars());
  StoreCapital(100, 100);
  env()->first_run = true;
  // These nine share one signature, so they fit in a single list; CYC and KVTR take a further
  // argument. In this pass a built-in leaves the result untouched and raises the data offset to
  // INT32_MAX. The offset goes back to 0 before each call, or one built-in's request would pass
  // for the next one's.
  for (auto call : {&PVI, &NVI, &ZLSHORT, &QIAN, &LON, &SHO, &MAXCYC, &CYW, &LFS}) {
    env()->SetDpOffset(0, false);
    Block result = Fresh(kBars);
    call(env(), -1, result.get());
    EXPECT_EQ(FirstValidIndex(result.get()), kBars);
    EXPECT_EQ(env()->GetDpOffset(), INT32_MAX);
  }
  Block kvtr = Fresh(6);
  KVTR(env(), -1, kvtr.get(), Series({1, 1.5, 2, 2.5, 3, 3.5}).get());
  EXPECT_EQ(Values(kvtr.get()), (std::vector<double>{0, 0, 0, 0, 1.5, 1.5}))
      << "KVTR computes in every pass";
}

TEST_F(MarketIndicators, AZeroCloseWritesTheInvalidValue) {
  StoreDayBars({{"close", {10, 0, 12, 13}},
                {"volume", {1, 2, 3, 4}},
                {"high", {11, 1, 13, 14}},
                {"low", {9, 0, 11, 12}}});
  Block pvi = Fresh(4), nvi = Fresh(4), zl = Fresh(4);
  // Volume rises on every bar, so PVI multiplies by each close ratio: 1 * 0 / 10 = 0 at bar 1. Bar
  // 2 would divide by that zero close and is invalid. Bar 3 continues from the 0, not from the
  // invalid value. NVI has no bar with falling volume and stays at 1.
  PVI(env(), -1, pvi.get());
  NVI(env(), -1, nvi.get());
  ZLSHORT(env(), -1, zl.get());
  EXPECT_EQ(Values(pvi.get()), (std::vector<double>{1, 0, x, 0}))
      << "the index fell to 0 at bar 1; bar 2 divides by its close";
  EXPECT_EQ(Values(nvi.get()), (std::vector<double>{1, 1, 1, 1}));
  EXPECT_EQ(zl->data[1], x);
  EXPECT_TRUE(std::isfinite(zl->data[2]) && std::isfinite(zl->data[3]));
}

TEST_F(MarketIndicators, FixedBarCases) {
  // Rising volume: PVI follows the close, NVI stays at 1; high = low spans 100.
  StoreDayBars({{"close", {10, 11, 12}},
                {"open", {10, 10, 13}},
                {"volume", {100, 200, 300}},
                {"high", {10, 12, 12}},
                {"low", {10, 10, 12}}});
  Block pvi = Fresh(3), nvi = Fresh(3), zl = Fresh(3), qian = Fresh(3);
  PVI(env(), -1, pvi.get());
  NVI(env(), -1, nvi.get());
  ZLSHORT(env(), -1, zl.get());
  QIAN(env(), -1, qian.get());
  EXPECT_DOUBLE_EQ(pvi->data[1], 1.1);
  EXPECT_DOUBLE_EQ(pvi->data[2], 1.2);
  EXPECT_EQ(Values(nvi.get()), (std::vector<double>{1, 1, 1}));
  // 100 + 2 * 2 / 11 / 2 is about 100.18, the last 2 being bar 1's high minus low. Bar 2 has no
  // such span, divides by 100 instead and adds 3 * 2 / 12 / 100 = 0.005.
  const double z1 = 100 + 200 / 100.0 * (2 * 11 - 10 - 10) / 11 / 2;
  EXPECT_DOUBLE_EQ(zl->data[1], z1);
  EXPECT_DOUBLE_EQ(zl->data[2], z1 + 300 / 100.0 * (2 * 12 - 12 - 10) / 12 / 100) << "high = low: 100";
  EXPECT_DOUBLE_EQ(qian->data[0], 0.5 / 3.5) << "close = open on a flat bar";
}

// In these rows the first four valid slots give 0, and each later one starts as the input minus
// the input three slots before: 3 - 1.5 = 1.5 in the first row. The logarithm then applies to a
// row whose M lies in the middle range. It keeps the sign, so -5 becomes -log5, and it leaves the
// small 1.5 of the last row as it is.
TEST_F(MarketIndicators, KvtrCompressesOnlyAMiddleRange) {
  struct Case {
    std::vector<double> input;
    std::vector<double> want;
  };
  const double log5 = std::log10(5.0) * 6.643856189774;
  const Case cases[] = {
      {{x, 1, 1.5, 2, 2.5, 3, 3.5, 4}, {x, 0, 0, 0, 0, 1.5, 1.5, 1.5}},  // from the first valid
      {{0, 0, 0, 0, 3, 0, 0}, {0, 0, 0, 0, std::log10(3.0) * 6.643856189774, 0, 0}},  // M = 3
      {{0, 0, 0, 0, 1, 2, 0}, {0, 0, 0, 0, 1, 2, 0}},                                 // M = 2: plain
      {{0, 0, 0, 0, 30, 0, 0}, {0, 0, 0, 0, 30, 0, 0}},                               // M = 30: plain
      {{0, 0, 0, 0, 5, -5, 1.5}, {0, 0, 0, 0, log5, -log5, 1.5}},                     // compressed
  };
  for (const Case& c : cases) {
    Block result = Fresh(static_cast<int>(c.input.size()));
    KVTR(env(), -1, result.get(), Series(c.input).get());
    const std::vector<double> got = Values(result.get());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-12) << i;
  }
  EXPECT_NEAR(log5, 4.644, 1e-3);
  Block one = Fresh(8);
  KVTR(env(), 6, one.get(), Series(cases[0].input).get());
  EXPECT_EQ(Values(one.get()), (std::vector<double>{x, x, x, x, x, x, 0, x}))
      << "a per-bar call writes 0";
}

TEST_F(MarketIndicators, TurnoverCases) {
  // Capital 10000: volume 500 turns over 0.05; volume 10000 turns over 0.01f.
  StoreDayBars({{"close", {12, 14}},
                {"open", {10, 10}},
                {"volume", {500, 10000}},
                {"high", {13, 14}},
                {"low", {10, 14}}});
  StoreCapital(100, 100);
  Block maxcyc = Fresh(2), cyc1 = Fresh(2), cyc0 = Fresh(2), cyw = Fresh(2);
  MAXCYC(env(), -1, maxcyc.get());
  // The float 0.01f widened to double; writing 0.01 here would miss the expected values by more
  // than EXPECT_DOUBLE_EQ allows.
  const double fixed = 0.009999999776482582;
  const double w1 = 0.05 * (1 - fixed) + fixed;
  // The bar averages are 11 and 12. The newest bar weighs its own turnover, and the earlier 0.05
  // shrinks by one minus that: (0.01 * 12 + 0.99 * 0.05 * 11) / 0.0595, about 11.17.
  EXPECT_DOUBLE_EQ(maxcyc->data[1], (fixed * 12 + (1 - fixed) * 0.05 * 11) / w1);
  CYC(env(), -1, cyc1.get(), Scalar(1).get());
  EXPECT_EQ(Values(cyc1.get()), (std::vector<double>{11, 12})) << "N = 1 restarts at every bar";
  CYC(env(), -1, cyc0.get(), Scalar(0).get());
  EXPECT_EQ(Values(cyc0.get()), (std::vector<double>{x, x})) << "N = 0 has no average";
  CYW(env(), -1, cyw.get());
  // Bar 1 has high = low: A grows by r, B only decays.
  const double k = 20.0 / 21.0;
  // Bar 0 closes 2 above its low and 1 below its high in a span of 3, which splits its turnover 2
  // to 1 between A and B. Since e1 / d1 is 0.5, the decayed parts of A and B cancel at bar 1, and
  // 100 * 0.5 * 0.01 leaves about 0.5.
  const double a0 = 0.05 * 2 / 3, b0 = 0.05 * 1 / 3;
  const double a1 = fixed + k * (1 - fixed) * a0, b1 = k * (1 - fixed) * b0;
  const double d1 = a0 / 58, e1 = b0 / 58;
  EXPECT_DOUBLE_EQ(cyw->data[1], 100 * (e1 / d1 * a1 - b1));

  // These three return the block they were given without writing to it, WINNERB even with a null
  // environment.
  Block untouched = Fresh(2);
  EXPECT_EQ(COST(env(), -1, untouched.get(), Scalar(1).get()), untouched.get());
  EXPECT_EQ(PPART(env(), 0, untouched.get()), untouched.get());
  EXPECT_EQ(WINNERB(nullptr, -1, untouched.get(), 1, 2, 3), untouched.get());
  EXPECT_EQ(FirstValidIndex(untouched.get()), 2);
}

TEST_F(MarketIndicators, MaxCycOnOneBar) {
  // No high or low is stored: MAXCYC manages with close, open and volume. With one bar there is no
  // earlier turnover to blend in.
  StoreDayBars({{"close", {12}}, {"open", {10}}, {"volume", {500}}});
  StoreCapital(100, 100);
  Block single = Fresh(1);
  MAXCYC(env(), -1, single.get());
  EXPECT_EQ(single->data[0], 11) << "(open + close) / 2";
}

TEST_F(MarketIndicators, LfsOverZeroVolumeAndNoCapital) {
  StoreDayBars({{"volume", {0, 0, 0}}});
  // This call has to come before StoreCapital. The same bars give invalid slots without a capital
  // and zeros with one, so zero volume does not end in a division by zero.
  Block none = Fresh(3);
  LFS(env(), -1, none.get());
  EXPECT_EQ(FirstValidIndex(none.get()), 3) << "no capital";
  StoreCapital(100, 100);
  Block lfs = Fresh(3);
  LFS(env(), -1, lfs.get());
  EXPECT_EQ(Values(lfs.get()), (std::vector<double>{0, 0, 0}));
}

}  // namespace
}  // namespace qor_formula_test
