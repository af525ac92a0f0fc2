// The number texts of Values: reading texts as the C library's wide parsers
// read them on a 32-bit system (a long is 32 bits), and rendering numbers
// through qor_base's UTF-16 formatter. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "script/v1/value/text.h"

namespace qor_script_v1 {

// Base 10 with leading white space and a sign, clamped to 32 bits. True when
// the parse reached the end of text; an empty text is 0. *out is written
// only on success.
bool ParseLong(std::u16string_view text, int32_t* out);
// Decimal with leading white space, a sign, a point and an exponent; true
// when the parse reached the end (an empty text is 0.0). Out-of-range texts
// give an infinity or 0, as the C library's parse does.
bool ParseDouble(std::u16string_view text, double* out);
// Base 16 (an optional "0x" after the sign), as an unsigned 32-bit long:
// out of range gives 0xFFFFFFFF, a minus sign negates. True when the parse
// reached the end (an empty text is 0).
bool ParseHex(std::u16string_view text, uint32_t* out);

// A double as a float, infinite beyond the float range.
float ToFloat32(double value);
// A float truncated toward zero; 0x80000000 for a NaN or out of range.
int32_t TruncateFloat(float value);

// "%I64d" of the int widened to 64 bits; "%Lg" of the float widened.
void FormatInt(int32_t value, Text* out);
void FormatFloat(float value, Text* out);

}  // namespace qor_script_v1
