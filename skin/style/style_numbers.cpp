/*
 * Converts the numbers and face names of style files into fixed-size fields. The number readers
 * parse in 64 bits and clamp to 32; the name copy stops on a character boundary.
 */
#include "skin/style/style_numbers_internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/text/dbcs.h"

namespace qor_skin {

int32_t ReadStyleDecimal(const char* text) {
  if (!text) return 0;
  errno = 0;
  // Parsing as long long keeps 99999999999 exact even where long has 32 bits, so the clamps below
  // see the real size.
  long long value = std::strtoll(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

uint32_t ReadStyleHex(const char* text) {
  if (!text) return 0;
  errno = 0;
  // strtoull negates after reading; the magnitude decides the overflow.
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  unsigned long long magnitude = std::strtoull(p, nullptr, 16);
  if (errno == ERANGE || magnitude > UINT32_MAX) return UINT32_MAX;
  uint32_t value = static_cast<uint32_t>(magnitude);
  // For "-1" the magnitude is 1, and 0u - 1 wraps to 0xFFFFFFFF.
  return negative ? 0u - value : value;
}

void CopyFaceName(const char* text, char (&out)[gdi::LF_FACESIZE]) {
  std::string_view s(text);
  size_t end = 0;
  while (end < s.size()) {
    size_t next = end + qor_platform::GbkCharSize(s, end);
    if (next > sizeof out - 1) break;
    end = next;
  }
  std::memcpy(out, s.data(), end);
  out[end] = '\0';
}

}  // namespace qor_skin
