/*
 * Resets, prints and orders indicator titles. IndiceTitleBefore defines the order, and
 * IndiceTitleDiffers is derived from it, so both agree on which titles are the same.
 */
#include "plugin_view/chart_data/indice_title.h"

#include <algorithm>
#include <cstdio>

#include "platform/text/dbcs.h"

namespace qor_chart {

void IndiceTitle::Reset(int c, const std::string& n) {
  name = n;
  count = c;
  values.assign(c > 0 ? static_cast<size_t>(c) : 0, 0.0f);
}

std::string JoinIndiceValues(const IndiceTitle& title) {
  std::string text;
  char number[32];
  for (size_t i = 0; i < title.values.size(); ++i) {
    if (i) text += ',';
    std::snprintf(number, sizeof number, "%g", static_cast<double>(title.values[i]));
    text += number;
  }
  return text;
}

std::string FormatIndiceTitle(const IndiceTitle& title) {
  // The count decides on the brackets but the values fill them, so a positive count with no values
  // gives "name()".
  if (title.count <= 0) return title.name;
  return title.name + "(" + JoinIndiceValues(title) + ")";
}

bool IndiceTitleBefore(const IndiceTitle& a, const IndiceTitle& b) {
  const int names = qor_platform::GbkCompareNoCase(a.name, b.name);
  if (names != 0) return names < 0;
  // Count outranks the values: a title with the one value 26 comes before one with 12 and 9.
  if (a.count != b.count) return a.count < b.count;
  const size_t n = std::min(a.values.size(), b.values.size());
  for (size_t i = 0; i < n; ++i) {
    if (a.values[i] < b.values[i]) return true;
    if (b.values[i] < a.values[i]) return false;
  }
  return a.values.size() < b.values.size();
}

bool IndiceTitleDiffers(const IndiceTitle& a, const IndiceTitle& b) {
  return IndiceTitleBefore(a, b) || IndiceTitleBefore(b, a);
}

}  // namespace qor_chart
