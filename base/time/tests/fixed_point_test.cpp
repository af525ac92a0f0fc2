/*
 * Checks PFloat and VFloat, decimal numbers held in one 64-bit word: the sign in bit 0, the
 * magnitude above it and the count of decimals at the top. The value is the magnitude divided by
 * ten to that count. PFloat has 55 magnitude bits and 8 precision bits, VFloat 60 and 3. Tables of
 * literal cases cover reading, rounding, arithmetic and comparison, with results mostly compared
 * as text through one helper. A final sweep builds words directly and compares their printed form
 * with snprintf.
 */
#include "base/time/fixed_point.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

template <class T>
std::string Text(const T& v) {
  // The longest PFloat text is a sign, "0." and 255 decimals, 258 characters and the terminator,
  // so 300 bytes suffice. The returned std::string holds its own copy of the local buffer.
  char buffer[300];
  return v.GetStrValue(buffer);
}

TEST(FixedPoint, ExampleWords) {
  // 12.50 is magnitude 1250 with precision 2: 1250 << 1 is 0x9C4, and 2 << 56 sets the top byte.
  // For VFloat the precision sits at bit 61, so 2 << 61 gives 0x40 there. -0.05 is 5 << 1 | 1, or
  // 0xB.
  EXPECT_EQ(PFloat("12.50").ToInt64(), 0x02000000000009C4ull);
  EXPECT_EQ(VFloat("12.50").ToInt64(), 0x40000000000009C4ull);
  EXPECT_EQ(PFloat("-0.05").ToInt64(), 0x020000000000000Bull);
  EXPECT_EQ(PFloat(int64_t(1250), 2).ToInt64(), 0x02000000000009C4ull);
  EXPECT_EQ(VFloat(int64_t(-5), 2).ToInt64(), 0x400000000000000Bull);
  EXPECT_EQ(PFloat().ToInt64(), 0u);
  EXPECT_EQ(Text(PFloat("12.50")), "12.50");
  EXPECT_EQ(Text(PFloat("-0.05")), "-0.05");
  EXPECT_DOUBLE_EQ(PFloat("12.50").GetValue(), 12.5);
  EXPECT_DOUBLE_EQ(double(VFloat("-0.05")), -0.05);
  EXPECT_EQ(PFloat("-0.05").GetBase(), -5);
  EXPECT_EQ(PFloat("-0.05").GetPrec(), 2);
}

// Trailing zeros count, so "1.50" keeps base 150 and precision 2. A text with one bad character
// reads as 0 as a whole, with no partial value from its leading digits. A minus before a zero is
// dropped.
TEST(FixedPoint, ReadingText) {
  const struct {
    const char* text;
    const char* printed;
    int64_t base;
    int precision;
  } cases[] = {
      {"1.5", "1.5", 15, 1},       {"1.50", "1.50", 150, 2},    {"-0", "0", 0, 0},
      {"-0.00", "0.00", 0, 2},     {"abc", "0", 0, 0},          {"1e5", "0", 0, 0},
      {" 1", "0", 0, 0},           {"", "0", 0, 0},             {"0.005", "0.005", 5, 3},
      {"+7", "7", 7, 0},           {".5", "0.5", 5, 1},         {"5.", "5", 5, 0},
      {".", "0", 0, 0},            {"-", "0", 0, 0},            {"1.2.3", "0", 0, 0},
      {"..5", "0", 0, 0},          {".5.", "0", 0, 0},          {"--1", "0", 0, 0},
      {"1-", "0", 0, 0},           {"007.10", "7.10", 710, 2},  {"-12.345", "-12.345", -12345, 3},
  };
  for (const auto& c : cases) {
    const PFloat p(c.text);
    EXPECT_EQ(Text(p), c.printed) << c.text;
    EXPECT_EQ(p.GetBase(), c.base) << c.text;
    EXPECT_EQ(p.GetPrec(), c.precision) << c.text;
    EXPECT_FALSE(p.IsZero() ? p.IsMinus() : false) << c.text;
  }
  EXPECT_EQ(PFloat(static_cast<const char*>(nullptr)).ToInt64(), 0u);
  // VFloat keeps seven decimals and cuts the rest without rounding.
  EXPECT_EQ(Text(VFloat("2.718281828")), "2.7182818");
  EXPECT_EQ(Text(VFloat("0.99999999")), "0.9999999");
  // PFloat keeps up to 255 decimals.
  const std::string tiny = "0." + std::string(254, '0') + "1";
  EXPECT_EQ(Text(PFloat(tiny.c_str())), tiny);
  // The 9 would be the 256th decimal; it is dropped without disturbing the 255 before it.
  EXPECT_EQ(PFloat((tiny + "9").c_str()).GetPrec(), 255);
  // Only the last 259 characters of a longer text are read.
  const std::string longer = "9" + std::string(259, '0');
  // The text has 260 characters, so the leading 9 falls outside the part that is read and only
  // zeros remain.
  EXPECT_EQ(PFloat(longer.c_str()).GetBase(), 0);
}

// SetBase and SetPrec each replace one field and leave the other, so SetPrec changes the value:
// -250 reads as -0.250 with three places and as -250 with none. ChangePrec, tested below, rescales
// instead.
TEST(FixedPoint, PrintingMagnitudeAndPrecision) {
  PFloat p;
  p.SetBase(5);
  p.SetPrec(3);
  EXPECT_EQ(Text(p), "0.005");
  p.SetBase(250);
  EXPECT_EQ(Text(p), "0.250");
  p.SetBase(-250);
  EXPECT_EQ(Text(p), "-0.250");
  p.SetPrec(0);
  EXPECT_EQ(Text(p), "-250");
  p.SetPrec(int16_t(0x102));  // PFloat keeps the low 8 bits
  EXPECT_EQ(p.GetPrec(), 2);
  VFloat v;
  v.SetPrec(9);  // VFloat keeps the low 3 bits
  EXPECT_EQ(v.GetPrec(), 1);
  char small[6];
  // The size includes the terminator, so six bytes hold five characters; the cut may fall right
  // after the decimal point.
  EXPECT_STREQ(PFloat("-123.456").GetStrValue(small, sizeof small), "-123.");
}

TEST(FixedPoint, BaseAndPrecisionConstructor) {
  const VFloat v(int64_t(987650), 9);
  // VFloat holds at most seven decimals, so nine places lose two digits: 987650 / 100 is 9876.
  // PFloat can hold precision 9 and keeps the base.
  EXPECT_EQ(v.GetBase(), 9876);
  EXPECT_EQ(v.GetPrec(), 7);
  const PFloat p(int64_t(987650), 9);
  EXPECT_EQ(p.GetBase(), 987650);
  EXPECT_EQ(p.GetPrec(), 9);
  EXPECT_EQ(VFloat(int64_t(-987659), 8).GetBase(), -98765);  // toward zero
  // The magnitude keeps its low 55 bits.
  EXPECT_EQ(PFloat(int64_t(1) << 55 | 3, 0).GetBase(), 3);
  EXPECT_EQ(VFloat(int64_t(1) << 60 | 3, 0).GetBase(), 3);
}

// A zero with its sign bit set can exist, and whether it survives depends on the path. Building or
// assigning from a packed word clears the sign, as does copy construction; ChangePrec and
// assignment from another PFloat keep it.
TEST(FixedPoint, ZeroSignIsCleared) {
  const uint64_t negative_zero = uint64_t(2) << 56 | 1;
  EXPECT_FALSE(PFloat(negative_zero).IsMinus());
  PFloat p;
  p = negative_zero;
  EXPECT_FALSE(p.IsMinus());

  PFloat r("-0.004");
  // The magnitude 4 rounds to 0 while the sign bit stays.
  r.ChangePrec(2);
  EXPECT_TRUE(r.IsMinus());
  EXPECT_TRUE(r.IsZero());
  EXPECT_EQ(Text(r), "-0.00");
  // Comparison honours the sign even on zero, so this value sorts below plain 0 until a copy
  // clears it.
  EXPECT_FALSE(r == PFloat("0"));
  EXPECT_TRUE(r < PFloat("0"));
  PFloat assigned;
  assigned = r;  // assignment copies the word unchanged
  EXPECT_TRUE(assigned.IsMinus());
  const PFloat copy(r);  // a copy clears the sign
  EXPECT_FALSE(copy.IsMinus());
  EXPECT_TRUE(copy == PFloat("0"));
}

// Digits are only ever removed: a precision above the current one, or a negative one, leaves the
// number as it is. Rounding may carry into a new digit, as when 9.995 becomes 10.00.
TEST(FixedPoint, ChangePrecRoundsHalfAwayFromZero) {
  const struct {
    const char* text;
    int precision;
    const char* result;
  } cases[] = {
      {"1.25", 1, "1.3"},    {"-1.25", 1, "-1.3"},  {"1.24", 1, "1.2"},    {"1.25", 2, "1.25"},
      {"1.25", 3, "1.25"},   {"1.25", -1, "1.25"},  {"0.5", 0, "1"},       {"-0.5", 0, "-1"},
      {"0.49", 0, "0"},      {"9.995", 2, "10.00"}, {"123.456789", 3, "123.457"},
  };
  for (const auto& c : cases) {
    PFloat p(c.text);
    p.ChangePrec(int16_t(c.precision));
    EXPECT_EQ(Text(p), c.result) << c.text << " to " << c.precision;
  }
}

// The result takes the larger precision of the two operands, and products and quotients are cut
// toward zero to it: 0.1 * 0.2 is 0.02, which leaves 0.0 at one place, and -2 / 3.0 gives -0.6.
// Dividing by zero returns the dividend, at that same precision, so 7.5 / 0.00 is 7.50.
TEST(FixedPoint, Arithmetic) {
  const struct {
    const char *a, *op, *b, *result;
  } cases[] = {
      {"1.25", "*", "2.0", "2.50"},  {"10", "/", "4", "2"},        {"10.0", "/", "4", "2.5"},
      {"7.5", "/", "0.00", "7.50"},  {"-7.5", "/", "0", "-7.5"},   {"1.5", "+", "2.25", "3.75"},
      {"1.5", "-", "2.25", "-0.75"}, {"-1.5", "-", "-1.5", "0.0"}, {"-3", "*", "0.5", "-1.5"},
      {"-3", "*", "-0.5", "1.5"},    {"3", "*", "-0", "0"},        {"1", "/", "3", "0"},
      {"1.00", "/", "3", "0.33"},    {"-2", "/", "3.0", "-0.6"},   {"0.1", "*", "0.2", "0.0"},
      {"123.45", "+", "0.001", "123.451"},
  };
  for (const auto& c : cases) {
    const PFloat a(c.a), b(c.b);
    PFloat r;
    switch (*c.op) {
      case '+': r = a + b; break;
      case '-': r = a - b; break;
      case '*': r = a * b; break;
      case '/': r = a / b; break;
    }
    EXPECT_EQ(Text(r), c.result) << c.a << c.op << c.b;
    // Cases such as 3 * -0 and -1.5 - -1.5 would show a leftover sign here, which would make the
    // zero compare unequal to plain 0.
    EXPECT_FALSE(r.IsZero() && r.IsMinus()) << c.a << c.op << c.b;
  }
  // Text and packed-word operands, and the assigning forms.
  PFloat p("1.5");
  EXPECT_EQ(Text(p + "0.25"), "1.75");
  EXPECT_EQ(Text(p + "junk"), "1.5");  // unreadable text counts as 0
  // A 64-bit operand is taken as a packed word, not as a plain integer, hence ToInt64 on the
  // factor.
  EXPECT_EQ(Text(p * PFloat("2").ToInt64()), "3.0");
  p += "1";
  p -= PFloat("0.5");
  p *= "2";
  p /= PFloat("4").ToInt64();
  // The steps run 2.5, 2.0, 4.0 and 1.0; the single decimal of the starting value is kept
  // throughout.
  EXPECT_EQ(Text(p), "1.0");
  VFloat v("100");
  v += VFloat("0.0000001");
  EXPECT_EQ(Text(v), "100.0000001");
}

// Numbers compare by value across precisions. 0.1 and 0.09 have magnitudes 1 and 9, so comparing
// magnitudes without aligning the decimals would reverse their order; 1.5 and 1.50 are equal
// although their words differ.
TEST(FixedPoint, Comparison) {
  EXPECT_TRUE(PFloat("1.5") == PFloat("1.50"));
  EXPECT_TRUE(PFloat("1.5") != PFloat("1.51"));
  EXPECT_TRUE(PFloat("-5") < PFloat("-3"));
  EXPECT_TRUE(PFloat("-3") > PFloat("-5"));
  EXPECT_TRUE(PFloat("0") > PFloat("-0.01"));
  EXPECT_TRUE(PFloat("0.1") > PFloat("0.09"));
  EXPECT_FALSE(PFloat("1.5") > PFloat("1.50"));
  EXPECT_FALSE(PFloat("1.5") < PFloat("1.50"));
  EXPECT_TRUE(PFloat("2") > "1.99");
  EXPECT_TRUE(PFloat("2") == "2.000");
  EXPECT_TRUE(PFloat("2") == PFloat("2.0").ToInt64());
  EXPECT_TRUE(VFloat("-0.0000001") < VFloat());
  EXPECT_TRUE(PFloat("-0") == PFloat());
}

}  // namespace

// Every form of the text, short or long, whole or below one, against the
// integer parts printed by snprintf; a smaller buffer gets the same text cut.
template <class T>
void ExpectPrintedAsIntegerParts(unsigned precision_shift, unsigned precision_limit) {
  // The values lie around changes in digit count and around 2^32, where printing in 32-bit pieces
  // could go wrong. The last one fills PFloat's 55 magnitude bits and also fits VFloat.
  const uint64_t magnitudes[] = {0,           1,          9,           10,          99,
                                 100,         12345,      99999,       100000,      9999999,
                                 100000000,   999999999,  1000000000,  4294967295u, 4294967296u,
                                 4294967297u, 99999999999ull, (uint64_t(1) << 55) - 1};
  for (uint64_t m : magnitudes)
    for (unsigned p = 0; p <= 8 && p <= precision_limit; ++p)
      for (bool minus : {false, true}) {
        // The sign bit is set only for a nonzero magnitude, because building from a word clears it
        // on zero. The precision limit in the loop keeps p inside its field: 8 would not fit
        // VFloat's three bits.
        const uint64_t word = uint64_t(p) << precision_shift | m << 1 | (minus && m ? 1 : 0);
        const char* sign = minus && m ? "-" : "";
        char expected[64];
        if (p == 0) {
          std::snprintf(expected, sizeof expected, "%s%llu", sign, (unsigned long long)m);
        } else {
          uint64_t scale = 1;
          for (unsigned i = 0; i < p; ++i) scale *= 10;
          // The fraction is padded with zeros to p digits: magnitude 5 at three places splits into
          // 0 and 5 and prints as 0.005.
          std::snprintf(expected, sizeof expected, "%s%llu.%0*llu", sign, (unsigned long long)(m / scale),
                        int(p), (unsigned long long)(m % scale));
        }
        const std::string full = expected;
        for (size_t size : {size_t(300), size_t(16), size_t(15), size_t(4), size_t(1)}) {
          char buffer[301];
          // The fill makes a stray write visible at buffer[size]. The array has 301 bytes so that
          // this index exists for size 300 as well.
          std::memset(buffer, 'x', sizeof buffer);
          // A size of 4 leaves room for three characters, so 123.45 becomes 123, and a size of 1
          // gives an empty text.
          EXPECT_EQ(T(word).GetStrValue(buffer, size), full.substr(0, size - 1))
              << m << " at " << p << " places into " << size;
          EXPECT_EQ(buffer[size], 'x') << "written past the size: " << m << " at " << p << " places";
        }
      }
}

TEST(FixedPoint, PrintingAgainstIntegerParts) {
  // The arguments are the bit where the precision field starts and the largest precision it can
  // hold.
  ExpectPrintedAsIntegerParts<PFloat>(56, 255);
  ExpectPrintedAsIntegerParts<VFloat>(61, 7);
}
