/*
 * Reads numbers from UTF-16 texts and renders them back. The three parsers share SkipSign, walk
 * the digits themselves and succeed only if they end exactly at the end of the text, so trailing
 * characters, even a space, make them fail. Out-of-range integers are clamped, while floats go to
 * an infinity or, on truncation, to INT32_MIN.
 */
#include <locale.h>

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <string>

#include "base/log/wide_format.h"
#include "script/v1/value/number_text_internal.h"

namespace qor_script_v1 {

namespace {

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Leading white space and a sign; the position after them.
size_t SkipSign(std::u16string_view text, bool* negative) {
  size_t p = 0;
  while (p < text.size() && IsSpace(text[p])) ++p;
  *negative = false;
  // The increment steps over either sign; only a minus sets the flag.
  if (p < text.size() && (text[p] == u'+' || text[p] == u'-')) *negative = text[p++] == u'-';
  return p;
}

size_t Format(char16_t* out, size_t cap, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const size_t n = qor_base::FormatWide(out, cap, format, args);
  va_end(args);
  // A result of cap or more means the text was cut, so the length is held to what fits before the
  // zero.
  return n < cap ? n : cap - 1;
}

// Parsing with a fixed C locale keeps the point as the decimal sign whatever locale the process
// has set. It is created once and kept.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

}  // namespace

bool ParseLong(std::u16string_view text, int32_t* out) {
  if (text.empty()) {
    *out = 0;
    return true;
  }
  bool negative;
  size_t p = SkipSign(text, &negative);
  const size_t digits = p;
  uint64_t magnitude = 0;
  for (; p < text.size() && IsDigit(text[p]); ++p) {
    // Growth stops once the value is past the int range, so 64 bits can't overflow however long
    // the text is. The loop still walks the remaining digits, because p must reach the end.
    if (magnitude <= 0x80000000u) magnitude = magnitude * 10 + (text[p] - u'0');
  }
  // Without digits the parse stops at the start of the text.
  if (p == digits || p != text.size()) return false;
  // A magnitude of exactly 0x80000000 is taken by the clamp, since it does not fit an int32_t that
  // could then be negated.
  if (negative) {
    *out = magnitude >= 0x80000000u ? INT32_MIN : -static_cast<int32_t>(magnitude);
  } else {
    *out = magnitude > 0x7FFFFFFFu ? INT32_MAX : static_cast<int32_t>(magnitude);
  }
  return true;
}

// The text is checked here and copied to ASCII before strtod_l sees it, so forms that function
// would accept, such as nan, inf or hex floats, are refused.
bool ParseDouble(std::u16string_view text, double* out) {
  if (text.empty()) {
    *out = 0.0;
    return true;
  }
  bool negative;
  size_t p = SkipSign(text, &negative);
  std::string ascii = negative ? "-" : "";
  size_t mantissa = 0;
  for (; p < text.size() && IsDigit(text[p]); ++p, ++mantissa) ascii += static_cast<char>(text[p]);
  if (p < text.size() && text[p] == u'.') {
    ascii += '.';
    for (++p; p < text.size() && IsDigit(text[p]); ++p, ++mantissa) ascii += static_cast<char>(text[p]);
  }
  // Digits on either side of the point count, so .5 and 5. pass while a lone point fails.
  if (mantissa == 0) return false;
  if (p < text.size() && (text[p] == u'e' || text[p] == u'E')) {
    size_t q = p + 1;
    std::string exponent = "e";
    if (q < text.size() && (text[q] == u'+' || text[q] == u'-')) exponent += static_cast<char>(text[q++]);
    const size_t first = q;
    for (; q < text.size() && IsDigit(text[q]); ++q) exponent += static_cast<char>(text[q]);
    // An exponent without digits is not part of the number.
    if (q > first) {
      ascii += exponent;
      p = q;
    }
  }
  if (p != text.size()) return false;
  *out = strtod_l(ascii.c_str(), nullptr, CLocale());
  return true;
}

bool ParseHex(std::u16string_view text, uint32_t* out) {
  if (text.empty()) {
    *out = 0;
    return true;
  }
  bool negative;
  size_t p = SkipSign(text, &negative);
  // The prefix is skipped only if a hex digit follows. For 0x alone the 0 is read as a digit and
  // the x then fails the end check.
  if (p + 2 < text.size() && text[p] == u'0' && (text[p + 1] == u'x' || text[p + 1] == u'X') &&
      HexDigit(text[p + 2]) >= 0) {
    p += 2;
  }
  const size_t digits = p;
  uint64_t magnitude = 0;
  for (; p < text.size() && HexDigit(text[p]) >= 0; ++p) {
    if (magnitude <= 0xFFFFFFFFu) magnitude = magnitude * 16 + HexDigit(text[p]);
  }
  if (p == digits || p != text.size()) return false;
  if (magnitude > 0xFFFFFFFFu) {
    *out = 0xFFFFFFFFu;
  } else {
    // Unsigned negation wraps, so -1 gives 0xFFFFFFFF.
    const uint32_t value = static_cast<uint32_t>(magnitude);
    *out = negative ? 0u - value : value;
  }
  return true;
}

// Converting a double beyond the float range is undefined in C++, so both ends are caught first. A
// NaN fails both comparisons and is converted as it is.
float ToFloat32(double value) {
  if (value > FLT_MAX) return INFINITY;
  if (value < -FLT_MAX) return -INFINITY;
  return static_cast<float>(value);
}

int32_t TruncateFloat(float value) {
  // The negated test also catches a NaN. The lower bound is the next float below -2147483648,
  // which lets that value itself through.
  if (!(value > -2147483904.0f && value < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void FormatInt(int32_t value, Text* out) {
  char16_t buffer[64];
  const size_t n = Format(buffer, 64, u"%I64d", static_cast<long long>(value));
  out->assign({buffer, n});
}

void FormatFloat(float value, Text* out) {
  char16_t buffer[108];
  const size_t n = Format(buffer, 108, u"%Lg", static_cast<long double>(static_cast<double>(value)));
  out->assign({buffer, n});
}

}  // namespace qor_script_v1
