#include "feedhub/request/inline_list_internal.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

template <typename List>
std::vector<uint64_t> Items(const List& list) {
  return std::vector<uint64_t>(list.begin(), list.end());
}

// Past its inline room a list moves to the heap with nothing lost or
// reordered, and a cleared one starts again inline.
TEST(InlineList, KeepsOrderAcrossTheMoveToTheHeap) {
  feedhub::InlineList<uint64_t, 3> list;
  std::vector<uint64_t> expected;
  for (int round = 0; round < 2; ++round) {
    for (uint64_t v = 1; v <= 7; ++v) {
      // Alternately at the end and at the front, either side of the move.
      if (v % 2) {
        list.push_back(v);
        expected.push_back(v);
      } else {
        list.insert(0, v);
        expected.insert(expected.begin(), v);
      }
      ASSERT_EQ(Items(list), expected) << "after " << v;
      EXPECT_EQ(list.back(), expected.back());
      EXPECT_EQ(list[0], expected[0]);
    }
    list.clear();
    expected.clear();
    EXPECT_TRUE(list.empty());
  }
}

// The key set against std::set: ascending, unique, the same counts.
TEST(KeySet, MatchesAnOrderedSet) {
  const std::vector<uint64_t> cases[] = {
      {}, {5}, {5, 5}, {9, 3, 7, 1}, {4, 4, 2, 8, 6, 2, 0, UINT64_MAX, 3, 1}};
  for (const auto& keys : cases) {
    feedhub::KeySet<4> set;
    std::set<uint64_t> oracle;
    for (uint64_t k : keys) {
      set.insert(k);
      oracle.insert(k);
    }
    EXPECT_EQ(Items(set), std::vector<uint64_t>(oracle.begin(), oracle.end()));
    EXPECT_EQ(set.size(), oracle.size());
    for (uint64_t probe : {uint64_t{0}, uint64_t{2}, uint64_t{5}, uint64_t{10}, UINT64_MAX})
      EXPECT_EQ(set.count(probe), oracle.count(probe)) << probe;
  }
}

}  // namespace
