// Numbers from style files saturate at 32 bits instead of overflowing.
#include "skin/style/style_numbers_internal.h"

#include <gtest/gtest.h>

namespace {

// Blanks before the number are skipped and reading ends at the first character that is no digit,
// so "0x10" gives 0, from the digit before the x. 2147483648 is one past the largest value and
// stays at it.
TEST(StyleNumbers, DecimalReadsAsA32BitStrtol) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // clang-format off
  const Case cases[] = {
      {"", 0}, {"abc", 0}, {"  -16", -16}, {"+400px", 400}, {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX}, {"-99999999999999999999999", INT32_MIN}, {"0x10", 0},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(qor_skin::ReadStyleDecimal(c.text), c.value) << c.text;
  EXPECT_EQ(qor_skin::ReadStyleDecimal(nullptr), 0);
}

// A minus wraps modulo 2^32. "-0x1" gives the same value as saturation, so "-0x2" is the case that
// tells the two apart.
TEST(StyleNumbers, HexReadsAsA32BitStrtoul) {
  struct Case {
    const char* text;
    uint32_t value;
  };
  // clang-format off
  const Case cases[] = {
      {"0x000000FF", 0xFF}, {"0XABCDEF", 0xABCDEF}, {" ff", 0xFF}, {"zz", 0},
      {"0xFFFFFFFF", 0xFFFFFFFF}, {"0x100000000", 0xFFFFFFFF},
      {"0x123456789ABCDEF0123456789", 0xFFFFFFFF}, {"-0x1", 0xFFFFFFFF}, {"-0x2", 0xFFFFFFFE},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(qor_skin::ReadStyleHex(c.text), c.value) << c.text;
}

}  // namespace
