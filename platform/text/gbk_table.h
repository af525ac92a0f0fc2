// The character table of code page 936, built once from iconv's GB18030.
#pragma once

#include <cstdint>

namespace win {
namespace gbk {

// The character of a lead byte and a trail byte (see dbcs.h), 0 when none.
char16_t DecodePair(unsigned char lead, unsigned char trail);

// The 936 form of a UTF-16 unit: a byte below 0x100 for the one-byte forms,
// lead << 8 | trail for the two-byte ones, 0 when it has none (U+0000 is 0 too).
uint16_t Encode(char16_t c);

}  // namespace gbk
}  // namespace win
