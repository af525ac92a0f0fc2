/*
 * Checks text-to-number parsing, comparison within a tolerance, and interval tests. Each parsing
 * table pairs a text with a success flag and the number left in the output argument, so a rejected
 * text is pinned down by both. The tolerance and interval cases sit on or next to the limits, in
 * double and in float.
 */
#include "base/time/numeral.h"

#include <gtest/gtest.h>

namespace {

using qor_base::IntervalTypes;
using qor_base::numeral;

TEST(Numeral, ReadsWholeTextsOnly) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } doubles[] = {
      {"", true, 0},      {"1.5", true, 1.5},  {"  2", true, 2},   {"2 ", false, 2},
      {"1e3", true, 1000}, {"abc", false, 0},  {"-0.25", true, -0.25},
  };
  for (const auto& c : doubles) {
    // Starts at -1, a result no row expects, so a parser that left the output untouched would be
    // noticed even where 0 is expected.
    double v = -1;
    // A rejected text still stores what was read before the stop: "2 " fails on the trailing blank
    // but leaves 2.
    EXPECT_EQ(numeral::ToDouble(c.text, v), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
  const struct {
    const char* text;
    bool ok;
    int value;
  } ints[] = {
      {"", true, 0},          {"42", true, 42},   {" -7", true, -7}, {"7 ", false, 7},
      {"1.5", false, 1},      {"0x10", false, 0},
      {"99999999999", true, INT32_MAX},  // a 32-bit long saturates
      {"-99999999999", true, INT32_MIN},
  };
  for (const auto& c : ints) {
    int v = -1;
    EXPECT_EQ(numeral::ToInt(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  const struct {
    const char* text;
    bool ok;
    unsigned value;
  } hexes[] = {
      {"1F", true, 0x1F},          {"x1F", true, 0x1F},        {"0x1F", true, 0x1F},
      {"0X1F", false, 0},          {"ffffffff", true, 0xFFFFFFFFu}, {"100000000", true, 0xFFFFFFFFu},
      {"0", true, 0},              {"1G", false, 1},           {"-1", true, 0xFFFFFFFFu},
  };
  for (const auto& c : hexes) {
    // Starts at 7 because 0 and 0xFFFFFFFF are both expected results here.
    unsigned v = 7;
    EXPECT_EQ(numeral::ToHex(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  double d;
  int i;
  unsigned u;
  // The outputs are uninitialised, so after a null text only the return value may be checked.
  EXPECT_FALSE(numeral::ToDouble(nullptr, d));
  EXPECT_FALSE(numeral::ToInt(nullptr, i));
  EXPECT_FALSE(numeral::ToHex(nullptr, u));
}

TEST(Numeral, ToleranceBounds) {
  EXPECT_TRUE(numeral::FloatEqul(0.0, 1e-6));
  EXPECT_TRUE(numeral::FloatEqul(1e-6, 0.0));
  EXPECT_FALSE(numeral::FloatEqul(0.0, 2e-6));
  // The two comparisons differ exactly at the bound: FloatEqul accepts a difference of 1e-6, while
  // CompareF already orders the values.
  EXPECT_EQ(numeral::CompareF(1e-6, 0.0), 1);
  EXPECT_EQ(numeral::CompareF(0.0, 1e-6), -1);
  EXPECT_EQ(numeral::CompareF(1.0, 1.0000005), 0);
  EXPECT_EQ(numeral::CompareF(2.0, 1.0), 1);
  EXPECT_EQ(numeral::CompareF(1.0f, 1.0000001f), 0);
  EXPECT_EQ(numeral::CompareF(1e-6f, 0.0f), 1);
  EXPECT_EQ(numeral::CompareF(1.0f, 2.0f), -1);
}

TEST(Numeral, CheckRange) {
  const auto excluded = IntervalTypes::kUpperExcluded;
  const auto included = IntervalTypes::kUpperIncluded;
  EXPECT_TRUE(numeral::CheckRange(5.0, 5.0, 10.0, excluded));
  EXPECT_FALSE(numeral::CheckRange(10.0, 5.0, 10.0, excluded));
  EXPECT_TRUE(numeral::CheckRange(10.0, 5.0, 10.0, included));
  // An interval type outside the named ones behaves like kUpperIncluded.
  EXPECT_TRUE(numeral::CheckRange(10.0, 5.0, 10.0, IntervalTypes::EnumType(7)));
  EXPECT_TRUE(numeral::CheckRange(5.0 - 5e-7, 5.0, 10.0, excluded));  // within the tolerance
  EXPECT_FALSE(numeral::CheckRange(4.99, 5.0, 10.0, included));
  EXPECT_FALSE(numeral::CheckRange(10.01, 5.0, 10.0, included));
  EXPECT_TRUE(numeral::CheckRange(5.0f, 5.0f, 10.0f, excluded));
  EXPECT_FALSE(numeral::CheckRange(10.0f, 5.0f, 10.0f, excluded));
  EXPECT_TRUE(numeral::CheckRange(10.0f, 5.0f, 10.0f, included));
}

}  // namespace
