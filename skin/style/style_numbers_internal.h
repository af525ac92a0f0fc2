// Numbers in style files, which come from outside: every reading saturates
// as a 32-bit strtol or strtoul would, so that no text overflows, and the
// caller then takes the bits it keeps.
#pragma once

#include <cstdint>

namespace qor_skin {

// Decimal after optional blanks and sign; 0 when nothing is readable,
// INT32_MIN or INT32_MAX beyond the range.
int32_t ReadStyleDecimal(const char* text);
// Hexadecimal after optional blanks, sign and "0x"; 0 when nothing is
// readable, 0xFFFFFFFF beyond the range (a minus sign negates, as strtoul).
uint32_t ReadStyleHex(const char* text);

}  // namespace qor_skin
