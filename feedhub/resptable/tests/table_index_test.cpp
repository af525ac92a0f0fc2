/*
 * Checks the sorted record array and the unique-key map behind a response table's lookups. Fill
 * sends keys through AddBatch and Keys reads the array back, so the order after each insertion,
 * merge or erasure compares as a plain list. The searches hold only while keys ascend; AddBatch
 * sees to that itself, while InsertAt leaves it to its caller. A closing random run holds the
 * array against a sorted vector.
 */
#include "feedhub/resptable/table_index_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using feedhub::NumberKeyIndex;
using Record = NumberKeyIndex::Record;

std::vector<int64_t> Keys(const NumberKeyIndex& index) {
  std::vector<int64_t> keys;
  // The cast makes a copy; push_back would otherwise bind a reference to a field of a packed
  // record, which may be unaligned.
  for (int32_t i = 0; i < index.count(); ++i) keys.push_back(static_cast<int64_t>(index.at(i).key));
  return keys;
}

void Fill(NumberKeyIndex& index, const std::vector<int64_t>& keys) {
  std::vector<Record> batch;
  // The value is the key's place in the list, which tells records of equal keys apart after a
  // merge.
  for (size_t i = 0; i < keys.size(); ++i) batch.push_back({keys[i], static_cast<int>(i)});
  index.AddBatch(batch.data(), static_cast<int32_t>(batch.size()));
}

TEST(PodIndex, SearchesOverRepeatedKeys) {
  NumberKeyIndex index;
  Fill(index, {5, 7, 7, 7, 9});
  int32_t first = -1, last = -1, after = -1;
  EXPECT_TRUE(index.EqualRange(7, first, last, after));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 3);
  EXPECT_EQ(after, 4);
  EXPECT_FALSE(index.EqualRange(8, first, last, after));
  // On a miss only after is written; first and last keep their old values.
  EXPECT_EQ(after, 4);  // where 8 would go
  struct Case {
    int64_t key;
    int32_t lower;
    int32_t upper;
  } cases[] = {{6, 1, 0}, {8, 4, 3}, {7, 1, 3}, {1, 0, -1}, {10, -1, 4}, {5, 0, 0}, {9, 4, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(index.LowerPos(c.key), c.lower) << c.key;
    EXPECT_EQ(index.UpperPos(c.key), c.upper) << c.key;
  }
  int32_t lo = 0, hi = index.count() - 1;
  int32_t at = index.Search(7, lo, hi);
  // The halving may land on any of the equal keys, here position 2, so the whole run 1..3 is
  // accepted.
  EXPECT_GE(at, 1);
  EXPECT_LE(at, 3);
  lo = 0;
  hi = index.count() - 1;
  EXPECT_EQ(index.Search(6, lo, hi), -1);
  EXPECT_EQ(lo, 1);  // the insertion point
  NumberKeyIndex empty;
  EXPECT_EQ(empty.LowerPos(1), -1);
  EXPECT_EQ(empty.UpperPos(1), -1);
}

TEST(PodIndex, EraseCopyAndInsertRanges) {
  NumberKeyIndex index;
  Fill(index, {1, 2, 3, 4, 5});
  EXPECT_EQ(index.EraseRange(3, 10), 2);
  EXPECT_EQ(Keys(index), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(index.EraseRange(3, 1), 0);
  EXPECT_EQ(index.EraseRange(-1, 1), 0);
  EXPECT_EQ(index.EraseRange(0, 0), 0);
  Record out[4];
  EXPECT_EQ(index.CopyRange(1, 4, out), 2);
  EXPECT_EQ(int64_t{out[0].key}, 2);
  EXPECT_EQ(int64_t{out[1].key}, 3);
  EXPECT_EQ(index.CopyRange(3, 1, out), 0);

  // Into the middle of a full array: what follows keeps its order behind.
  NumberKeyIndex full;
  // The first fill allocates exactly 4 records, so the insertion below has to grow the array
  // before it shifts 50 and 60 back.
  Fill(full, {10, 20, 50, 60});
  Record middle[] = {{30, 7}, {40, 8}};
  EXPECT_EQ(full.InsertAt(2, 2, middle), 2);
  EXPECT_EQ(Keys(full), (std::vector<int64_t>{10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(int{full.at(2).value}, 7);
  EXPECT_EQ(int{full.at(5).value}, 3);
  full.Clear();
  EXPECT_EQ(full.count(), 0);
  EXPECT_EQ(full.capacity(), 0);
}

TEST(PodIndex, BatchesEndInKeyOrder) {
  struct Case {
    std::vector<int64_t> stored;
    std::vector<int64_t> batch;
  } cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11}},  // appended
      {{}, {3, 1, 2}},                          // unsorted into an empty index
      {{5, 6}, {1, 2}},                         // all before the first
      {{1, 5, 9}, {7, 3, 5, 11, 0}},            // interleaved and unsorted
      {{1, 2}, {2, 2}},
  };
  for (const Case& c : cases) {
    NumberKeyIndex index;
    Fill(index, c.stored);
    std::vector<Record> batch;
    for (size_t i = 0; i < c.batch.size(); ++i) batch.push_back({c.batch[i], 100 + static_cast<int>(i)});
    EXPECT_EQ(index.AddBatch(batch.data(), static_cast<int32_t>(batch.size())),
              static_cast<int32_t>(batch.size()));
    // Only keys are compared here, so a plain sort will do; the order among equal keys is checked
    // further down by value.
    std::vector<int64_t> expected = c.stored;
    expected.insert(expected.end(), c.batch.begin(), c.batch.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Keys(index), expected);
  }
  // Among equal keys the stored records come first, then the batch's in order.
  NumberKeyIndex index;
  Fill(index, {1, 2});
  Record twos[] = {{2, 50}, {0, 51}, {2, 52}};
  index.AddBatch(twos, 3);
  std::vector<int> values;
  for (int32_t i = 0; i < index.count(); ++i) values.push_back(static_cast<int>(index.at(i).value));
  // The batch sorts to 0, 2, 2 with values 51, 50, 52. Its 0 lies below the stored 2, so it is
  // merged with the stored values 0 and 1, not appended.
  EXPECT_EQ(values, (std::vector<int>{51, 0, 1, 50, 52}));
}

TEST(PodIndex, KeysAreSigned) {
  NumberKeyIndex index;
  Fill(index, {0, 5});
  // As a signed number this is one above the lowest 64-bit value and sorts before 0; compared
  // unsigned it would land behind 5.
  Record negative[] = {{static_cast<int64_t>(0x8000000000000001ull), 9}};
  index.AddBatch(negative, 1);
  EXPECT_EQ(int{index.at(0).value}, 9);
  EXPECT_EQ(index.LowerPos(-1), 1);
}

TEST(PodIndex, GrowsByDoubling) {
  NumberKeyIndex index;
  int reallocations = 0;
  int32_t capacity = 0;
  for (int i = 0; i < 100000; ++i) {
    Record r{i, i};
    index.AddBatch(&r, 1);
    if (index.capacity() != capacity) {
      ++reallocations;
      capacity = index.capacity();
    }
    ASSERT_LE(index.capacity(), 2 * index.count());
  }
  // Capacities run 1, 2, 4 up to 131072, which makes 18 allocations. Ascending keys keep AddBatch
  // on its appending path; a merge would allocate an array of the exact size each time.
  EXPECT_LE(reallocations, 20);
}

// Searches against a sorted vector after random batches and erasures.
TEST(PodIndex, AgreesWithASortedVector) {
  std::mt19937 random(3);
  NumberKeyIndex index;
  std::vector<int64_t> model;
  for (int round = 0; round < 300; ++round) {
    if (random() % 4) {
      std::vector<Record> batch;
      for (unsigned n = random() % 6; n; --n)
        batch.push_back({static_cast<int64_t>(random() % 40) - 20, 0});
      index.AddBatch(batch.data(), static_cast<int32_t>(batch.size()));
      for (const Record& r : batch) model.push_back(static_cast<int64_t>(r.key));
      std::sort(model.begin(), model.end());
    } else if (!model.empty()) {
      int32_t pos = static_cast<int32_t>(random() % model.size()), n = static_cast<int32_t>(random() % 4);
      int32_t removed = index.EraseRange(pos, n);
      // Erases the returned number, not n, since EraseRange cuts a range running past the end.
      model.erase(model.begin() + pos, model.begin() + pos + removed);
    }
    ASSERT_EQ(Keys(index), model);
    // Stored keys lie in -20..19, so the probes also cover misses on both sides.
    for (int64_t key = -22; key <= 22; ++key) {
      auto low = std::lower_bound(model.begin(), model.end(), key);
      auto high = std::upper_bound(model.begin(), model.end(), key);
      int32_t lower = low == model.end() ? -1 : static_cast<int32_t>(low - model.begin());
      int32_t upper = static_cast<int32_t>(high - model.begin()) - 1;
      ASSERT_EQ(index.LowerPos(key), lower) << key;
      ASSERT_EQ(index.UpperPos(key), upper) << key;
    }
  }
}

TEST(UniqueIndex, FindsAndEnters) {
  feedhub::TextKeyIndex text;
  EXPECT_EQ(text.Find(5), nullptr);
  text.Enter(5) = 3;
  // Enter gives a reference to the stored value, so the assignment overwrites it; for the lists
  // below the same reference lets a second key join the first.
  text.Enter(5) = 4;  // a key entered again takes the new row
  ASSERT_NE(text.Find(5), nullptr);
  EXPECT_EQ(*text.Find(5), 4);
  feedhub::ExpansionIndex expansion;
  expansion.Enter(1).push_back(7);
  expansion.Enter(1).push_back(8);
  EXPECT_EQ(expansion.Find(1)->size(), 2u);
}

}  // namespace
