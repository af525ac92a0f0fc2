#include "platform/file/wildcard.h"

#include "platform/text/dbcs.h"

namespace qor_platform {
namespace {

// Whether the characters at p of the pattern and n of the name are the same.
bool SameChar(std::string_view pattern, size_t p, size_t pn, std::string_view name, size_t n,
              size_t nn) {
  if (pn != nn) return false;
  return GbkCompareNoCase(pattern.substr(p, pn), name.substr(n, nn)) == 0;
}

}  // namespace

bool MatchWildcard(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*" || pattern == "*") return true;
  // Iterative match with one back-track point: linear in practice.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    size_t nn = GbkCharSize(name, n);
    size_t pn = p < pattern.size() ? GbkCharSize(pattern, p) : 0;
    if (p < pattern.size() && pn == 1 && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (p < pattern.size() &&
               ((pn == 1 && pattern[p] == '?') || SameChar(pattern, p, pn, name, n, nn))) {
      p += pn;
      n += nn;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      mark += GbkCharSize(name, mark);
      n = mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  if (p + 2 == pattern.size() && pattern[p] == '.' && pattern[p + 1] == '*') return true;
  return p == pattern.size();
}

}  // namespace qor_platform
