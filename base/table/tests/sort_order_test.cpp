// table_sort gives the order of ranking every pair of rows and then exchanging
// positions by rank, without the quadratic work.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/table/query_util_internal.h"
#include "base/table/tests/table_fixture.h"

namespace {

using namespace qor_base_test;

// The literal algorithm: ranks by comparing all pairs, then the exchange.
template <typename Compare>
std::vector<int> Reference(int n, Compare cmp) {
  std::vector<std::pair<int, int>> list;
  for (int i = 0; i < n; ++i) {
    int rank = 0;
    // The rank is the number of rows that compare below row i, so equal rows share one: 5, 3, 5, 1
    // gives 2, 1, 2, 0. Counting stays defined even for a comparison that is not transitive.
    for (int j = 0; j < n; ++j) rank += cmp(j, i) < 0;
    list.emplace_back(i, rank);
  }
  // The swap happens at once for each smaller rank found, not once per pass with the smallest.
  // This moves tied rows past each other, so the order is not stable and a stable sort would not
  // reproduce it.
  for (int i = 0; i < n; ++i) {
    for (int k = i + 1; k < n; ++k) {
      if (list[static_cast<size_t>(k)].second < list[static_cast<size_t>(i)].second) {
        std::swap(list[static_cast<size_t>(k)], list[static_cast<size_t>(i)]);
      }
    }
  }
  std::vector<int> rows;
  for (auto& p : list) rows.push_back(p.first);
  return rows;
}

template <typename T>
int Near(T a, T b, T eps) {
  // For NaN, or two equal infinities, the difference is NaN and both tests below fail, so the
  // result is -1 whichever way round the values are given, even for a row against itself.
  T d = a - b;
  if (std::fabs(d) < eps) return 0;
  return a > b ? 1 : -1;
}

// Ranks 2, 1, 2, 0 start in row order 0, 1, 2, 3. Position 0 swaps with row 1 and then row 3,
// giving 3, 0, 2, 1; position 1 then swaps row 0 with row 1, giving 3, 1, 2, 0. The tied rows 0
// and 2 end up reversed.
TEST(Sort, EqualValuesComeOutAsTheExchangeLeavesThem) {
  Table t = Make("v:i", 4);
  int values[] = {5, 3, 5, 1};
  for (int r = 0; r < 4; ++r) table_set_int(t.get(), r, 0, values[r]);
  Table order(table_sort(t.get(), 1, 0));
  ASSERT_TRUE(order);
  EXPECT_STREQ(table_schema(order.get()), "sn:i");
  EXPECT_EQ(RowsOf(order.get()), (std::vector<int>{3, 1, 2, 0}));
}

TEST(Sort, ExchangeOrderMatchesTheLiteralAlgorithm) {
  // A fixed seed repeats the same tables on each run, so a reported round can be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    // The last rounds make tie groups of many rows.
    int n = round < 280 ? 1 + static_cast<int>(rng() % 60) : 100 + static_cast<int>(rng() % 100);
    // Few distinct values over many rows force ties, the one place where the exchange differs from
    // a plain sort.
    int spread = 1 + static_cast<int>(rng() % (round < 280 ? 12 : 3));
    std::vector<int64_t> ranks(static_cast<size_t>(n));
    for (auto& r : ranks) r = static_cast<int64_t>(rng() % static_cast<unsigned>(spread));
    std::vector<int> want = Reference(n, [&](int a, int b) {
      return ranks[static_cast<size_t>(a)] < ranks[static_cast<size_t>(b)] ? -1 :
             ranks[static_cast<size_t>(a)] > ranks[static_cast<size_t>(b)] ? 1 : 0;
    });
    // The reference compares values whose ranks are themselves: same thing.
    EXPECT_EQ(qor_base::ExchangeOrder(ranks), want) << "round " << round;
  }
}

TEST(Sort, EveryKindMatchesTheLiteralAlgorithm) {
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    int n = 2 + static_cast<int>(rng() % 80);
    Table t = Make("s:s;i:i;q:q;f:f;d:d;c:4c", n);
    for (int r = 0; r < n; ++r) {
      // Seven possible values over up to 81 rows; 6 stands for a null text and a NaN float, 5 for
      // an infinite double.
      int v = static_cast<int>(rng() % 7);
      table_set_str(t.get(), r, 0, v == 6 ? nullptr : std::string(1, static_cast<char>('a' + v)).c_str(), 1);
      table_set_int(t.get(), r, 1, v - 3);
      // The values differ just above bit 32, so a comparison cut to an int would find them all
      // equal.
      table_set_int64(t.get(), r, 2, (int64_t{v} << 40) - 5);
      // Values a hair apart compare equal under the epsilon.
      float f = v == 6 ? NAN : static_cast<float>(v) * 1e-7f;
      // Neighbours 1e-7 apart are equal under FLT_EPSILON (about 1.19e-7) but values two steps
      // apart are not: 0 equals 1e-7 and 1e-7 equals 2e-7, yet 0 is below 2e-7. The doubles below
      // behave alike, with steps of 1.5e-16.
      table_set_float(t.get(), r, 3, f);
      double d = v == 5 ? INFINITY : v * 1.5e-16;
      table_set_double(t.get(), r, 4, d);
      table_set_buff(t.get(), r, 5, std::string(1, static_cast<char>('0' + v)).c_str(), 1, 0);
    }
    table_t* tp = t.get();
    // A null text counts as "", and a fixed cell is read up to its first zero byte or 4
    // characters, since a full cell need not have a terminator.
    auto text = [&](int r, int c) {
      const char* s = c == 0 ? table_get_str(tp, r, 0) : static_cast<const char*>(table_get_buff(tp, r, 5));
      return std::string(s ? s : "", c == 0 ? (s ? std::strlen(s) : 0) : strnlen(s, 4));
    };
    std::vector<std::pair<int, std::function<int(int, int)>>> kinds = {
        {0, [&](int a, int b) { return text(a, 0).compare(text(b, 0)) < 0 ? -1 : text(a, 0) == text(b, 0) ? 0 : 1; }},
        {1, [&](int a, int b) { int x = table_get_int(tp, a, 1), y = table_get_int(tp, b, 1); return x < y ? -1 : x > y; }},
        {2, [&](int a, int b) { int64_t x = table_get_int64(tp, a, 2), y = table_get_int64(tp, b, 2); return x < y ? -1 : int(x > y); }},
        {3, [&](int a, int b) { return Near(table_get_float(tp, a, 3), table_get_float(tp, b, 3), FLT_EPSILON); }},
        {4, [&](int a, int b) { return Near(table_get_double(tp, a, 4), table_get_double(tp, b, 4), DBL_EPSILON); }},
    };
    int cols[] = {0, 1, 2, 3, 4};
    for (auto& [kind, cmp] : kinds) {
      Table order(table_sort(tp, kind, cols[kind]));
      ASSERT_TRUE(order);
      EXPECT_EQ(RowsOf(order.get()), Reference(n, cmp)) << "kind " << kind << " round " << round;
    }
    // Kind 0 also takes a fixed character column, not just a text one.
    Table fixed(table_sort(tp, 0, 5));
    EXPECT_EQ(RowsOf(fixed.get()), Reference(n, [&](int a, int b) {
                return text(a, 5) < text(b, 5) ? -1 : text(a, 5) == text(b, 5) ? 0 : 1;
              }));
  }
}

// Kinds run from 0 to 4, and the table has column 0 alone. A table without rows is valid input and
// gives an empty order, not null.
TEST(Sort, BadKindOrColumnGivesNull) {
  Table t = Make("v:i", 3);
  EXPECT_EQ(table_sort(t.get(), 5, 0), nullptr);
  EXPECT_EQ(table_sort(t.get(), -1, 0), nullptr);
  EXPECT_EQ(table_sort(t.get(), 1, 1), nullptr);
  Table empty = Make("v:i", 0);
  Table order(table_sort(empty.get(), 1, 0));
  ASSERT_TRUE(order);
  EXPECT_EQ(table_rows(order.get()), 0);
}

}  // namespace
