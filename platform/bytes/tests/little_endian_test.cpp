// Little-endian words on any host, and a cursor and writer that never step
// past the end of their bytes.
#include "platform/bytes/little_endian.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using qor_platform::ByteCursor;
using qor_platform::ByteWriter;

TEST(LittleEndian, WordsAreStoredLowByteFirst) {
  uint8_t b[8];
  qor_platform::StoreLE16(b, 0xA1B2);
  EXPECT_EQ(b[0], 0xB2);
  EXPECT_EQ(b[1], 0xA1);
  EXPECT_EQ(qor_platform::LoadLE16(b), 0xA1B2);
  qor_platform::StoreLE32(b, 0x01020304u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 4), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(qor_platform::LoadLE32(b), 0x01020304u);
  qor_platform::StoreLE64(b, 0xF1E2D3C4B5A69788ull);
  // The low byte 0x88 of the value comes first and the high byte 0xF1 last. Comparing byte by byte
  // checks the stored order without relying on LoadLE64, which could undo the same mistake on the
  // way back.
  const uint8_t want[8] = {0x88, 0x97, 0xA6, 0xB5, 0xC4, 0xD3, 0xE2, 0xF1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(b[i], want[i]) << i;
  EXPECT_EQ(qor_platform::LoadLE64(b), 0xF1E2D3C4B5A69788ull);
  // High bits survive: no sign extension of a byte anywhere.
  qor_platform::StoreLE32(b, 0xFFFFFFFFu);
  EXPECT_EQ(qor_platform::LoadLE32(b), 0xFFFFFFFFu);
}

TEST(ByteCursor, ReadsFieldsInOrder) {
  // The words take 1 + 2 + 4 + 8 = 15 bytes and the letters the last three, hence the 3 bytes left
  // and the position data + 15 below.
  const uint8_t data[] = {0x7F, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 1,   2,
                          3,    4,    5,    6,    7,    8,    'a',  'b', 'c'};
  ByteCursor c(data, sizeof data);
  uint8_t u8 = 0;
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  uint64_t u64 = 0;
  const uint8_t* span = nullptr;
  ASSERT_TRUE(c.U8(&u8) && c.U16(&u16) && c.U32(&u32) && c.U64(&u64));
  EXPECT_EQ(u8, 0x7F);
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(u32, 0x12345678u);
  EXPECT_EQ(u64, 0x0807060504030201ull);
  EXPECT_EQ(c.left(), 3u);
  EXPECT_EQ(c.pos(), data + 15);
  ASSERT_TRUE(c.Bytes(2, &span));
  EXPECT_EQ(span, data + 15);
  EXPECT_TRUE(c.Skip(1));
  EXPECT_EQ(c.left(), 0u);
  // A count of zero is not more than the zero bytes left, so it succeeds even at the very end,
  // where a U8 does not.
  EXPECT_TRUE(c.Bytes(0, &span)) << "nothing is always there to take";
  EXPECT_FALSE(c.U8(&u8));

  // The length is given because the text holds zeros: a view built from the literal alone would
  // end at the first one and hold a single byte.
  ByteCursor text(std::string_view("\x02\x00\x00\x00hi", 6));
  ASSERT_TRUE(text.U32(&u32));
  EXPECT_EQ(u32, 2u);
  EXPECT_EQ(text.left(), 2u);
}

// Each read of every width, given one byte fewer than it needs, in a buffer
// of its own so that the sanitizer sees any byte read past the end.
TEST(ByteCursor, AShortReadFailsAndTakesNothing) {
  // Each `read` returns true for either fault, a read that succeeded or an output that changed, so
  // one EXPECT_FALSE covers both.
  struct Case {
    const char* what;
    size_t need;
    bool (*read)(ByteCursor&);
  } cases[] = {
      {"U8", 1,
       [](ByteCursor& c) {
         uint8_t v = 0xEE;
         return c.U8(&v) || v != 0xEE;
       }},
      {"U16", 2,
       [](ByteCursor& c) {
         uint16_t v = 0xEEEE;
         return c.U16(&v) || v != 0xEEEE;
       }},
      {"U32", 4,
       [](ByteCursor& c) {
         uint32_t v = 0xEEEEEEEE;
         return c.U32(&v) || v != 0xEEEEEEEE;
       }},
      {"U64", 8,
       [](ByteCursor& c) {
         uint64_t v = 7;
         return c.U64(&v) || v != 7;
       }},
      {"Bytes", 5,
       [](ByteCursor& c) {
         const uint8_t* p = nullptr;
         return c.Bytes(5, &p) || p != nullptr;
       }},
      {"Skip", 5, [](ByteCursor& c) { return c.Skip(5); }},
  };
  for (const Case& k : cases) {
    for (size_t have = 0; have < k.need; ++have) {
      std::unique_ptr<uint8_t[]> exact(new uint8_t[have]());
      ByteCursor c(exact.get(), have);
      EXPECT_FALSE(k.read(c)) << k.what << " with " << have << " bytes";
      EXPECT_EQ(c.left(), have) << k.what;
      EXPECT_EQ(c.pos(), exact.get()) << k.what;
    }
  }
  // Counts far beyond the span, as a hostile length word would give.
  uint8_t four[4] = {};
  ByteCursor c(four, sizeof four);
  const uint8_t* p = nullptr;
  EXPECT_FALSE(c.Bytes(UINT64_MAX, &p));
  // Where size_t has 32 bits this count would narrow to 0 and seem to fit, so the cursor has to
  // compare it in 64 bits before the cast.
  EXPECT_FALSE(c.Bytes(uint64_t{1} << 32, &p));
  EXPECT_FALSE(c.Skip(5));
  EXPECT_EQ(c.left(), 4u);
}

TEST(ByteWriter, WritesFieldsInOrderAndReadsBack) {
  // 1 + 2 + 4 + 8 + 3 makes 18 bytes, where the room from Take begins, and its 8 bytes bring the
  // total to 26.
  uint8_t buf[26];
  ByteWriter w(buf, sizeof buf);
  ASSERT_TRUE(w.U8(0x7F) && w.U16(0x1234) && w.U32(0x12345678u) && w.U64(0x0807060504030201ull));
  ASSERT_TRUE(w.Bytes("abc", 3));
  uint8_t* room = w.Take(8);
  ASSERT_EQ(room, buf + 18);
  std::memset(room, 'z', 8);
  EXPECT_EQ(w.left(), 0u);
  EXPECT_FALSE(w.failed());

  ByteCursor c(buf, sizeof buf);
  uint8_t u8;
  uint16_t u16;
  uint32_t u32;
  uint64_t u64;
  const uint8_t* span;
  // Nothing separates one field from the next, so a single take of 11 bytes spans the three copied
  // letters and the eight filled ones.
  ASSERT_TRUE(c.U8(&u8) && c.U16(&u16) && c.U32(&u32) && c.U64(&u64) && c.Bytes(11, &span));
  EXPECT_EQ(u8, 0x7F);
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(u32, 0x12345678u);
  EXPECT_EQ(u64, 0x0807060504030201ull);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(span), 11), "abczzzzzzzz");
}

TEST(ByteWriter, AWriteThatDoesNotFitFailsTheWriter) {
  // A guard byte after the room shows that nothing is written past it.
  uint8_t buf[7];
  std::memset(buf, 0xEE, sizeof buf);
  ByteWriter w(buf, 6);
  EXPECT_TRUE(w.U32(1));
  // The first word leaves 2 of the 6 bytes, too few for this one. Take then sets the room left to
  // zero, which is why the one- and two-byte writes further down fail as well.
  EXPECT_FALSE(w.U32(2));
  EXPECT_TRUE(w.failed());
  EXPECT_EQ(buf[4], 0xEE);
  EXPECT_EQ(buf[6], 0xEE);
  // Later writes that would fit are refused too: the fields written stay a prefix.
  EXPECT_FALSE(w.U8(3));
  EXPECT_FALSE(w.U16(3));
  EXPECT_EQ(buf[4], 0xEE);
  EXPECT_EQ(w.pos(), buf + 4);

  struct Case {
    size_t room;
    bool (*write)(ByteWriter&);
  } cases[] = {
      {1, [](ByteWriter& x) { return x.U16(1); }}, {3, [](ByteWriter& x) { return x.U32(1); }},
      {7, [](ByteWriter& x) { return x.U64(1); }}, {2, [](ByteWriter& x) { return x.Bytes("abc", 3); }},
      {0, [](ByteWriter& x) { return x.U8(1); }},
  };
  for (const Case& k : cases) {
    // The extra byte is the guard; it also keeps the vector from being empty in the case with no
    // room.
    std::vector<uint8_t> room(k.room + 1, 0xEE);
    ByteWriter x(room.data(), k.room);
    EXPECT_FALSE(k.write(x)) << k.room;
    EXPECT_TRUE(x.failed());
    for (uint8_t b : room) EXPECT_EQ(b, 0xEE) << k.room;
  }
}

}  // namespace
