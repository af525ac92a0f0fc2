/*
 * Walks the bytes one sequence at a time and stops at the first lead byte whose sequence breaks;
 * text is valid when that walk reaches the end. The UTF-16 check is separate and looks only at how
 * surrogates pair.
 */
#include "sim/browser/utf8_internal.h"

#include <cstdint>

namespace sim_browser {

size_t FirstInvalidUtf8(const char* text, size_t length) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    unsigned char c = s[i];
    size_t n;
    uint32_t min, cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return i;
    }
    // With i = 4 and length 6, a three-byte sequence (n = 2) is cut short: 6 - 4 <= 2.
    if (length - i <= n) return i;
    for (size_t k = 1; k <= n; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // C0 80 decodes to 0, below min 0x80, so the overlong form is refused here.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += n + 1;
  }
  return length;
}

bool IsValidUtf8(const char* bytes, size_t length) { return FirstInvalidUtf8(bytes, length) == length; }

bool IsValidUtf16(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      // Skips the low half just checked, which would otherwise be refused as unpaired.
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace sim_browser
