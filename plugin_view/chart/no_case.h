// Name comparisons without regard to letter case, GBK-aware: ASCII letters of
// single-byte characters fold to lower case, the bytes of double-byte
// characters compare as they are. NoCaseLess is the order of every
// name-keyed map of the chart (NoCaseMap); NoCaseEqual matches property and
// style names. Each first tests whether both arguments are the same object.
// Pure functions, for any thread.
#pragma once

#include <map>
#include <string>

#include "platform/text/dbcs.h"

namespace qor_chart {

inline bool NoCaseLess(const std::string& a, const std::string& b) {
  return &a != &b && qor_platform::GbkCompareNoCase(a, b) < 0;
}
inline bool NoCaseEqual(const std::string& a, const std::string& b) {
  return &a == &b || qor_platform::GbkEqualNoCase(a, b);
}
inline bool NoCaseNotEqual(const std::string& a, const std::string& b) { return !NoCaseEqual(a, b); }

struct NoCaseOrder {
  bool operator()(const std::string& a, const std::string& b) const { return NoCaseLess(a, b); }
};

// A map whose keys ignore letter case: "sh600000" and "SH600000" are one key.
template <class T>
using NoCaseMap = std::map<std::string, T, NoCaseOrder>;

}  // namespace qor_chart
