/*
 * Tells whether a GBK value holds no reserved or control character and no broken double-byte pair;
 * an empty value passes.
 */
#include "base/text/request_value.h"

namespace qor_base {

namespace {

bool Reserved(unsigned char c) {
  switch (c) {
    case '&':
    case '=':
    case ';':
    case '<':
    case '>':
    case '?':
    case '{':
    case '}':
    case '\'':
    case '(':
    case ')':
    case '\\':
      return true;
    default:
      // Control characters and DEL are refused along with the listed signs.
      return c < 0x20 || c == 0x7F;
  }
}

bool Lead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool Trail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

}  // namespace

bool IsSafeRequestValue(std::string_view value) {
  for (size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (Lead(c)) {
      // A lead byte at the end or before an invalid trail is refused, as it could otherwise
      // swallow the character that follows the value. The pair 81 5C passes, although 5C alone is
      // a backslash.
      if (i + 1 >= value.size() || !Trail(static_cast<unsigned char>(value[i + 1]))) return false;
      ++i;  // the pair is one character, whatever its second byte
    } else if (c == 0xFF || Reserved(c)) {
      return false;
    }
  }
  return true;
}

}  // namespace qor_base
