// Numbers in style files, which come from outside: every reading saturates
// as a 32-bit strtol or strtoul would, so that no text overflows, and the
// caller then takes the bits it keeps.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi_types.h"

namespace qor_skin {

// Decimal after optional blanks and sign; 0 when nothing is readable,
// INT32_MIN or INT32_MAX beyond the range.
int32_t ReadStyleDecimal(const char* text);
// Hexadecimal after optional blanks, sign and "0x"; 0 when nothing is
// readable, 0xFFFFFFFF beyond the range (a minus sign negates, as strtoul).
uint32_t ReadStyleHex(const char* text);

// The longest prefix of whole GBK characters of a face name that fits a
// LOGFONT's 31 bytes.
void CopyFaceName(const char* text, char (&out)[gdi::LF_FACESIZE]);

}  // namespace qor_skin
