/*
 * Checks the CRC-32 object against the standard check value, zlib's crc32_z and zlib's own table,
 * then holds the file variant to the in-memory one. Both tests work on the shared instance, and
 * the fixture's seeded RandomBytes gives the same input on each run.
 */
#include "base/crypto/crc32.h"

#include <zlib.h>

#include "base/crypto/tests/crypto_fixture.h"

namespace {

using qor_base::CRC32;
using Crc32 = CryptoTest;

TEST_F(Crc32, CheckValueAndZlib) {
  const CRC32* crc = CRC32::GetInstance();
  EXPECT_EQ(crc, CRC32::GetInstance());
  const unsigned char digits[] = "123456789";
  EXPECT_EQ(crc->GetCRC(digits, 9), 0xCBF43926u);
  EXPECT_EQ(crc->GetCRC(digits, 0), 0u);
  EXPECT_EQ(crc->GetCRC(nullptr, 0), 0u);
  // 1, 3, 7 and 300001 are not multiples of 4 or 8, so they also exercise leftover bytes after any
  // wider steps.
  for (size_t n : {1u, 3u, 7u, 64u, 1000u, 65536u, 300001u}) {
    const auto bytes = RandomBytes(n, unsigned(n));
    EXPECT_EQ(crc->GetCRC(bytes.data(), uint32_t(n)), uint32_t(crc32_z(0, bytes.data(), n))) << n;
  }
  // The table is zlib's.
  const z_crc_t* zlib_table = get_crc_table();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(crc->Table()[i], uint32_t(zlib_table[i])) << i;
}

TEST_F(Crc32, Files) {
  const CRC32* crc = CRC32::GetInstance();
  const auto bytes = RandomBytes(102400 * 2 + 17, 5);  // three chunks, the last one short
  uint64_t size = 0;
  EXPECT_EQ(crc->GetFileCRC(Write("big.bin", bytes).c_str(), &size), crc->GetCRC(bytes.data(), uint32_t(bytes.size())));
  EXPECT_EQ(size, bytes.size());
  const auto exact = RandomBytes(102400, 6);
  EXPECT_EQ(crc->GetFileCRC(Write("exact.bin", exact).c_str()), crc->GetCRC(exact.data(), 102400));
  // Both separators name folders.
  std::string backslashed = dir_ + "\\big.bin";
  EXPECT_EQ(crc->GetFileCRC(backslashed.c_str()), crc->GetCRC(bytes.data(), uint32_t(bytes.size())));

  // Both a missing and an empty file give CRC 0; only the size tells them apart, staying at 77 for
  // the first and becoming 0 for the second.
  size = 77;
  EXPECT_EQ(crc->GetFileCRC((dir_ + "/missing.bin").c_str(), &size), 0u);
  EXPECT_EQ(size, 77u);  // untouched
  EXPECT_EQ(crc->GetFileCRC(Write("empty.bin", {}).c_str(), &size), 0u);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(crc->GetFileCRC(dir_.c_str(), &size), 0u);  // a folder cannot be read
  EXPECT_EQ(crc->GetFileCRC(nullptr), 0u);
}

}  // namespace
