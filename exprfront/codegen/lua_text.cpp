#include "exprfront/codegen/lua_text.h"

#include <cstdlib>
#include <string_view>

#include "platform/text/dbcs.h"

namespace exprfront {

namespace {

bool IsPlainNameByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

const char kHex[] = "0123456789ABCDEF";

}  // namespace

std::string NumberText(int64_t value) { return std::to_string(value); }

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
      out += static_cast<char>('0' + c / 100);
      out += static_cast<char>('0' + c / 10 % 10);
      out += static_cast<char>('0' + c % 10);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '\'';
  return out;
}

std::string LuaStringFromQuoted(const std::string& quoted) {
  // The scanner hands the text with its opening and closing quote. A
  // double-byte character is one character, so its trail byte is no escape.
  std::string_view inner = quoted.size() >= 2 ? std::string_view(quoted).substr(1, quoted.size() - 2)
                                              : std::string_view();
  std::string bytes;
  for (size_t i = 0; i < inner.size();) {
    size_t size = win::GbkCharSize(inner, i);
    if (size == 1 && inner[i] == '\\' && i + 1 < inner.size()) {
      size_t escaped = win::GbkCharSize(inner, i + 1);
      char next = inner[i + 1];
      if (escaped == 2)
        bytes.append(inner.substr(i + 1, 2));
      else
        bytes += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
      i += 1 + escaped;
    } else {
      bytes.append(inner.substr(i, size));
      i += size;
    }
  }
  return LuaString(bytes);
}

int LeadingInt(const std::string& text) { return std::atoi(text.c_str()); }

}  // namespace exprfront
