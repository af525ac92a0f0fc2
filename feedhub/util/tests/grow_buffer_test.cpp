/*
 * Exercises a byte buffer that begins in a block lent by the caller and moves to larger blocks as
 * text is added. The tests pin the capacity after each kind of growth, the length and the bytes
 * kept, then the marks that bring the shared scratch buffer back to an earlier length.
 */
#include "feedhub/util/grow_buffer_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using datamodule_util::GrowBuffer;
using datamodule_util::ScratchBuffer;
using datamodule_util::ScratchMark;

std::string Text(const GrowBuffer& b) { return std::string(b.data(), b.length()); }

TEST(GrowBuffer, DoublesFromItsFirstBlockAndKeepsTheBytes) {
  char first[16];
  GrowBuffer b(first, sizeof first);
  b.Append(10, "0123456789");
  EXPECT_EQ(b.data(), first);
  EXPECT_EQ(b.capacity(), 16u);
  // 10 + 10 = 20 bytes exceed 16, so the capacity doubles once to 32; the next append needs 40 and
  // doubles it to 64.
  b.Append(10, "abcdefghij");
  EXPECT_NE(b.data(), first);
  EXPECT_EQ(b.capacity(), 32u);
  b.Append(20, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(b.capacity(), 64u);
  EXPECT_EQ(Text(b), "0123456789abcdefghijABCDEFGHIJKLMNOPQRST");
  // 40 bytes at once into a fresh 16-byte buffer take the same two steps.
  GrowBuffer c(first, sizeof first);
  c.Append(40, Text(b).data());
  EXPECT_EQ(c.capacity(), 64u);
  EXPECT_EQ(Text(c), Text(b));
}

TEST(GrowBuffer, GrowAddsExactlyTheExtraBytes) {
  char first[8] = "abcdefg";
  GrowBuffer b(first, sizeof first);
  b.set_length(7);
  // The extra bytes are added to the capacity, not to the length: 8 + 5 = 13, where 7 + 5 would
  // give 12.
  char* data = b.Grow(5);
  EXPECT_EQ(b.capacity(), 13u);
  EXPECT_EQ(std::string(data, 7), "abcdefg");
  EXPECT_STREQ(first, "abcdefg");  // the first block is left as it was
}

TEST(GrowBuffer, PrintfGrowsUntilTheTextFits) {
  char first[16];
  GrowBuffer b(first, sizeof first);
  EXPECT_EQ(b.Printf(false, "%s", "head "), 5);
  std::string long_text(100, 'x');
  EXPECT_EQ(b.Printf(false, "%s|%d", long_text.c_str(), 42), 103);
  EXPECT_EQ(Text(b), "head " + long_text + "|42");
  EXPECT_EQ(b.data()[b.length()], '\0');
  // With true the text replaces what the buffer held; with false it is appended. The result counts
  // only the characters of this call.
  EXPECT_EQ(b.Printf(true, "%d-%s", 7, "seven"), 7);
  EXPECT_EQ(Text(b), "7-seven");
  // A text that fills the free space but for its zero still fits.
  char small[8];
  GrowBuffer exact(small, sizeof small);
  EXPECT_EQ(exact.Printf(false, "%s", "1234567"), 7);
  EXPECT_EQ(exact.capacity(), 8u);
  // Seven characters and the new one leave no room for the zero in 8 bytes, so this call has to
  // grow.
  EXPECT_EQ(exact.Printf(false, "%s", "8"), 1);
  EXPECT_EQ(Text(exact), "12345678");
}

TEST(ScratchBuffer, NestedMarksLeaveTheBufferAsTheyFoundIt) {
  GrowBuffer& s = ScratchBuffer();
  EXPECT_GE(s.capacity(), 102400u);
  // The test measures from the length it finds, so it does not depend on an empty scratch buffer.
  uint32_t before = s.length();
  {
    ScratchMark outer;
    s.Append(5, "outer");
    {
      ScratchMark inner;
      EXPECT_EQ(inner.start(), before + 5);
      s.Printf(false, "+%s", "inner");
      EXPECT_EQ(std::string(s.data() + before, s.length() - before), "outer+inner");
    }
    EXPECT_EQ(s.length(), before + 5);
    // The zero is back where inner's "+" stood, so data() reads as "outer" again.
    EXPECT_EQ(s.data()[before + 5], '\0');
  }
  EXPECT_EQ(s.length(), before);
  EXPECT_EQ(s.data()[before], '\0');
}

}  // namespace
