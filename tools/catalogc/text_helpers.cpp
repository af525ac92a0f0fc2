/*
 * Gives the parser and the dialogue their text functions: trimming, affix tests, splitting into
 * lines, undoing ".po" escapes and making text fit for a terminal. They work byte by byte and keep
 * no state between calls; ReadLine leaves its position with the caller. The functions that return
 * a string_view point into the caller's buffer, which must outlive the result.
 */
#include "platform/win/module.h"
#include "tools/catalogc/catalogc.h"

namespace catalogc {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string Trim(const std::string& s) { return std::string(TrimView(s)); }

std::string ToLowerCopy(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool StartsWith(const std::string& prefix, const std::string& text) {
  return !prefix.empty() && text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The size test comes first because the subtraction is unsigned: ".po" against "a" would give 1 -
// 3 and wrap round.
bool EndsWith(const std::string& suffix, const std::string& text) {
  return !suffix.empty() && text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string GetModuleDir() { return qor_platform::GetExecutableDir(); }

std::string EscapeControls(const std::string& utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // At the last byte there is no next one and 0 stands in, so a lone 0xC2 at the end is copied
    // as it is.
    unsigned char next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      // High half first: 0x1B gives "1" and then "B".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      // U+0080 to U+009F, the controls that some terminals take from UTF-8 too.
      out += "\\u00";
      // For these characters the second UTF-8 byte equals the code point: C2 9B is U+009B.
      out += kHex[next >> 4];
      out += kHex[next & 15];
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Start with *pos at 0 and pass it back unchanged. After a last line without an end character *pos
// is one past the size, which the ">=" covers; a line end at the very end adds no empty line.
bool ReadLine(std::string_view buffer, size_t* pos, std::string_view* line) {
  if (*pos >= buffer.size()) return false;
  size_t end = buffer.find_first_of("\r\n", *pos);
  if (end == std::string_view::npos) end = buffer.size();
  *line = buffer.substr(*pos, end - *pos);
  *pos = end + 1;  // past one end character only: "\r\n" yields an empty line between
  return true;
}

bool IsQuoted(std::string_view s) { return s.size() >= 2 && s.front() == '"' && s.back() == '"'; }

// Each escape is taken whole, from left to right, so an escaped backslash followed by "n" gives a
// backslash and an "n", not a line feed. The result is never longer than the input.
std::string Unescape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i == s.size()) break;  // a backslash at the very end is dropped
    switch (s[i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      default: out += s[i]; break;  // \" and \\ and any other character
    }
  }
  return out;
}

}  // namespace catalogc
