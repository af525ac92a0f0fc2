// The one-argument built-ins: each name's value, the domain edges that stay
// invalid, and the range rule they share with the operators.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "builtin_test_blocks.h"
#include "formula/builtins/unary_functions.h"

namespace qor_formula_test {
namespace {

using Unary = MemBlock* (*)(void*, int, MemBlock*, const MemBlock*);

// Each case puts its operand behind an invalid slot, so one call checks both the value and that
// nothing is computed before the first valid position. The negative operands pin down rounding:
// FLOOR(-2.5) is -3, while INTPART(-3.5) is -3 and FRACPART(-3.25) is -0.25, both cutting toward
// zero. The NOT pair brackets a tolerance: 5e-07 still counts as zero, 2e-06 does not.
TEST(Unary, Values) {
  struct Case {
    const char* name;
    Unary fn;
    double x, expected;
  };
  // clang-format off
  const Case cases[] = {
      {"ASSIGN", &ASSIGN, 2.5, 2.5}, {"INC", &INC, 2.5, 3.5}, {"DEC", &DEC, 2.5, 1.5},
      {"CEILING", &CEILING, -2.5, -2}, {"FLOOR", &FLOOR, -2.5, -3},
      {"FRACPART", &FRACPART, -3.25, -0.25}, {"INTPART", &INTPART, -3.5, -3},
      {"PERCENT", &PERCENT, 12.5, 0.125}, {"REVERSE", &REVERSE, 4, -4},
      {"SGN", &SGN, -0.1, -1}, {"SGN", &SGN, 0, 0}, {"SGN", &SGN, 7, 1},
      {"SQRT", &SQRT, 9, 3}, {"SQRT", &SQRT, -1, kNone}, {"EXP", &EXP, 0, 1},
      {"ABS", &ABS, -3, 3}, {"SIN", &SIN, 0, 0}, {"COS", &COS, 0, 1},
      {"ACOS", &ACOS, 1, 0}, {"ACOS", &ACOS, 2, kNone}, {"ASIN", &ASIN, 1, std::asin(1.0)},
      {"TAN", &TAN, 1, std::tan(1.0)}, {"ATAN", &ATAN, 1, std::atan(1.0)},
      {"LN", &LN, std::exp(2.0), 2}, {"LN", &LN, 0, kNone}, {"LOG", &LOG, 1000, 3}, {"LOG", &LOG, -5, kNone},
      {"NOT", &NOT, 5e-07, 1}, {"NOT", &NOT, 2e-06, 0},
  };
  // clang-format on
  Env env = CalcEnv();
  for (const Case& c : cases) {
    Block x = Series({kNone, c.x});
    Block result = Fresh(2);
    EXPECT_EQ(c.fn(env.get(), -1, result.get(), x.get()), result.get());
    EXPECT_EQ(result->data[0], kNone) << c.name << ": before the first valid value";
    EXPECT_NEAR(result->data[1], c.expected, 1e-12) << c.name << "(" << c.x << ")";
  }
}

TEST(Unary, RangeAndFit) {
  Env env = CalcEnv();
  Block x = Series({1, kNone, 3}), other = Series({1, 2});
  Block result = Fresh(3);
  INC(env.get(), -1, result.get(), x.get());
  EXPECT_EQ(Values(result.get()), (std::vector<double>{2, kNone, 4})) << "invalid values stay invalid";
  // Position 2 alone: 3 + 1 = 4 lands in slot 2, and slot 0 stays invalid although its input 1 is
  // valid.
  Block one = Fresh(3);
  INC(env.get(), 2, one.get(), x.get());
  EXPECT_EQ(Values(one.get()), (std::vector<double>{kNone, kNone, 4}));
  // Three calls that must leave the 7s alone: an input of two slots against three, a null input,
  // and position 3 where the last index is 2.
  Block kept = Series({7, 7, 7});
  INC(env.get(), -1, kept.get(), other.get());
  INC(env.get(), -1, kept.get(), nullptr);
  INC(env.get(), 3, kept.get(), x.get());
  EXPECT_EQ(Values(kept.get()), std::vector<double>(3, 7));
  // NaN is not the invalid marker, so it has to travel through the calculation instead of being
  // skipped.
  Block nan = Scalar(std::nan(""));
  Block out = Fresh(1);
  SQRT(env.get(), -1, out.get(), nan.get());
  EXPECT_TRUE(std::isnan(out->data[0])) << "a NaN gives NaN";
}

}  // namespace
}  // namespace qor_formula_test
