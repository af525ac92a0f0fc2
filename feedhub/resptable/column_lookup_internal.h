// The columns of a response table found by a tail of their full names
// (".A.b" ends ".b" and ".A.b"), without comparing the asked name with every
// column: a request may ask as many fields as a peer's table has columns.
// The full names are held reversed and sorted, so that the names ending in
// a tail are one run of them; a sparse table gives the first column of a run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace feedhub {

class ColumnLookup {
 public:
  void Build(const std::vector<std::string>& full_names);
  // The first column (in column order) whose full name ends in `tail`, or
  // whose full name is `tail` when `whole`; -1 when none.
  int First(std::string_view tail, bool whole) const;

 private:
  std::vector<std::string> reversed_;  // sorted
  std::vector<int32_t> column_;        // the column of each of reversed_
  // least_[k][i]: the least column among column_[i .. i + 2^k - 1].
  std::vector<std::vector<int32_t>> least_;
};

}  // namespace feedhub
