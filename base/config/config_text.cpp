/*
 * Text helpers for paths and names that step through GBK text by whole characters where a trail
 * byte could be mistaken for "\" or a match.
 */
#include "base/config/config_text_internal.h"

#include "platform/text/dbcs.h"
#include "platform/win/user_name.h"

namespace qor_base {

std::string Backslashed(std::string text) {
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

bool EndsWithBackslash(std::string_view text) {
  if (text.empty()) return false;
  // For the bytes 0x95 0x5C the last character starts at 0, not 1, so its trail byte is not taken
  // for a backslash.
  size_t last = qor_platform::GbkPrevious(text, text.size());
  return last == text.size() - 1 && text[last] == '\\';
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  std::string out;
  size_t start = 0;
  // The search resumes in the source text, so replacing "a" by "aa" still ends.
  for (size_t at; (at = qor_platform::GbkFind(text, from, start)) != std::string::npos;
       start = at + from.size()) {
    out.append(text, start, at - start);
    out += to;
  }
  out.append(text, start, std::string::npos);
  return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         qor_platform::GbkEqualNoCase(text.substr(0, prefix.size()), prefix);
}

bool GetProcessUserName(std::string& name) {
  char buffer[260];
  win::DWORD size = sizeof buffer;
  if (!win::GetUserName(buffer, &size)) return false;
  name = buffer;
  return true;
}

}  // namespace qor_base
