/*
 * Turns the backslash escapes of a GBK text into the characters they stand for, in one pass.
 */
#include "exprfront/text_escapes_internal.h"

#include "platform/text/dbcs.h"

namespace exprfront {

std::string UnescapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t size = qor_platform::GbkCharSize(text, i);
    if (size == 1 && text[i] == '\\' && i + 1 < text.size()) {
      size_t escaped = qor_platform::GbkCharSize(text, i + 1);
      char next = text[i + 1];
      if (escaped == 2)
        out.append(text.substr(i + 1, 2));
      else
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
      // Skips the backslash and one whole character: 2 bytes in all for an n, 3 before a
      // double-byte character.
      i += 1 + escaped;
    } else {
      out.append(text.substr(i, size));
      i += size;
    }
  }
  return out;
}

}  // namespace exprfront
