/*
 * Turns formula numbers, names and texts into Lua source, rewriting the bytes that could end or
 * change a name or literal.
 */
#include "exprfront/codegen/lua_text_internal.h"

#include <cstdlib>
#include <string_view>

#include "exprfront/text_escapes_internal.h"

namespace exprfront {

namespace {

bool IsPlainNameByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

const char kHex[] = "0123456789ABCDEF";

}  // namespace

std::string NumberText(int64_t value) { return std::to_string(value); }

// One byte outside the plain set sends the whole name to hex: "A1" gives "V_A1", "A.1" gives
// "X_412E31". The prefixes keep both forms apart.
std::string LuaName(const std::string& name) {
  bool plain = true;
  for (unsigned char c : name) plain = plain && IsPlainNameByte(c);
  if (plain) return "V_" + name;
  std::string out = "X_";
  for (unsigned char c : name) {
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
  }
  return out;
}

std::string LuaString(const std::string& bytes) {
  std::string out = "'";
  for (unsigned char c : bytes) {
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      // Three digits, so that a following digit cannot join the escape.
      out += '\\';
      // Lua reads these escapes as decimal: a line feed, byte 10, becomes \010.
      out += static_cast<char>('0' + c / 100);
      out += static_cast<char>('0' + c / 10 % 10);
      out += static_cast<char>('0' + c % 10);
    } else {
      // Bytes from 0x80 up pass unchanged, so UTF-8 text keeps its form.
      out += static_cast<char>(c);
    }
  }
  out += '\'';
  return out;
}

std::string LuaStringFromQuoted(const std::string& quoted) {
  // The scanner hands the text with its opening and closing quote.
  std::string_view inner = quoted.size() >= 2 ? std::string_view(quoted).substr(1, quoted.size() - 2)
                                              : std::string_view();
  return LuaString(UnescapeText(inner));
}

// Parsing stops at the first non-digit, so "12ab" gives 12; the number must fit an int, since atoi
// defines no result beyond it.
int LeadingInt(const std::string& text) { return std::atoi(text.c_str()); }

}  // namespace exprfront
