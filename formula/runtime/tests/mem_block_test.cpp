// Memory blocks and the memory functions of generated code: counts, invalid
// values, reads and writes by type, copies and texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "formula/builtins/memory_functions.h"
#include "formula/runtime/mem_block.h"

namespace qor_formula {
namespace {

// These tests pin how memory blocks behave when they are allocated, read, written, searched,
// copied, filled and freed. A block holds a count, a type and 8-byte slots, and the type decides
// whether a slot is read as a double, an int64 or part of a text. Each test builds its own blocks,
// and the owning pointer hands them to FreeMem, so the tests share no state and may run in any
// order.
struct Deleter {
  void operator()(MemBlock* block) const { FreeMem(block); }
};
using Block = std::unique_ptr<MemBlock, Deleter>;

// AllocMem hands out a double block, so the type is changed and the raw 8 bytes of each integer
// are copied over the slots; a plain assignment would convert the number to a double. The list
// must not be empty: a count of 0 is stored as 1, and that slot would keep the double's invalid
// bits.
Block Int64Series(std::initializer_list<int64_t> values) {
  Block block(AllocMem(static_cast<int>(values.size())));
  block->type = kBlockInt64;
  int i = 0;
  for (int64_t v : values) std::memcpy(&block->data[i++], &v, 8);
  return block;
}

// Reads the slot's bits rather than going through GetMemValue, whose double result cannot hold
// values such as INT64_MAX exactly.
int64_t Int64At(const MemBlock* block, int i) {
  int64_t v;
  std::memcpy(&v, &block->data[i], 8);
  return v;
}

TEST(MemBlock, CountsGiveSeriesScalarsOrOneSlot) {
  struct Case {
    int count;
    int stored;
    int size;
  };
  // clang-format off
  const Case cases[] = {{3, 3, 3}, {1, 1, 1}, {-1, -1, 1}, {0, 1, 1}, {-5, 1, 1}};
  // clang-format on
  for (const Case& c : cases) {
    // Of the counts below 1, only -1 is kept, as the mark of a scalar with one slot. 0 and -5 both
    // become a series of one.
    Block invalid(AllocMem(c.count));
    Block valued(AllocMemWithInit(c.count, 2.5));
    EXPECT_EQ(invalid->count, c.stored) << c.count;
    EXPECT_EQ(MemBlockSize(invalid.get()), c.size) << c.count;
    EXPECT_EQ(invalid->type, kBlockDouble);
    for (int i = 0; i < c.size; ++i) {
      // The invalid value is written out as a number, the largest finite double, so a change of
      // the constant would show here.
      EXPECT_EQ(invalid->data[i], 1.7976931348623157e308);
      EXPECT_EQ(valued->data[i], 2.5);
    }
  }
}

TEST(MemBlock, AScalarAnswersEveryPosition) {
  Block scalar(AllocMemWithInit(-1, 2.5));
  EXPECT_EQ(GetMemValue(scalar.get(), 0), 2.5);
  EXPECT_EQ(GetMemValue(scalar.get(), 37), 2.5);
  // Position 37 lands in slot 0, the only one a scalar has; used as a plain index it would write
  // past the block.
  SetMemValue(scalar.get(), 37, 4.0);
  EXPECT_EQ(scalar->data[0], 4.0);
  SetMemValues(scalar.get(), -1, 5.0);
  EXPECT_EQ(scalar->data[0], 5.0);
  Block invalid_scalar(AllocMem(-1));
  EXPECT_EQ(FirstValidIndex(invalid_scalar.get()), 0) << "a scalar's first valid index is 0";
}

TEST(MemBlock, ReadsAndWritesFollowTheType) {
  Block ints = Int64Series({-1, 7, 9});
  EXPECT_EQ(GetMemValue(ints.get(), 0), -1.0);
  // In an int64 block -1 is the invalid mark, yet GetMemValue still returns it as -1.0, so callers
  // must ask IsValidValue.
  EXPECT_FALSE(IsValidValue(ints.get(), 0));
  EXPECT_TRUE(IsValidValue(ints.get(), 1));
  // Writes into an int64 block cut the fraction toward zero: 2.9 is stored as 2 and -2.9 as -2,
  // not -3.
  SetMemValue(ints.get(), 1, 2.9);
  SetMemValue(ints.get(), 2, -2.9);
  EXPECT_EQ(Int64At(ints.get(), 1), 2);
  EXPECT_EQ(Int64At(ints.get(), 2), -2);
  EXPECT_EQ(FirstValidIndex(ints.get()), 1);

  Block text(NewTextBlock("ab"));
  // A text block has no numeric value: a read gives the invalid value and a write changes nothing.
  // The expected length 3 is "ab" plus its closing zero.
  EXPECT_EQ(GetMemValue(text.get(), 0), kInvalidValue);
  SetMemValue(text.get(), 0, 1.0);
  EXPECT_EQ(GetMemText(text.get()), std::string("ab", 3));

  Block doubles(AllocMem(6));
  doubles->data[4] = NAN;
  EXPECT_TRUE(IsValidValue(doubles.get(), 4)) << "a NaN is not invalid";
  EXPECT_FALSE(IsValidValue(doubles.get(), 3));
  EXPECT_EQ(FirstValidIndex(doubles.get()), 4);
  // Position 3 leaves slot 2 alone, while -1 below overwrites all six slots, the NaN included.
  SetMemValues(doubles.get(), 3, 1.0);
  EXPECT_EQ(doubles->data[3], 1.0);
  EXPECT_EQ(doubles->data[2], kInvalidValue);
  SetMemValues(doubles.get(), -1, 8.0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(doubles->data[i], 8.0);

  Block other(AllocMem(4));
  // For a type it does not know, FirstValidIndex returns the largest int instead of the count, and
  // cloning is refused.
  other->type = 7;
  EXPECT_EQ(FirstValidIndex(other.get()), 2147483647);
  EXPECT_FALSE(IsValidValue(other.get(), 0));
  EXPECT_EQ(CloneMem(other.get()), nullptr);
}

TEST(MemBlock, FirstValidIndexScansEveryRemainder) {
  for (int count : {0, 1, 3, 4, 5, 8, 9, 13}) {
    Block block(AllocMem(count));
    // With nothing valid the answer is the count itself. Count 0 gives 1 because AllocMem stored
    // it as 1.
    EXPECT_EQ(FirstValidIndex(block.get()), count == 0 ? 1 : count) << "all invalid, count " << count;
    for (int at = 0; at < count; ++at) {
      Block one(AllocMem(count));
      // Zero is a valid value, so the search has to stop on it.
      one->data[at] = 0.0;
      EXPECT_EQ(FirstValidIndex(one.get()), at) << count << " " << at;
    }
  }
}

TEST(MemBlock, CopiesTakeARangeOrRefuse) {
  Block source(AllocMem(10));
  for (int i = 0; i < 10; ++i) source->data[i] = i;
  // The arguments are a length and then a start. Three slots from 8 would need slot 10 of a block
  // ending at 9, so the copy is refused rather than shortened; two from 8 just fit.
  EXPECT_EQ(CopyMemBlock(source.get(), 3, 8), nullptr);
  EXPECT_EQ(CopyMemBlock(source.get(), 0, 0), nullptr);
  EXPECT_EQ(CopyMemBlock(source.get(), 2, -1), nullptr);
  EXPECT_EQ(CopyMemBlock(nullptr, 1, 0), nullptr);
  Block tail(CopyMemBlock(source.get(), 2, 8));
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->count, 2);
  EXPECT_EQ(tail->data[0], 8);
  EXPECT_EQ(tail->data[1], 9);

  Block scalar(AllocMemWithInit(-1, 3.0));
  Block scalar_copy(CloneMem(scalar.get()));
  EXPECT_EQ(scalar_copy->count, -1);
  EXPECT_EQ(scalar_copy->data[0], 3.0);

  // The extremes would not survive a trip through double, and -1 must be copied like any other
  // value although it marks an invalid slot.
  Block ints = Int64Series({-1, INT64_MAX, INT64_MIN, 5});
  Block int_copy(CloneMem(ints.get()));
  EXPECT_EQ(int_copy->type, kBlockInt64);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Int64At(int_copy.get(), i), Int64At(ints.get(), i));
  SetMemValue(int_copy.get(), 3, 6);
  EXPECT_EQ(Int64At(ints.get(), 3), 5) << "the copy is its own";

  Block text(NewTextBlock("hello"));
  Block text_copy(CloneMem(text.get()));
  ASSERT_TRUE(text_copy);
  EXPECT_NE(TextBuffer(text_copy.get()), TextBuffer(text.get()));
  EXPECT_EQ(GetMemText(text_copy.get()), std::string("hello", 6));
  // Two characters from position 1 of "hello" give "el" with no closing zero, because the range
  // ends before it.
  Block part(CopyMemBlock(text.get(), 2, 1));
  EXPECT_EQ(GetMemText(part.get()), "el");

  // Built by hand because AllocMem never stores a count of 0. It lives on the stack, so it must
  // not be given to a Block.
  MemBlock empty_series{0, 0, {0}};
  EXPECT_EQ(CloneMem(&empty_series), nullptr);
  EXPECT_EQ(CloneMem(nullptr), nullptr);
}

TEST(MemBlock, TextsAndFills) {
  Block text(NewTextBlock("x"));
  // A null text leaves just the closing zero: count 1, and a first valid index equal to the count,
  // meaning none. "abc" gives count 4 and index 0.
  SetMemText(text.get(), nullptr);
  EXPECT_EQ(text->count, 1);
  EXPECT_EQ(GetMemText(text.get()), std::string(1, '\0'));
  EXPECT_EQ(FirstValidIndex(text.get()), 1);
  SetMemText(text.get(), "abc");
  EXPECT_EQ(text->count, 4);
  EXPECT_EQ(FirstValidIndex(text.get()), 0);

  Block ints = Int64Series({1, 2});
  EXPECT_EQ(FillMem(ints.get(), 9.0), ints.get());
  EXPECT_EQ(Int64At(ints.get(), 0), 1) << "FillMem leaves an int64 block unchanged";
  Block doubles(AllocMem(3));
  EXPECT_EQ(FillMem(doubles.get(), 9.0), doubles.get());
  EXPECT_EQ(doubles->data[2], 9.0);
  EXPECT_EQ(FillMem(nullptr, 1.0), nullptr);
  // Freeing null has to return quietly; the test passes by getting past this call.
  FreeMem(nullptr);
}

}  // namespace
}  // namespace qor_formula
