// The frame shared by the built-ins: which slots a call writes, and the
// look-back that a period argument declares in the registration pass.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

#include "formula/builtins/builtin_frame.h"
#include "formula/builtins/memory_functions.h"
#include "formula/runtime/environment.h"

namespace qor_formula {
namespace {

// Checks the two helpers that the built-ins share. WrittenSlots turns a result block and current
// into a half-open slot range, or refuses; LookbackNeed turns a period block into a number of
// bars, which DeclareLookback records in the environment. The environment keeps the largest need
// declared so far, so the order of the calls in the second test matters.
struct Deleter {
  void operator()(MemBlock* block) const { FreeMem(block); }
};
using Block = std::unique_ptr<MemBlock, Deleter>;

TEST(BuiltinFrame, WrittenSlotsFollowCurrent) {
  Block series(AllocMem(10));
  Block scalar(AllocMem(-1));
  // A block allocated with -1 is a scalar and acts as a single slot: current -1 and 0 both give
  // the range 0 to 1, and 1 is refused.
  struct Case {
    const MemBlock* result;
    int current;
    bool writes;
    int from, to;
  };
  // clang-format off
  const Case cases[] = {
      {series.get(), -1, true, 0, 10}, {series.get(), 0, true, 0, 1}, {series.get(), 9, true, 9, 10},
      {series.get(), 10, false, 0, 0}, {series.get(), -2, false, 0, 0}, {scalar.get(), -1, true, 0, 1},
      {scalar.get(), 0, true, 0, 1}, {scalar.get(), 1, false, 0, 0}, {nullptr, -1, false, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    int from = -7, to = -7;
    EXPECT_EQ(WrittenSlots(c.result, c.current, from, to), c.writes) << c.current;
    // The range is compared just for calls that write; a refused call promises nothing about from
    // and to.
    if (c.writes) {
      EXPECT_EQ(from, c.from) << c.current;
      EXPECT_EQ(to, c.to) << c.current;
    }
  }
}

TEST(BuiltinFrame, PeriodsDeclareTheirLookBack) {
  // Fractions are cut off, so 5.9 needs 5 bars, and a series needs its largest slot, 12 for 12.5.
  Block five(AllocMemWithInit(-1, 5.9));
  Block zero(AllocMemWithInit(-1, 0));
  Block invalid(AllocMem(-1));
  Block series(AllocMem(3));
  series->data[0] = 4;
  series->data[1] = 12.5;
  series->data[2] = 7;
  Block ints(AllocMem(2));
  ints->type = kBlockInt64;
  // The integers are copied bit for bit into the slots, so the helper must go by the block's type
  // to read 30.
  const int64_t values[2] = {3, 30};
  std::memcpy(ints->data, values, sizeof values);
  EXPECT_EQ(LookbackNeed(five.get()), 5);
  EXPECT_EQ(LookbackNeed(series.get()), 12);
  EXPECT_EQ(LookbackNeed(ints.get()), 30);
  EXPECT_EQ(LookbackNeed(zero.get()), INT_MAX);
  EXPECT_EQ(LookbackNeed(invalid.get()), INT_MAX);
  EXPECT_EQ(LookbackNeed(nullptr), 0);
  series->data[2] = 0;
  EXPECT_EQ(LookbackNeed(series.get()), INT_MAX) << "one whole-history slot is enough";

  Environment* env = Environment::NewInstace();
  DeclareLookback(env, five.get());
  EXPECT_EQ(env->GetDpOffset(), 5);
  DeclareLookback(env, zero.get());
  EXPECT_EQ(env->GetDpOffset(), INT_MAX);
  DeclareLookback(env, five.get());
  EXPECT_EQ(env->GetDpOffset(), INT_MAX) << "a smaller period never lowers it";
  env->Release();
}

}  // namespace
}  // namespace qor_formula
