#include "base/table/query_util.h"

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

std::string DeclName(const std::string& name) {
  // A name holding ';' would split the piece: it keeps its quotes.
  return name.find(';') == std::string::npos ? name : "'" + name + "'";
}

std::string ColumnDecl(const TableColumn& col) {
  std::string s = DeclName(col.name) + ':';
  if (col.count >= 2) s += std::to_string(col.count);
  s += kTypeLetters[col.type];
  return s;
}

std::string KeyOf(const TableData& t, int row, int col) {
  const TableColumn& c = t.column(col);
  const uint8_t* cell = t.Cell(row, col);
  if (c.type == kColString) {
    const char* s = LoadPtr<char>(cell);
    return s ? std::string(s) : std::string();
  }
  if (c.type == kColBinary) {
    const uint8_t* b = LoadPtr<uint8_t>(cell);
    if (!b) return std::string(4, '\0');
    return std::string(reinterpret_cast<const char*>(b), 4 + BinaryLength(b));
  }
  size_t n = c.size;
  while (n && cell[n - 1] == 0) --n;
  return std::string(reinterpret_cast<const char*>(cell), n);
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
void OrderTies(const std::vector<int>& members, const Fenwick& smaller, int total_smaller,
               std::vector<int>* out) {
  size_t k = members.size();
  std::vector<int> at(k);
  size_t m = 0, cursor = 0;
  for (size_t j = 0; j < k; ++j) {
    if (m) {
      int between = smaller.Prefix(static_cast<size_t>(members[j])) -
                    smaller.Prefix(static_cast<size_t>(members[j - 1]));
      cursor = (cursor + static_cast<size_t>(between)) % m;
    }
    at[j] = static_cast<int>(cursor);
    ++m;
    cursor = (cursor + 1) % m;
  }
  int after = total_smaller - smaller.Prefix(static_cast<size_t>(members[k - 1]));
  cursor = (cursor + static_cast<size_t>(after)) % m;

  // Insertions at indexes, resolved from the last one back into free slots.
  Fenwick free_slots(k);
  for (size_t i = 0; i < k; ++i) free_slots.Add(i, 1);
  std::vector<int> circle(k);
  for (size_t j = k; j-- > 0;) {
    size_t slot = free_slots.Find(at[j] + 1);
    circle[slot] = members[j];
    free_slots.Add(slot, -1);
  }
  for (size_t i = 0; i < k; ++i) out->push_back(circle[(cursor + i) % k]);
}

}  // namespace

std::vector<int> ExchangeOrder(const std::vector<int64_t>& ranks) {
  size_t n = ranks.size();
  std::vector<int> by_rank(n);
  std::iota(by_rank.begin(), by_rank.end(), 0);
  std::stable_sort(by_rank.begin(), by_rank.end(),
                   [&](int a, int b) { return ranks[static_cast<size_t>(a)] < ranks[static_cast<size_t>(b)]; });
  std::vector<int> order;
  order.reserve(n);
  Fenwick smaller(n);
  int total_smaller = 0;
  std::vector<int> members;
  for (size_t i = 0; i < n;) {
    size_t j = i;
    while (j < n && ranks[static_cast<size_t>(by_rank[j])] == ranks[static_cast<size_t>(by_rank[i])]) ++j;
    if (j - i == 1) {
      order.push_back(by_rank[i]);
    } else {
      members.assign(by_rank.begin() + static_cast<std::ptrdiff_t>(i),
                     by_rank.begin() + static_cast<std::ptrdiff_t>(j));
      OrderTies(members, smaller, total_smaller, &order);
    }
    for (size_t g = i; g < j; ++g) smaller.Add(static_cast<size_t>(by_rank[g]), 1);
    total_smaller += static_cast<int>(j - i);
    i = j;
  }
  return order;
}

}  // namespace qor_base
