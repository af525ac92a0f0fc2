#include "base/table/query_util_internal.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace qor_base {

std::vector<std::string_view> SplitList(std::string_view text, char sep) {
  std::vector<std::string_view> items;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      items.push_back(text.substr(start));
      return items;
    }
    items.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

bool QueryMayMake(const TableSchema& schema, int rows) {
  return schema.valid() && schema.width() <= kMaxResultRowWidth &&
         static_cast<uint64_t>(rows > 0 ? rows : 0) * schema.width() <= kMaxResultCellBytes;
}

std::string_view KeyOf(const TableData& t, int row, int col) {
  const TableColumn& c = t.column(col);
  const uint8_t* cell = t.Cell(row, col);
  if (c.type == kColString) {
    const char* s = LoadPtr<char>(cell);
    return s ? std::string_view(s) : std::string_view();
  }
  if (c.type == kColBinary) {
    static const char kNoBlock[4] = {0, 0, 0, 0};
    const uint8_t* b = LoadPtr<uint8_t>(cell);
    if (!b) return std::string_view(kNoBlock, 4);
    return std::string_view(reinterpret_cast<const char*>(b), 4 + static_cast<size_t>(BinaryLength(b)));
  }
  size_t n = c.size;
  while (n && cell[n - 1] == 0) --n;
  return std::string_view(reinterpret_cast<const char*>(cell), n);
}

table_t* MakeRowIndex(const std::vector<int>& rows) {
  table_t* t = TableData::Create("sn:i", static_cast<int>(rows.size()), "");
  for (size_t i = 0; i < rows.size(); ++i) {
    int32_t v = rows[i];
    std::memcpy(t->body->Row(static_cast<int>(i)), &v, 4);
  }
  return t;
}

namespace {

// Counts over positions 0..n-1.
class Fenwick {
 public:
  explicit Fenwick(size_t n) : tree_(n + 1, 0) {}
  void Add(size_t i, int delta) {
    for (++i; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
  }
  // Sum over positions [0, i).
  int Prefix(size_t i) const {
    int s = 0;
    for (; i; i -= i & (~i + 1)) s += tree_[i];
    return s;
  }
  // The position of the k-th (1-based) counted position.
  size_t Find(int k) const {
    size_t pos = 0;
    size_t step = 1;
    while (step * 2 < tree_.size()) step *= 2;
    for (; step; step /= 2) {
      if (pos + step < tree_.size() && tree_[pos + step] < k) {
        pos += step;
        k -= tree_[pos];
      }
    }
    return pos;
  }

 private:
  std::vector<int> tree_;
};

// The order of one tie group. While the smaller rows are placed, the group's
// rows that stand first are rotated: each smaller row met after a member
// moves the first member behind the others met so far. That is a circle in
// which each member is inserted before a cursor, and each smaller row moves
// the cursor on by one.
struct TieScratch {
  std::vector<int> at;
  std::vector<int> circle;
};

void OrderTies(const int* members, size_t k, const Fenwick& smaller, int total_smaller,
               TieScratch& scratch, std::vector<int>* out) {
  std::vector<int>& at = scratch.at;
  at.resize(k);
  size_t m = 0, cursor = 0;
  int before = 0;
  for (size_t j = 0; j < k; ++j) {
    int upto = smaller.Prefix(static_cast<size_t>(members[j]));
    if (m) cursor = (cursor + static_cast<size_t>(upto - before)) % m;
    before = upto;
    at[j] = static_cast<int>(cursor);
    ++m;
    cursor = (cursor + 1) % m;
  }
  cursor = (cursor + static_cast<size_t>(total_smaller - before)) % m;

  std::vector<int>& circle = scratch.circle;
  if (k <= 32) {
    // Few members: insert them where they go.
    circle.clear();
    for (size_t j = 0; j < k; ++j) circle.insert(circle.begin() + at[j], members[j]);
  } else {
    // Many: resolve the insertions from the last one back into free slots.
    Fenwick free_slots(k);
    for (size_t i = 0; i < k; ++i) free_slots.Add(i, 1);
    circle.assign(k, 0);
    for (size_t j = k; j-- > 0;) {
      size_t slot = free_slots.Find(at[j] + 1);
      circle[slot] = members[j];
      free_slots.Add(slot, -1);
    }
  }
  for (size_t i = 0; i < k; ++i) out->push_back(circle[(cursor + i) % k]);
}

}  // namespace

std::vector<int> ExchangeOrder(const std::vector<int64_t>& ranks) {
  std::vector<int> by_rank(ranks.size());
  std::iota(by_rank.begin(), by_rank.end(), 0);
  std::stable_sort(by_rank.begin(), by_rank.end(), [&](int a, int b) {
    return ranks[static_cast<size_t>(a)] < ranks[static_cast<size_t>(b)];
  });
  return ExchangeOrder(ranks, by_rank);
}

std::vector<int> ExchangeOrder(const std::vector<int64_t>& ranks, const std::vector<int>& by_rank) {
  size_t n = ranks.size();
  std::vector<int> order;
  order.reserve(n);
  Fenwick smaller(n);
  int total_smaller = 0;
  TieScratch scratch;
  auto rank_at = [&](size_t i) { return ranks[static_cast<size_t>(by_rank[i])]; };
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && rank_at(j) == rank_at(i)) ++j;
    if (j - i == 1) {
      order.push_back(by_rank[i]);
    } else {
      OrderTies(by_rank.data() + i, j - i, smaller, total_smaller, scratch, &order);
    }
    for (size_t g = i; g < j; ++g) smaller.Add(static_cast<size_t>(by_rank[g]), 1);
    total_smaller += static_cast<int>(j - i);
    i = j;
  }
  return order;
}

}  // namespace qor_base
