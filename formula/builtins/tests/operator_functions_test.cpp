// The operators and conditions over small blocks: each operation's value at
// the edges that matter (tolerance, NaN, invalid values, truncation), the
// calculation range and the calls that leave their result untouched.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "builtin_test_blocks.h"
#include "formula/builtins/operator_functions.h"

namespace qor_formula_test {
namespace {

using Binary = MemBlock* (*)(void*, int, MemBlock*, const MemBlock*, const MemBlock*);

// Operators and conditions are called directly on small blocks and their slots compared with
// values worked out by hand. The calls share a pattern: position -1 computes the whole series, any
// other position its own slot, and the result block is both written to and returned. kNone and NaN
// are different things here. kNone equals itself and compares as a number above 1e300, while NaN
// needs Same or std::isnan.
const double kNan = std::nan("");

// NaN differs from itself, so a plain == would reject a correct NaN, such as the cube root of -8
// from POW.
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The comparisons and AND and OR are exact: 0.1 + 0.2 is not 0.3, and 1e-09 counts as true. DIV
// gives 0 for divisors close to zero, at 5e-08 but no longer at 6e-08. MOD cuts its operands to
// integers first, so 7.9 and 2.1 become 7 % 2 = 1 and a divisor of 0.5 becomes 0, which is
// invalid. The sign follows the left operand.
TEST(Operators, ElementValues) {
  struct Case {
    const char* name;
    Binary op;
    double left, right, expected;
  };
  // clang-format off
  const Case cases[] = {
      {"GT", &GT, 2, 1, 1}, {"GT", &GT, 1, 1, 0}, {"GT", &GT, kNan, 1, 0}, {"GT", &GT, kNone, 1e300, 1},
      {"LT", &LT, 1, 2, 1}, {"GTEQ", &GTEQ, 1, 1, 1}, {"LTEQ", &LTEQ, 2, 1, 0},
      {"EQ", &EQ, 0.1 + 0.2, 0.3, 0}, {"EQ", &EQ, 0.5, 0.5, 1},
      {"NEQ", &NEQ, kNan, kNan, 1}, {"NEQ", &NEQ, 3, 3, 0},
      {"AND", &AND, 1e-09, 1, 1}, {"AND", &AND, 0, 1, 0}, {"AND", &AND, kNan, 1, 1},
      {"OR", &OR, 0, 0, 0}, {"OR", &OR, 0, -1e-12, 1},
      {"PLUS", &PLUS, kNone, 1, kNone}, {"MINUS", &MINUS, 5, 7, -2}, {"MUL", &MUL, 3, -4, -12},
      {"DIV", &DIV, 1, 5e-08, 0}, {"DIV", &DIV, 3, 6e-08, 3 / 6e-08}, {"DIV", &DIV, 1, -1e-09, 0},
      {"DIV", &DIV, 1, 0, 0}, {"DIV", &DIV, 1, kNan, kNan}, {"DIV", &DIV, 7, 2, 3.5},
      {"MOD", &MOD, 7.9, 2.1, 1}, {"MOD", &MOD, -7, 2, -1}, {"MOD", &MOD, 7, -2, 1},
      {"MOD", &MOD, 5, 0.5, kNone}, {"MOD", &MOD, 5, kNan, 5},
      {"MOD", &MOD, -2147483648.0, -1, kNone}, {"MOD", &MOD, 3e9, -1, kNone},
      {"POW", &POW, 2, 10, 1024}, {"POW", &POW, -8, 1.0 / 3, std::pow(-8, 1.0 / 3)},
  };
  // clang-format on
  Env env = CalcEnv();
  for (const Case& c : cases) {
    Block result = Fresh(3);
    // The left side is a scalar and the right a series, so each row also checks that a scalar is
    // spread over all three slots.
    Block left = Scalar(c.left);
    Block right = Series({c.right, c.right, c.right});
    EXPECT_EQ(c.op(env.get(), -1, result.get(), left.get(), right.get()), result.get());
    for (double v : Values(result.get()))
      EXPECT_TRUE(Same(v, c.expected)) << c.name << "(" << c.left << ", " << c.right << ") gave " << v;
  }
}

TEST(Operators, RangeStartsAtValidArgumentsAndTheCalculationStart) {
  Env env = CalcEnv();
  Block two = Scalar(2), three = Scalar(3);
  Block result = Fresh(5);
  PLUS(env.get(), -1, result.get(), two.get(), three.get());
  EXPECT_EQ(Values(result.get()), std::vector<double>(5, 5)) << "two scalars fill the whole range";

  // A calculation start of 2 leaves slots 0 and 1 unwritten, although both scalars have a value
  // there.
  env->calc_base = 2;
  Block later = Fresh(5);
  PLUS(env.get(), -1, later.get(), two.get(), three.get());
  EXPECT_EQ(Values(later.get()), (std::vector<double>{kNone, kNone, 5, 5, 5}));
  // Back to 0, or the MUL calls below would get their range from the calculation start as well as
  // from their arguments.
  env->calc_base = 0;

  Block partly = Series({kNone, kNone, kNone, 4, 5});
  Block a = Fresh(5);
  MUL(env.get(), -1, a.get(), partly.get(), two.get());
  EXPECT_EQ(Values(a.get()), (std::vector<double>{kNone, kNone, kNone, 8, 10}));
  // The same block takes both calls. Position 1 lies before the first valid argument at slot 3 and
  // writes nothing; position 4 then writes 5 * 2 = 10 and leaves the rest alone.
  Block b = Fresh(5);
  MUL(env.get(), 1, b.get(), partly.get(), two.get());
  EXPECT_EQ(Values(b.get()), std::vector<double>(5, kNone)) << "one position before the range";
  MUL(env.get(), 4, b.get(), partly.get(), two.get());
  EXPECT_EQ(Values(b.get()), (std::vector<double>{kNone, kNone, kNone, kNone, 10}));
}

// A call whose arguments do not fit is no error: it hands back the result pointer with the old
// contents. The result starts as sevens, not as invalid slots, so a stray write of kNone would
// show up too.
TEST(Operators, CallsThatDoNotFitLeaveTheResult) {
  Env env = CalcEnv();
  Block three = Series({1, 2, 3}), four = Series({1, 2, 3, 4});
  Block text(qor_formula::NewTextBlock("1"));
  Block scalar_result = Scalar(9);
  struct Case {
    const char* what;
    void* env;
    int current;
    MemBlock* result;
    const MemBlock* left;
    const MemBlock* right;
  };
  Block result = Series({7, 7, 7});
  const Case cases[] = {
      {"count mismatch", env.get(), -1, result.get(), three.get(), four.get()},
      {"null argument", env.get(), -1, result.get(), three.get(), nullptr},
      {"text argument", env.get(), -1, result.get(), three.get(), text.get()},
      {"current past the end", env.get(), 3, result.get(), three.get(), three.get()},
      {"current below -1", env.get(), -2, result.get(), three.get(), three.get()},
      {"null environment", nullptr, -1, result.get(), three.get(), three.get()},
      {"scalar result", env.get(), -1, scalar_result.get(), three.get(), three.get()},
  };
  for (const Case& c : cases) {
    const std::vector<double> before = Values(c.result);
    EXPECT_EQ(PLUS(c.env, c.current, c.result, c.left, c.right), c.result) << c.what;
    EXPECT_EQ(Values(c.result), before) << c.what;
  }
  // With a null result there is nothing to write to, and null comes back.
  EXPECT_EQ(PLUS(env.get(), -1, nullptr, three.get(), three.get()), nullptr);
  // An int64 operand reads as doubles, its invalid slot as -1.
  Block ints = Fresh(3);
  ints->type = qor_formula::kBlockInt64;
  const int64_t slots[] = {5, -1, 7};
  // An int64 and a double are both eight bytes, so the integers can be copied into the data slots
  // as they are. The type set above decides how they are read. Slot 1 adds 2 + -1 = 1, so the -1
  // goes in as a plain number.
  std::memcpy(ints->data, slots, sizeof slots);
  Block sum = Fresh(3);
  PLUS(env.get(), -1, sum.get(), three.get(), ints.get());
  EXPECT_EQ(Values(sum.get()), (std::vector<double>{6, 1, 10}));
}

TEST(Operators, MaxAndMin) {
  Env env = CalcEnv();
  Block a = Series({-3, 1, kNone}), b = Series({-5, kNone, 2}), c = Scalar(0);
  Block mx = Fresh(3), mn = Fresh(3);
  // The last argument says how many of the argument places are in use, and the others are null.
  // kNone is larger than the ordinary values here, so it wins in MAX and loses in MIN: slot 2 is
  // the minimum of kNone, 2 and 0, which is 0.
  MAX(env.get(), -1, mx.get(), a.get(), b.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 2);
  EXPECT_EQ(Values(mx.get()), (std::vector<double>{-3, kNone, kNone})) << "an invalid argument wins";
  MIN(env.get(), -1, mn.get(), a.get(), b.get(), c.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 3);
  EXPECT_EQ(Values(mn.get()), (std::vector<double>{-5, 0, 0})) << "invalid arguments are passed over";
  Block nan = Scalar(kNan);
  Block with_nan = Fresh(3);
  MAX(env.get(), -1, with_nan.get(), a.get(), nan.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 2);
  EXPECT_TRUE(std::isnan(with_nan->data[0])) << "a NaN replaces the running value";
  Block untouched = Series({1, 1, 1});
  // The count says 3 but the third place is null, so nothing is written.
  MAX(env.get(), -1, untouched.get(), a.get(), b.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 3);
  EXPECT_EQ(Values(untouched.get()), std::vector<double>(3, 1)) << "a null among the given ones";
}

TEST(Conditions, CrossBetweenRangeAndIf) {
  Env env = CalcEnv();
  // Slot 1 is the first valid pair and has no earlier one to rise from, so it gives 0. Slot 2
  // rises from 1 below 2 to 3 above 2. Slot 4 gives 0 because left falls behind, 2 against 3.
  Block left = Series({kNone, 1, 3, 2, 2, 5}), right = Series({0, 2, 2, 2, 3, 4});
  Block cross = Fresh(6);
  CROSS(env.get(), -1, cross.get(), left.get(), right.get());
  EXPECT_EQ(Values(cross.get()), (std::vector<double>{kNone, 0, 1, 1, 0, 1}))
      << "first position 0, a rise from strictly below, equal values";
  for (int i = 0; i < 6; ++i) {
    Block one = Fresh(6);
    CROSS(env.get(), i, one.get(), left.get(), right.get());
    EXPECT_EQ(one->data[i], cross->data[i]) << "one position gives what the whole series gives, at " << i;
  }

  Block five = Scalar(5), nine = Scalar(9), one = Scalar(1);
  Block between = Fresh(2), range = Fresh(2), equal = Fresh(2);
  // The bounds 9 and 1 are given in descending order: BETWEEN accepts either order, RANGE does
  // not. The third call puts the value on a bound, which does not count as between.
  BETWEEN(env.get(), -1, between.get(), five.get(), nine.get(), one.get());
  RANGE(env.get(), -1, range.get(), five.get(), nine.get(), one.get());
  BETWEEN(env.get(), -1, equal.get(), five.get(), five.get(), nine.get());
  EXPECT_EQ(between->data[0], 1);
  EXPECT_EQ(range->data[0], 0);
  EXPECT_EQ(equal->data[0], 0);

  Block x = Series({1e-09, 1, -2e-06, kNan}), a = Scalar(10), b = Series({20, 21, 22, 23});
  Block chosen = Fresh(4);
  // Here 1e-09 is false, unlike in AND, while -2e-06 and NaN are true.
  IF(env.get(), -1, chosen.get(), x.get(), a.get(), b.get());
  EXPECT_EQ(Values(chosen.get()), (std::vector<double>{20, 10, 10, 10})) << "the tolerant truth";
  Block partial = Series({kNone, kNone, 1, 1});
  Block late = Fresh(4);
  // Slot 1 would pick a, which has a value there, but the range starts at slot 2, where partial
  // becomes valid.
  IF(env.get(), -1, late.get(), x.get(), a.get(), partial.get());
  EXPECT_EQ(Values(late.get()), (std::vector<double>{kNone, kNone, 10, 10}))
      << "the range waits for all three, even the branch not taken";
}

TEST(Conditions, LongCross) {
  Env env = CalcEnv();
  Block a = Series({kNone, 1, 1, 1, 1, 5, 1}), b = Series({0, 2, 2, 2, 2, 2, 2}), n = Scalar(3);
  // a is valid from slot 1 and n is 3, so slot 4 is the first one written.
  Block whole = Fresh(7);
  LONGCROSS(env.get(), -1, whole.get(), a.get(), b.get(), n.get());
  EXPECT_EQ(Values(whole.get()), (std::vector<double>{kNone, kNone, kNone, kNone, 1, 0, 0}));
  // Each position is computed into a new block, so a value from an earlier call cannot hide a slot
  // that was not written.
  for (int i = 0; i < 7; ++i) {
    Block one = Fresh(7);
    LONGCROSS(env.get(), i, one.get(), a.get(), b.get(), n.get());
    EXPECT_EQ(one->data[i], whole->data[i]) << i;
  }
  // With n of 0 there is no run to wait for, and slot 1, the first valid one, already gets a
  // value.
  Block zero = Scalar(0), none = Fresh(7);
  LONGCROSS(env.get(), -1, none.get(), a.get(), b.get(), zero.get());
  EXPECT_EQ(none->data[1], 0) << "n of 0";
}

TEST(Conditions, IfsReturnsOneOfItsTexts) {
  Env env = CalcEnv();
  // IFS hands back one of these two pointers, and EXPECT_EQ on them compares addresses, not
  // characters.
  const char* yes = "yes";
  const char* no = "no";
  Block x = Series({kNone, 1, 0, 1});
  EXPECT_EQ(IFS(env.get(), -1, x.get(), yes, no), yes) << "the last position decides";
  EXPECT_EQ(IFS(env.get(), 2, x.get(), yes, no), no);
  EXPECT_EQ(IFS(env.get(), 1, x.get(), yes, no), yes);
  EXPECT_EQ(IFS(env.get(), 0, x.get(), yes, no), no) << "before the first valid position";
  EXPECT_EQ(IFS(env.get(), 4, x.get(), yes, no), no);
  EXPECT_EQ(IFS(env.get(), -1, nullptr, yes, no), no);
  // The last position is true, but the text it selects is null, so the other one is returned.
  EXPECT_EQ(IFS(env.get(), -1, x.get(), nullptr, no), no);
  Block small = Scalar(5e-07);
  EXPECT_EQ(IFS(env.get(), 0, small.get(), yes, no), no) << "tolerant truth";
}

}  // namespace
}  // namespace qor_formula_test
