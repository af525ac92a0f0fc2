/*
 * Finds columns by the end of their names, turning a suffix search into a prefix search over
 * reversed, sorted names. Build prepares the sorted names and a table of range minimums, and First
 * needs two binary searches and two lookups in it. Build must run again whenever the columns
 * change.
 */
#include "feedhub/resptable/column_lookup_internal.h"

#include <algorithm>
#include <numeric>

namespace feedhub {

void ColumnLookup::Build(const std::vector<std::string>& full_names) {
  const size_t n = full_names.size();
  std::vector<std::string> reversed(n);
  for (size_t c = 0; c < n; ++c) reversed[c].assign(full_names[c].rbegin(), full_names[c].rend());
  std::vector<int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&reversed](int32_t a, int32_t b) {
    return reversed[static_cast<size_t>(a)] < reversed[static_cast<size_t>(b)];
  });
  // Names ".B.b", ".c", ".A.b" become "b.A.", "b.B.", "c." with column_ {2, 0, 1}.
  reversed_.clear();
  reversed_.reserve(n);
  for (int32_t c : order) reversed_.push_back(std::move(reversed[static_cast<size_t>(c)]));
  column_ = std::move(order);

  least_.assign(1, column_);
  for (size_t span = 2; span <= n; span *= 2) {
    // This reference is invalid once push_back grows least_, so the new level is finished first.
    const std::vector<int32_t>& half = least_.back();
    std::vector<int32_t> level(n - span + 1);
    for (size_t i = 0; i < level.size(); ++i) level[i] = std::min(half[i], half[i + span / 2]);
    least_.push_back(std::move(level));
  }
}

int ColumnLookup::First(std::string_view tail, bool whole) const {
  if (reversed_.empty()) return -1;
  const std::string wanted(tail.rbegin(), tail.rend());
  const auto begins = [&wanted](const std::string& name) {
    return name.compare(0, wanted.size(), wanted) == 0;
  };
  // For ".b" in that example wanted is "b.", the run is the first two names, and the least of
  // columns 2 and 0 is 0.
  auto from = std::lower_bound(reversed_.begin(), reversed_.end(), wanted);
  auto to = whole ? std::upper_bound(from, reversed_.end(), wanted)
                  : std::partition_point(from, reversed_.end(), begins);
  if (from == to) return -1;
  const size_t lo = static_cast<size_t>(from - reversed_.begin());
  const size_t count = static_cast<size_t>(to - from);
  size_t level = 0;
  while ((size_t{2} << level) <= count) ++level;
  const std::vector<int32_t>& least = least_[level];
  // Two spans of 2^level cover the run and may overlap, which does no harm to a minimum: a run of
  // 5 uses level 2, from lo and from lo + 1.
  return std::min(least[lo], least[lo + count - (size_t{1} << level)]);
}

}  // namespace feedhub
