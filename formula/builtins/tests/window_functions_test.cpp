// The moving windows over small blocks: the window rules at the first valid
// value and for odd N, the recursive averages, and the look-back each
// declares in the registration pass.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "builtin_test_blocks.h"
#include "formula/builtins/window_functions.h"

namespace qor_formula_test {
namespace {

using Windowed = MemBlock* (*)(void*, int, MemBlock*, const MemBlock*, const MemBlock*);

// Some rows worked through. EMA weights the new value by 2 / (N + 1), so N = 3 over 2, 4, 8 gives
// 2, then (4 + 2) / 2 = 3, then (8 + 3) / 2 = 5.5. MA with a series N meets N = 9 at index 6,
// where just five valid values exist, and repeats the 3.5 before it. COUNT takes 5e-07 as zero but
// counts -2e-06 and the invalid value, ending at 3. An invalid value inside the window makes HHV
// invalid, while LLV steps over it.
TEST(Windows, WindowValues) {
  const std::vector<double> ramp = {1, 2, 3, 4};
  const std::vector<double> late = {kNone, kNone, 1, 2, 3, 4, 5, 6, 7};
  struct Case {
    const char* what;
    Windowed fn;
    std::vector<double> block;
    std::vector<double> cycle;  // one value: a scalar
    std::vector<double> expected;
  };
  // clang-format off
  const Case cases[] = {
      {"MA 3", &MA, ramp, {3}, {kNone, kNone, 2, 3}},
      {"MA 0 is the running mean", &MA, ramp, {0}, {1, 1.5, 2, 2.5}},
      {"MA 5.9 is MA 5", &MA, {1, 2, 3, 4, 5, 6}, {5.9}, {kNone, kNone, kNone, kNone, 3, 4}},
      {"MA of a negative N", &MA, ramp, {-2}, {kNone, kNone, kNone, kNone}},
      {"MA of an invalid N", &MA, ramp, {kNone, kNone, kNone, kNone}, {kNone, kNone, kNone, kNone}},
      {"MA of a series N", &MA, late, {2, 2, 2, 2, 2, 2, 9, 2, 2},
       {kNone, kNone, kNone, 1.5, 2.5, 3.5, 3.5, 5.5, 6.5}},
      {"SUM 0", &SUM, ramp, {0}, {1, 3, 6, 10}},
      {"SUM 2", &SUM, late, {2}, {kNone, kNone, kNone, 3, 5, 7, 9, 11, 13}},
      {"COUNT around 1e-06", &COUNT, {2e-06, -2e-06, 5e-07, 0, kNone}, {0}, {1, 2, 2, 2, 3}},
      {"REF 1", &REF, late, {1}, {kNone, kNone, kNone, 1, 2, 3, 4, 5, 6}},
      {"REF 0", &REF, ramp, {0}, ramp},
      {"HHV cut at the first valid value", &HHV, late, {10}, {kNone, kNone, 1, 2, 3, 4, 5, 6, 7}},
      {"HHV of negatives", &HHV, {-3, -5}, {2}, {-3, -3}},
      {"HHV with an invalid value", &HHV, {1, kNone, 2, 3}, {2}, {1, kNone, kNone, 3}},
      {"LLV passes an invalid value", &LLV, {4, kNone, 2, 3}, {2}, {4, 4, 2, 2}},
      {"EMA 1 is the series", &EMA, late, {1}, {kNone, kNone, 1, 2, 3, 4, 5, 6, 7}},
      {"EMA 3", &EMA, {2, 4, 8}, {3}, {2, 3, 5.5}},
      {"EMA keeps its value where N is 0", &EMA, {2, 4, 8}, {3, 0, 3}, {2, 2, 5}},
  };
  // clang-format on
  Env env = CalcEnv();
  for (const Case& c : cases) {
    Block block = Series(c.block);
    Block cycle = c.cycle.size() == 1 ? Scalar(c.cycle[0]) : Series(c.cycle);
    // Fresh hands out invalid slots, which is why positions a call leaves alone can be compared
    // with kNone.
    Block result = Fresh(static_cast<int>(c.block.size()));
    EXPECT_EQ(c.fn(env.get(), -1, result.get(), block.get(), cycle.get()), result.get());
    std::vector<double> got = Values(result.get());
    // A size mismatch has to stop the test here, because the loop below indexes expected by the
    // length of got.
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_DOUBLE_EQ(got[i], c.expected[i]) << c.what << " at " << i;
    // With a constant N, a call at one position writes only its slot, with
    // what the whole series gives there.
    if (c.cycle.size() != 1) continue;
    // The reference is got, not expected, so this loop tests just that the two ways of calling
    // agree.
    for (int i = 0; i < static_cast<int>(c.block.size()); ++i) {
      Block one = Fresh(static_cast<int>(c.block.size()));
      c.fn(env.get(), i, one.get(), block.get(), cycle.get());
      for (int j = 0; j < static_cast<int>(c.block.size()); ++j) {
        if (j != i) {
          EXPECT_EQ(one->data[j], kNone) << c.what << ": only position " << i;
        } else {
          EXPECT_DOUBLE_EQ(one->data[i], got[i]) << c.what << " alone at " << i;
        }
      }
    }
  }
}

// SMA is compared with exact equality, so the expected values repeat its arithmetic step by step:
// the first valid bar yields 0, the next one takes the seed as its previous value, and each later
// bar is (M * x + (N - M) * previous) / N.
TEST(Windows, SmaAndBarscount) {
  Env env = CalcEnv();
  Block x = Series({kNone, 1.1, 2, 3});
  Block five = Scalar(5), six = Scalar(6), three = Scalar(3), one = Scalar(1);
  Block heavy = Fresh(4);
  SMA(env.get(), -1, heavy.get(), x.get(), five.get(), six.get());
  // The seed is the first valid value rounded to float, so it differs from the double 1.1 in the
  // low digits; a plain 1.1 here would fail the exact comparisons.
  const double seed = static_cast<float>(1.1);
  EXPECT_EQ(Values(heavy.get()), (std::vector<double>{kNone, 0, seed, seed})) << "M > N keeps the seed";
  Block kd = Fresh(4);
  SMA(env.get(), -1, kd.get(), x.get(), three.get(), one.get());
  // With N = 3 and M = 1, y2 is (2 + 2 * 1.1) / 3, about 1.4, and y3 is (3 + 2 * 1.4) / 3, about
  // 1.933.
  const double y2 = (1 * 2 + 2 * seed) / 3, y3 = (1 * 3 + 2 * y2) / 3;
  EXPECT_EQ(Values(kd.get()), (std::vector<double>{kNone, 0, y2, y3}));
  Block at3 = Fresh(4);
  SMA(env.get(), 3, at3.get(), x.get(), three.get(), one.get());
  EXPECT_EQ(at3->data[3], y3) << "one position replays the recursion";

  // Position 3 is asked for, yet the expected block is filled from the first valid index 2 to the
  // end. The invalid slot 3 is counted like any other bar, giving 1, 2, 3.
  Block counted = Fresh(5);
  Block gappy = Series({kNone, kNone, 7, kNone, 9});
  BARSCOUNT(env.get(), 3, counted.get(), gappy.get());
  EXPECT_EQ(Values(counted.get()), (std::vector<double>{kNone, kNone, 1, 2, 3}));
}

// The built-ins' own paths (a series N, a scalar to average) carry a window
// from the first valid bar forward instead of taking it afresh at each bar;
// each value is the one the call at that bar alone gives, to the bit, with
// invalid and huge values in the series (the plain sum's case) and N
// switching between 0 and a window.
TEST(Windows, WindowsFromTheFirstBarCarriedForwardAreTheWindowsTakenAfresh) {
  constexpr int kBars = 300;
  std::vector<double> x(kBars), cycle(kBars);
  // Values near a million with sevenths added do not sum exactly, so a different order of
  // additions would show in the low bits. N is 5 for bars 40 to 79, 160 to 199 and 280 to 299, and
  // 0 elsewhere, which makes a carried window shrink and grow again several times.
  for (int i = 0; i < kBars; ++i) {
    x[i] = i < 3 ? kNone : 1e6 + (i * 7919 % 101) / 7.0 - (i % 2 ? 1e-3 : 0);
    cycle[i] = (i / 40) % 3 == 1 ? 5 : 0;
  }
  // Bar 150 falls in a stretch where N is 0, so the windows after it still contain the invalid
  // value. Bar 200 is the first one after N goes back from 5 to 0, so the huge value arrives just
  // as the window widens.
  x[150] = kNone;
  x[200] = 1e301;
  Block series = Series(x), scalar = Scalar(2.5), n = Series(cycle);
  Env env = CalcEnv();
  const struct {
    const char* name;
    Windowed fn;
  } calls[] = {{"MA", &MA}, {"SUM", &SUM}, {"COUNT", &COUNT}, {"HHV", &HHV}, {"LLV", &LLV}};
  for (const auto& [name, fn] : calls) {
    for (const MemBlock* block : {series.get(), scalar.get()}) {
      // Both results start from the same invalid values, so a bar that neither call writes
      // compares equal too.
      const std::vector<double> unwritten(kBars, kNone);
      Block whole = Series(unwritten);
      fn(env.get(), -1, whole.get(), block, n.get());
      for (int i = 0; i < kBars; ++i) {
        Block one = Series(unwritten);
        fn(env.get(), i, one.get(), block, n.get());
        // Comparing bytes is stricter than ==, which would let 0.0 pass for -0.0 and would reject
        // two identical NaNs.
        ASSERT_EQ(std::memcmp(&one->data[i], &whole->data[i], sizeof(double)), 0)
            << name << (block == scalar.get() ? " of a scalar" : "") << " at " << i << ": "
            << whole->data[i] << " against " << one->data[i] << " alone";
      }
    }
  }
}

// Seven functions meet six unusable calls each. A call that cannot be carried out must still
// return the result pointer, with its earlier contents intact.
TEST(Windows, CallsThatDoNotFitLeaveTheResult) {
  Env env = CalcEnv();
  Block x = Series({1, 2, 3}), n = Scalar(2), invalid_n = Scalar(kNone), long_n = Series({1, 1, 1, 1});
  // The text reads like a valid N, so the case shows that a text block is refused for its type and
  // not for its content.
  Block text(qor_formula::NewTextBlock("2"));
  Block none = Series({kNone, kNone, kNone});
  struct Case {
    const char* what;
    int current;
    const MemBlock* block;
    const MemBlock* cycle;
  };
  const Case cases[] = {
      {"null cycle", -1, x.get(), nullptr},
      {"text cycle", -1, x.get(), text.get()},
      {"count mismatch", -1, x.get(), long_n.get()},
      {"an invalid scalar N", -1, x.get(), invalid_n.get()},
      {"no valid value", -1, none.get(), n.get()},
      {"current past the end", 3, x.get(), n.get()},
  };
  for (Windowed fn : {&MA, &SUM, &COUNT, &REF, &HHV, &LLV, &EMA})
    for (const Case& c : cases) {
      // A new block for each call, so a stray write is reported against the case that made it.
      Block result = Series({7, 7, 7});
      EXPECT_EQ(fn(env.get(), c.current, result.get(), c.block, c.cycle), result.get());
      EXPECT_EQ(Values(result.get()), std::vector<double>(3, 7)) << c.what;
    }
}

// Runs the built-ins on an environment still in its registration pass, where a call declares how
// many bars back it needs instead of calculating. A series N declares its largest value: 3, -4, 9
// gives 9. The recursive averages declare INT_MAX whatever N is, since each value depends on the
// ones before it. N = 0 also means INT_MAX for MA and REF, but 0 for ALL.
TEST(Windows, RegistrationDeclaresTheLookbackAndWritesNothing) {
  struct Case {
    const char* what;
    // Lambdas without captures convert to this one pointer type, which lets built-ins with
    // different argument counts share the table. Most of them pass n as the data block too,
    // because the test looks at the declared look-back and not at values.
    MemBlock* (*call)(void* env, MemBlock* result, const MemBlock* n);
    std::vector<double> n;
    DataPeriod period;
    int32_t expected;
  };
  // clang-format off
  const Case cases[] = {
      {"MA 20", [](void* e, MemBlock* r, const MemBlock* n) { return MA(e, -1, r, n, n); }, {20}, kPeriodDay, 20},
      {"MA 0", [](void* e, MemBlock* r, const MemBlock* n) { return MA(e, -1, r, n, n); }, {0}, kPeriodDay, INT_MAX},
      {"MA intraday", [](void* e, MemBlock* r, const MemBlock* n) { return MA(e, -1, r, n, n); }, {20}, kPeriodIntraday, 0},
      {"SUM series", [](void* e, MemBlock* r, const MemBlock* n) { return SUM(e, -1, r, n, n); }, {3, -4, 9}, kPeriodDay, 9},
      {"SUM invalid", [](void* e, MemBlock* r, const MemBlock* n) { return SUM(e, -1, r, n, n); }, {kNone}, kPeriodDay, 0},
      {"COUNT 7", [](void* e, MemBlock* r, const MemBlock* n) { return COUNT(e, -1, r, n, n); }, {7}, kPeriodDay, 7},
      {"REF 0", [](void* e, MemBlock* r, const MemBlock* n) { return REF(e, -1, r, n, n); }, {0}, kPeriodDay, INT_MAX},
      {"HHV 5", [](void* e, MemBlock* r, const MemBlock* n) { return HHV(e, -1, r, n, n); }, {5}, kPeriodDay, 5},
      {"LLV 6", [](void* e, MemBlock* r, const MemBlock* n) { return LLV(e, -1, r, n, n); }, {6}, kPeriodDay, 6},
      {"EMA", [](void* e, MemBlock* r, const MemBlock* n) { return EMA(e, -1, r, n, n); }, {3}, kPeriodDay, INT_MAX},
      {"SMA", [](void* e, MemBlock* r, const MemBlock* n) { return SMA(e, -1, r, n, n, n); }, {3}, kPeriodDay, INT_MAX},
      {"BARSCOUNT", [](void* e, MemBlock* r, const MemBlock* n) { return BARSCOUNT(e, -1, r, n); }, {3}, kPeriodDay, INT_MAX},
      {"ALL 0", [](void* e, MemBlock* r, const MemBlock* n) { return ALL(e, -1, r, n, n); }, {0}, kPeriodDay, 0},
      {"WMA 12", [](void* e, MemBlock* r, const MemBlock* n) { return WMA(e, -1, r, n, n); }, {12, 4}, kPeriodDay, 12},
      {"HHVBARS", [](void* e, MemBlock* r, const MemBlock* n) { return HHVBARS(e, -1, r, n, n); }, {3}, kPeriodDay, 3},
      {"DMA", [](void* e, MemBlock* r, const MemBlock* n) { return DMA(e, -1, r, n, n); }, {3}, kPeriodDay, INT_MAX},
      {"LAST", [](void* e, MemBlock* r, const MemBlock* n) { return LAST(e, -1, r, n); }, {3}, kPeriodDay, INT_MAX},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Each case needs its own environment: the look-back is kept as a maximum, so a shared one
    // would carry the INT_MAX of one row into the next.
    Env env(qor_formula::Environment::NewInstace());
    env->SetPeriod(c.period);
    Block n = c.n.size() == 1 ? Scalar(c.n[0]) : Series(c.n);
    Block result = Fresh(static_cast<int>(c.n.size()));
    EXPECT_EQ(c.call(env.get(), result.get(), n.get()), result.get()) << c.what;
    EXPECT_EQ(env->GetDpOffset(), c.expected) << c.what;
    for (double v : Values(result.get())) EXPECT_EQ(v, kNone) << c.what;
  }
  // A smaller need later never lowers it; the intraday MA only clears a
  // negative look-back.
  Env env(qor_formula::Environment::NewInstace());
  Block ten = Scalar(10), two = Scalar(2);
  Block result = Fresh(1);
  MA(env.get(), -1, result.get(), ten.get(), ten.get());
  MA(env.get(), -1, result.get(), two.get(), two.get());
  EXPECT_EQ(env->GetDpOffset(), 10);
  env->SetPeriod(kPeriodIntraday);
  // Set directly to get a negative look-back. The same N = 10 that raised it to 10 above now
  // brings it to 0.
  env->dp_offset = -4;
  MA(env.get(), -1, result.get(), ten.get(), ten.get());
  EXPECT_EQ(env->GetDpOffset(), 0);
}

// Two groups with different ownership. Those that take a result return that block unchanged; the
// others return a new block that the caller frees, sized to the run and filled with invalid
// values. Both passes are tried, because generated code may index the returned block in either.
TEST(Windows, RoutinesWithoutACalculationReturnNoBorrowedBlock) {
  for (bool registering : {true, false}) {
    // Six slots for the run, matching the series, and the number the count check below relies on.
    Env env = CalcEnv(6);
    env->first_run = registering;
    Block x = Series({1, 2, 3, 4, 5, 6}), n = Scalar(2);
    Block result = Series({7, 7, 7, 7, 7, 7});
    using WithResult = MemBlock* (*)(void*, int, MemBlock*, const MemBlock*, const MemBlock*);
    for (WithResult fn : {&ALL, &ANY, &BACKSET, &HHVBARS, &LLVBARS, &WMA, &DMA, &MEMA}) {
      EXPECT_EQ(fn(env.get(), -1, result.get(), x.get(), n.get()), result.get());
      EXPECT_EQ(Values(result.get()), std::vector<double>(6, 7)) << "nothing written";
    }
    // LAST takes one operand and so does not fit the pointer type of the loop above.
    EXPECT_EQ(LAST(env.get(), -1, result.get(), x.get()), result.get());
    // Block frees what it holds, so a routine that returned x itself would give x two owners. That
    // is what the pointer comparison below rules out.
    std::vector<Block> fresh;
    fresh.emplace_back(BARSLAST(env.get(), -1, x.get()));
    // Asking for position 2 alone must still give a block of the full six slots.
    fresh.emplace_back(BARSSINCE(env.get(), 2, x.get()));
    fresh.emplace_back(FILTER(env.get(), -1, x.get(), n.get()));
    fresh.emplace_back(SUMBARS(env.get(), -1, x.get(), n.get()));
    fresh.emplace_back(TIMEYMD(env.get(), -1, x.get(), "Y"));
    for (const Block& block : fresh) {
      ASSERT_NE(block, nullptr);
      EXPECT_NE(block.get(), x.get());
      EXPECT_EQ(block->count, 6) << "the run's slot count";
      EXPECT_EQ(Values(block.get()), std::vector<double>(6, kNone));
    }
    // The environment is shared by all the calls above, so this sees the largest look-back any of
    // them declared, not that of a single routine.
    EXPECT_EQ(env->GetDpOffset(), registering ? INT_MAX : 0)
        << "TIMEYMD and the rest in calculation raise nothing";
  }
}

}  // namespace
}  // namespace qor_formula_test
