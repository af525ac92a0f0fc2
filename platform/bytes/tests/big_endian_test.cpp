// Big-endian words on any host, and a cursor and writer that never step
// past the end of their bytes.
#include "platform/bytes/big_endian.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using qor_platform::BigEndianCursor;
using qor_platform::BigEndianWriter;

// Comparing single bytes pins the stored order itself, which a store followed by a load could not:
// a pair that both used the wrong order would still round-trip.
TEST(BigEndian, WordsAreStoredHighByteFirst) {
  uint8_t b[4];
  qor_platform::StoreBE16(b, 0xA1B2);
  EXPECT_EQ(b[0], 0xA1);
  EXPECT_EQ(b[1], 0xB2);
  EXPECT_EQ(qor_platform::LoadBE16(b), 0xA1B2);
  qor_platform::StoreBE24(b, 0xFF010203u);  // the top byte is dropped
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 3), std::string("\x01\x02\x03", 3));
  EXPECT_EQ(qor_platform::LoadBE24(b), 0x010203u);
  qor_platform::StoreBE32(b, 0x80000001u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 4), std::string("\x80\x00\x00\x01", 4));
  EXPECT_EQ(qor_platform::LoadBE32(b), 0x80000001u) << "no sign extension";
}

TEST(BigEndian, CursorAndWriterKeepToTheirBytes) {
  // Ten bytes are exactly 1 + 2 + 3 + 4, so the four writes below fill the buffer and the U8 after
  // them has no room at all.
  uint8_t buf[10];
  BigEndianWriter w(buf, sizeof buf);
  ASSERT_TRUE(w.U8(0x7F) && w.U16(0x1234) && w.U24(0xABCDEF) && w.U32(0x01020304u));
  EXPECT_EQ(w.left(), 0u);
  EXPECT_FALSE(w.U8(1));
  EXPECT_TRUE(w.failed());

  BigEndianCursor c(buf, sizeof buf);
  uint8_t u8;
  uint16_t u16;
  uint32_t u24, u32;
  ASSERT_TRUE(c.U8(&u8) && c.U16(&u16) && c.U24(&u24) && c.U32(&u32));
  EXPECT_EQ(u8, 0x7F);
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(u24, 0xABCDEFu);
  EXPECT_EQ(u32, 0x01020304u);
  EXPECT_FALSE(c.U8(&u8));

  // Each read one byte short, in a buffer of exactly that size.
  for (size_t need : {2u, 3u, 4u}) {
    for (size_t have = 0; have < need; ++have) {
      std::unique_ptr<uint8_t[]> exact(new uint8_t[have]());
      BigEndianCursor s(exact.get(), have);
      uint16_t a = 7;
      uint32_t b = 7;
      const bool ok = need == 2 ? s.U16(&a) : need == 3 ? s.U24(&b) : s.U32(&b);
      EXPECT_FALSE(ok);
      // Only one of the two outputs is passed to the read, so the other still holds 7, and a sum
      // of 14 proves that the passed one does too.
      EXPECT_EQ(a + b, 14u) << "outputs untouched";
      EXPECT_EQ(s.left(), have);
    }
  }
  const uint8_t* p = nullptr;
  BigEndianCursor s(buf, 4);
  // The two refused calls must leave the cursor at the start, or the four-byte take after them
  // would fail or begin past buf.
  EXPECT_FALSE(s.Bytes(UINT64_MAX, &p));
  EXPECT_FALSE(s.Skip(5));
  EXPECT_TRUE(s.Bytes(4, &p));
  EXPECT_EQ(p, buf);
}

}  // namespace
