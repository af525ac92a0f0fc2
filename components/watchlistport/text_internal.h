// Small text helpers of the watch-list readers, over GBK text.
#pragma once

#include <string>
#include <string_view>

namespace watchlistport {

// The blanks that CString's Trim removes: space, tab, CR, LF, VT and FF.
// None of them is ever a GBK trail byte.
inline bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

inline std::string_view Trim(std::string_view s) {
  s = TrimRight(s);
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

inline bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace watchlistport
