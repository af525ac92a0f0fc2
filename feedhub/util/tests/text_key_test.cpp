#include "feedhub/util/text_key_internal.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using datamodule_util::TextKey;

// The key as written down: four bits at a time with the sixteen multiples of
// 0x1021, and the FNV-1 step from 0.
uint64_t NibbleKey(const std::string& s) {
  static const uint32_t table[16] = {0x0000, 0x1021, 0x2042, 0x3063, 0x4084, 0x50A5, 0x60C6, 0x70E7,
                                     0x8108, 0x9129, 0xA14A, 0xB16B, 0xC18C, 0xD1AD, 0xE1CE, 0xF1EF};
  uint32_t r = 0, h = 0;
  for (unsigned char b : s) {
    r = (r << 4) ^ table[((r >> 12) & 15) ^ (b >> 4)];
    r = (r << 4) ^ table[((r >> 12) & 15) ^ (b & 15)];
    h = (h * 16777619u) ^ b;
  }
  return (uint64_t{h} << 32) | r;
}

uint64_t Key(const std::string& s) { return TextKey(s.data(), static_cast<unsigned>(s.size())); }

TEST(TextKey, CheckValues) {
  EXPECT_EQ(Key("123456789"), 0xD8D70BF18D9A31C3ull);
  EXPECT_EQ(Key(""), 0u);
  EXPECT_EQ(TextKey(nullptr, 5), 0u);
  // The low 16 bits are CRC-16/XMODEM (Python's binascii.crc_hqx(text, 0)).
  struct Case {
    const char* text;
    uint16_t xmodem;
  } cases[] = {{"A", 0x58E5}, {"SH600000", 0x3959}, {"/quote/kline?field=&where=obj=A", 0x31D3}};
  for (const Case& c : cases) EXPECT_EQ(Key(c.text) & 0xFFFF, c.xmodem) << c.text;
}

TEST(TextKey, MatchesTheNibbleFormAtEveryLength) {
  std::mt19937 random(7);
  for (size_t length = 0; length < 80; ++length) {
    for (int round = 0; round < 20; ++round) {
      std::string s(length, '\0');
      for (char& c : s) c = static_cast<char>(random());
      ASSERT_EQ(Key(s), NibbleKey(s)) << "length " << length;
    }
  }
}

TEST(TextKey, CountsEveryByteAndItsPlace) {
  // Zero bytes, high bytes and the order of bytes all change the key.
  EXPECT_NE(Key(std::string("a\0b", 3)), Key("ab"));
  EXPECT_NE(Key("ab"), Key("ba"));
  EXPECT_NE(Key("中文"), Key("文中"));
  EXPECT_EQ(Key("中文"), NibbleKey("中文"));
}

}  // namespace
