// IndiceTitle: which indicator, with which parameter values ("MACD(12,26,9)").
// Titles are compared and ordered by IndiceTitleOrder: the name without
// regard to letter case (GBK-aware), then the count, then the values element
// by element; titles that differ only in the case of the name are one title.
// The maps keyed by titles use that order. Plain data; no locks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qor_chart {

struct IndiceTitle {
  IndiceTitle() = default;
  IndiceTitle(std::string n, int32_t c, std::vector<float> v = {})
      : name(std::move(n)), count(c), values(std::move(v)) {}

  // name and count set, values replaced by max(count, 0) zeros.
  void Reset(int count, const std::string& name);

  std::string name;  // GBK
  // The number of parameter values given; -1: none, the indicator's own
  // defaults apply.
  int32_t count = -1;
  std::vector<float> values;
};

// The values printed with "%g" and joined by "," ("" for none); the entries
// held count, not `count`.
std::string JoinIndiceValues(const IndiceTitle& title);
// The bare name when count <= 0, else "name(values)".
std::string FormatIndiceTitle(const IndiceTitle& title);

// The order of titles: true when a comes before b. Among the values the
// first position where one is lower decides; equal values and values that do
// not compare (NaN) are passed over; a sequence that ends first comes first.
bool IndiceTitleBefore(const IndiceTitle& a, const IndiceTitle& b);
// True when either comes before the other.
bool IndiceTitleDiffers(const IndiceTitle& a, const IndiceTitle& b);

struct IndiceTitleOrder {
  bool operator()(const IndiceTitle& a, const IndiceTitle& b) const { return IndiceTitleBefore(a, b); }
};

}  // namespace qor_chart
