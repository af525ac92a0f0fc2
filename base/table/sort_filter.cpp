// table_sort and table_filter: row-index tables by one column under a comparison kind.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/table/guard_internal.h"
#include "base/table/query_util_internal.h"

using namespace qor_base;

namespace {

// Callers pass these numbers through the C exports, which check the range kText to kDouble. A new
// kind needs its own case in Order and Matches, or it falls into their default and is read as a
// double.
enum Kind { kText = 0, kInt = 1, kInt64 = 2, kFloat = 3, kDouble = 4 };

// Equal within the kind's epsilon, else by order; NaNs compare smaller.
template <typename T>
int CompareNear(T a, T b, T eps) {
  T d = a - b;
  // The epsilon is absolute and the test strict: 1.0f and the next float above it differ by
  // exactly FLT_EPSILON and are not equal. With a NaN on either side both tests fail and the
  // result is -1.
  if (std::fabs(d) < eps) return 0;
  return a > b ? 1 : -1;
}

// Each row's rank is the number of rows that compare less. For the totally
// ordered kinds one sort of (value, row) gives the ranks and the rows in rank order.
template <typename T>
std::vector<int> OrderTotal(const std::vector<T>& values) {
  std::vector<std::pair<T, int>> sorted(values.size());
  for (size_t i = 0; i < values.size(); ++i) sorted[i] = {values[i], static_cast<int>(i)};
  // Pairs compare by value and then by row, so rows with equal values stay in row order.
  std::sort(sorted.begin(), sorted.end());
  std::vector<int64_t> ranks(values.size());
  std::vector<int> by_rank(values.size());
  // run is where the current group of equal values starts, and the whole group shares it as rank.
  // Values 5, 3, 5 sort to rows 1, 0, 2; row 1 gets rank 0, rows 0 and 2 both get rank 1.
  for (size_t i = 0, run = 0; i < sorted.size(); ++i) {
    if (i && sorted[i].first != sorted[i - 1].first) run = i;
    ranks[static_cast<size_t>(sorted[i].second)] = static_cast<int64_t>(run);
    by_rank[i] = sorted[i].second;
  }
  return ExchangeOrder(ranks, by_rank);
}

// With an epsilon, "less than v" holds for a prefix of the sorted values (the
// rounded difference grows with the value); a NaN compares less than anything,
// and nothing is greater than a NaN.
template <typename T>
std::vector<int64_t> RanksNear(const std::vector<T>& values, T eps) {
  std::vector<T> sorted;
  sorted.reserve(values.size());
  for (T v : values) {
    // NaNs are left out because they would break the strict ordering std::sort requires; they are
    // counted separately below.
    if (!std::isnan(v)) sorted.push_back(v);
  }
  std::sort(sorted.begin(), sorted.end());
  int64_t nans = static_cast<int64_t>(values.size() - sorted.size());
  std::vector<int64_t> ranks(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    T v = values[i];
    if (std::isnan(v)) {
      // Every value, the NaN itself included, compares less than a NaN. For 2, NaN, 1 the ranks
      // are 2, 3, 1.
      ranks[i] = static_cast<int64_t>(values.size());
      continue;
    }
    // Each value needs its own search because closeness doesn't carry over. For 0, 0.6 eps and 1.2
    // eps each neighbour is close to the next, yet the third ranks 1, since 0 is more than eps
    // below it. Ranking by groups, as OrderTotal does, would miss that.
    auto end = std::partition_point(sorted.begin(), sorted.end(),
                                    [&](T x) { return CompareNear(x, v, eps) < 0; });
    ranks[i] = nans + (end - sorted.begin());
  }
  return ranks;
}

// The kind alone picks the getter; the column's own type isn't consulted. Values are gathered
// once, so sorting doesn't go back to the cells.
std::vector<int> Order(table_t* table, int kind, int col) {
  TableData* t = TableData::Of(table);
  int n = t->rows();
  switch (kind) {
    case kText: {
      std::vector<std::string_view> v(static_cast<size_t>(n));
      for (int r = 0; r < n; ++r) v[static_cast<size_t>(r)] = CellText(*t, r, col);
      return OrderTotal(v);
    }
    case kInt: {
      std::vector<int32_t> v(static_cast<size_t>(n));
      for (int r = 0; r < n; ++r) v[static_cast<size_t>(r)] = table_get_int(table, r, col);
      return OrderTotal(v);
    }
    case kInt64: {
      std::vector<int64_t> v(static_cast<size_t>(n));
      for (int r = 0; r < n; ++r) v[static_cast<size_t>(r)] = table_get_int64(table, r, col);
      return OrderTotal(v);
    }
    case kFloat: {
      std::vector<float> v(static_cast<size_t>(n));
      for (int r = 0; r < n; ++r) v[static_cast<size_t>(r)] = table_get_float(table, r, col);
      return ExchangeOrder(RanksNear(v, FLT_EPSILON));
    }
    default: {
      std::vector<double> v(static_cast<size_t>(n));
      for (int r = 0; r < n; ++r) v[static_cast<size_t>(r)] = table_get_double(table, r, col);
      return ExchangeOrder(RanksNear(v, DBL_EPSILON));
    }
  }
}

// value is read as the type the kind stands for, with no way to check it. Texts must be equal in
// full, up to the NUL of value.
bool Matches(table_t* table, int kind, int row, int col, const void* value) {
  switch (kind) {
    case kText:
      return CellText(*TableData::Of(table), row, col) == static_cast<const char*>(value);
    case kInt:
      return table_get_int(table, row, col) == *static_cast<const int32_t*>(value);
    case kInt64:
      return table_get_int64(table, row, col) == *static_cast<const int64_t*>(value);
    case kFloat:
      // A zero from CompareNear is a match, so values within the epsilon pass, while a NaN never
      // matches, not even another NaN.
      return CompareNear(table_get_float(table, row, col), *static_cast<const float*>(value),
                         FLT_EPSILON) == 0;
    default:
      return CompareNear(table_get_double(table, row, col), *static_cast<const double*>(value),
                         DBL_EPSILON) == 0;
  }
}

}  // namespace

extern "C" {

table_t* table_sort(table_t* table, int kind, int col) {
  if (!table || kind < kText || kind > kDouble) return nullptr;
  // Checked up front because the getters answer 0 for a bad column, which would otherwise sort as
  // if all rows were equal.
  if (col < 0 || col >= TableData::Of(table)->cols()) return nullptr;
  return Guarded<table_t*>(nullptr, [&] { return MakeRowIndex(Order(table, kind, col)); });
}

table_t* table_filter(table_t* table, int kind, const table_cond_t* cond) {
  if (!table || kind < kText || kind > kDouble || !cond || !cond->col || !cond->value) return nullptr;
  TableData* t = TableData::Of(table);
  // The return type is spelled out because the lambda also returns a bare nullptr, from which no
  // common type could be deduced.
  return Guarded<table_t*>(nullptr, [&]() -> table_t* {
    int col = t->schema().IndexOf(cond->col);
    if (col < 0) return nullptr;
    std::vector<int> rows;
    for (int r = 0; r < t->rows(); ++r) {
      // Rows are visited in order, so the indexes come out ascending. No match still passes an
      // empty list on, unlike an unknown column, which gives null.
      if (Matches(table, kind, r, col, cond->value)) rows.push_back(r);
    }
    return MakeRowIndex(rows);
  });
}

}  // extern "C"
