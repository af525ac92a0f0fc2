#include "feedhub/util/text_key_internal.h"

#include <array>
#include <cstddef>

namespace datamodule_util {

namespace {

// The sixteen multiples of 0x1021, one per nibble.
constexpr std::array<uint32_t, 16> kNibble = {0x0000, 0x1021, 0x2042, 0x3063, 0x4084, 0x50A5,
                                              0x60C6, 0x70E7, 0x8108, 0x9129, 0xA14A, 0xB16B,
                                              0xC18C, 0xD1AD, 0xE1CE, 0xF1EF};

// Two nibble steps make one byte step: r' = (r << 8) ^ kByte[((r >> 8) & 0xFF) ^ b].
// Both steps read r only through its bits 8 to 15, and the top nibble of
// kNibble[x] is x.
constexpr std::array<uint32_t, 256> MakeByteTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t j = 0; j < 256; ++j) {
    uint32_t hi = j >> 4;
    t[j] = (kNibble[hi] << 4) ^ kNibble[(j & 15) ^ hi];
  }
  return t;
}
constexpr std::array<uint32_t, 256> kByte = MakeByteTable();

// kSlice[k][x]: the 16-bit CRC state after the byte x followed by k zero
// bytes, from the state 0; eight of them take eight bytes at once.
constexpr std::array<std::array<uint16_t, 256>, 8> MakeSliceTables() {
  std::array<std::array<uint16_t, 256>, 8> t{};
  for (uint32_t x = 0; x < 256; ++x) t[0][x] = static_cast<uint16_t>(kByte[x]);
  for (int k = 1; k < 8; ++k) {
    for (uint32_t x = 0; x < 256; ++x) {
      uint16_t c = t[k - 1][x];
      t[k][x] = static_cast<uint16_t>((c << 8) ^ t[0][c >> 8]);
    }
  }
  return t;
}
constexpr std::array<std::array<uint16_t, 256>, 8> kSlice = MakeSliceTables();

inline uint32_t ByteStep(uint32_t r, unsigned char b) { return (r << 8) ^ kByte[((r >> 8) & 0xFF) ^ b]; }

}  // namespace

uint64_t TextKey(const char* data, unsigned length) {
  if (!data || length == 0) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  // The register's bits above 16 come only from the last two byte steps: up
  // to two bytes before the end the 16-bit CRC is enough, eight bytes at a
  // time. The hash runs in the same loop so that the two chains overlap.
  uint32_t c = 0, h = 0;
  unsigned i = 0, head = length > 2 ? length - 2 : 0;
  for (; i + 8 <= head; i += 8) {
    c = kSlice[7][p[i] ^ (c >> 8)] ^ kSlice[6][p[i + 1] ^ (c & 0xFF)] ^ kSlice[5][p[i + 2]] ^
        kSlice[4][p[i + 3]] ^ kSlice[3][p[i + 4]] ^ kSlice[2][p[i + 5]] ^ kSlice[1][p[i + 6]] ^
        kSlice[0][p[i + 7]];
    for (unsigned k = 0; k < 8; ++k) h = (h * 16777619u) ^ p[i + k];
  }
  for (; i < head; ++i) {
    c = ByteStep(c, p[i]) & 0xFFFF;
    h = (h * 16777619u) ^ p[i];
  }
  uint32_t r = c;
  for (; i < length; ++i) {
    r = ByteStep(r, p[i]);
    h = (h * 16777619u) ^ p[i];
  }
  return (static_cast<uint64_t>(h) << 32) | r;
}

}  // namespace datamodule_util
