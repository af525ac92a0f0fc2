/*
 * Pins which values count as invalid for each overload: the largest value of an integer type, the
 * float and double markers with NaN, and for text a null pointer, an empty string or exactly
 * "NULL".
 */
#include "feedhub/util/invalid_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(IsInvlid, EachOverload) {
  EXPECT_TRUE(isInvlid(0x7FFFFFFF));
  EXPECT_FALSE(isInvlid(0x7FFFFFFE));
  EXPECT_TRUE(isInvlid(0xFFFFFFFFu));
  EXPECT_FALSE(isInvlid(0xFFFFFFFEu));
  EXPECT_TRUE(isInvlid(0x7FFFFFFFFFFFFFFFll));
  // The marker belongs to the width of the type: the 32-bit marker held in 64 bits is an ordinary
  // number.
  EXPECT_FALSE(isInvlid(0x7FFFFFFFll));
  EXPECT_TRUE(isInvlid(0xFFFFFFFFFFFFFFFFull));
  EXPECT_FALSE(isInvlid(0xFFFFFFFFull));
  EXPECT_TRUE(isInvlid(kInvalidFloat));
  EXPECT_TRUE(isInvlid(-kInvalidFloat));
  EXPECT_TRUE(isInvlid(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(isInvlid(1.5f));
  EXPECT_TRUE(isInvlid(kInvalidDouble));
  EXPECT_TRUE(isInvlid(std::nan("")));
  // The largest finite double stays valid, so kInvalidDouble must be a different value.
  EXPECT_FALSE(isInvlid(std::numeric_limits<double>::max()));
}

TEST(IsInvlid, Texts) {
  struct Case {
    const char* text;
    bool invalid;
  } cases[] = {{"NULL", true},  {"null", false},  {"", true},
               {nullptr, true}, {"NULL ", false}, {"0", false}};
  for (const Case& c : cases) EXPECT_EQ(isInvlid(c.text), c.invalid) << (c.text ? c.text : "(null)");
}

}  // namespace
