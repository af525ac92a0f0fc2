// The character table of code page 936, built once from iconv's GB18030.
#pragma once

#include <cstdint>

namespace qor_platform {
namespace gbk {

// The characters of the two-byte codes: index (lead - 0x81) * kTrails + trail - 0x40
// for a lead byte and a trail byte (see dbcs.h); 0 where there is none.
constexpr int kTrails = 0xFF - 0x40;
const char16_t* DecodeTable();
inline char16_t DecodePair(const char16_t* table, unsigned char lead, unsigned char trail) {
  return table[(lead - 0x81) * kTrails + (trail - 0x40)];
}

// The 936 form of each UTF-16 unit: a byte below 0x100 for the one-byte forms,
// lead << 8 | trail for the two-byte ones, 0 when it has none (U+0000 is 0 too).
const uint16_t* EncodeTable();

}  // namespace gbk
}  // namespace qor_platform
