/*
 * Checks binary search, find-last and find-character helpers, and a case-insensitive string order,
 * with plain value assertions. The search is tested twice: first against a hand-written table over
 * records, then against the standard bounds over plain integers of growing count. The find helpers
 * are given the same data as standard containers and as framework arrays, so both overload
 * families must agree. The tests share no state and can run in any order.
 */
#include "base/text/algorithm_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/log/app_data_internal.h"

using qor_base::AlgorithmHelper;

namespace {

// The search is given a base pointer, a count and a stride but no key offset, so the key has to
// stay the first member.
struct Record {
  int32_t key;
  char payload[12];
};

}  // namespace

// An exact miss gives -1. The other two modes give an insertion index, with one asymmetry at the
// top: 40, equal to the last key, gives 4 for SEARCH_ABOVE, while 50, beyond it, gives -1 for
// both.
TEST(BSearchTest, SearchTypes) {
  const Record records[] = {{10, "a"}, {20, "b"}, {30, "c"}, {40, "d"}};
  struct Case {
    int32_t key;
    int exact, not_below, above;
  } cases[] = {
      {25, -1, 2, 2}, {20, 1, 1, 2}, {50, -1, -1, -1}, {40, 3, 3, 4}, {10, 0, 0, 1},
      {5, -1, 0, 0},  {15, -1, 1, 1}, {35, -1, 3, 3},  {30, 2, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(c.exact, AlgorithmHelper::BSearch(records, 4, sizeof(Record), c.key, qor_base::SEARCH_EXACT));
    EXPECT_EQ(c.not_below, AlgorithmHelper::BSearch(records, 4, sizeof(Record), c.key, qor_base::SEARCH_NOT_BELOW));
    EXPECT_EQ(c.above, AlgorithmHelper::BSearch(records, 4, sizeof(Record), c.key, qor_base::SEARCH_ABOVE));
  }
  EXPECT_EQ(-1, AlgorithmHelper::BSearch(records, 0, sizeof(Record), 10, qor_base::SEARCH_NOT_BELOW));
}

TEST(BSearchTest, AgreesWithTheStandardBoundsOnEveryCount) {
  for (int count = 1; count <= 9; ++count) {
    std::vector<int32_t> keys;
    for (int i = 0; i < count; ++i) keys.push_back(i * 10 - 20);
    // Keys stop at the last element because beyond it BSearch answers -1 where the standard bounds
    // answer count.
    for (int32_t key = -25; key <= keys.back(); ++key) {
      int lower = static_cast<int>(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
      int upper = static_cast<int>(std::upper_bound(keys.begin(), keys.end(), key) - keys.begin());
      // The lower bound is an exact hit only if it is inside the array and holds the key; the
      // range test has to come first.
      int exact = lower < count && keys[lower] == key ? lower : -1;
      ASSERT_EQ(exact, AlgorithmHelper::BSearch(keys.data(), count, 4, key, qor_base::SEARCH_EXACT)) << count << " " << key;
      ASSERT_EQ(lower, AlgorithmHelper::BSearch(keys.data(), count, 4, key, qor_base::SEARCH_NOT_BELOW)) << count << " " << key;
      ASSERT_EQ(upper, AlgorithmHelper::BSearch(keys.data(), count, 4, key, qor_base::SEARCH_ABOVE)) << count << " " << key;
    }
  }
}

TEST(AlgorithmHelperTest, FindLastAndFindCharOrEnd) {
  // The last match wins: 7 stands at 0 and 2, and the answer is 2.
  EXPECT_EQ(2, AlgorithmHelper::FindDWord({7, 8, 7, 9}, 7));
  EXPECT_EQ(-1, AlgorithmHelper::FindDWord(std::vector<uint32_t>{}, 7));
  EXPECT_EQ(1, AlgorithmHelper::FindWord({1, 65535, 2}, 65535));
  EXPECT_EQ(-1, AlgorithmHelper::FindWord({1, 2}, 3));
  EXPECT_EQ(2, AlgorithmHelper::FindStringInArray({"a", "B", "a"}, "a"));
  EXPECT_EQ(-1, AlgorithmHelper::FindStringInArray({"a", "B"}, "b"));
  // The same over the framework's arrays.
  mfc::CDWordArray dwords;
  for (win::DWORD v : {7u, 8u, 7u, 9u}) dwords.Add(v);
  EXPECT_EQ(2, AlgorithmHelper::FindDWord(dwords, 7));
  EXPECT_EQ(-1, AlgorithmHelper::FindDWord(mfc::CDWordArray(), 7));
  mfc::CWordArray words;
  for (win::WORD v : {1, 65535, 2}) words.Add(v);
  EXPECT_EQ(1, AlgorithmHelper::FindWord(words, 65535));
  EXPECT_EQ(-1, AlgorithmHelper::FindWord(words, 3));
  mfc::CStringArray strings;
  for (const char* v : {"a", "B", "a"}) strings.Add(v);
  EXPECT_EQ(2, AlgorithmHelper::FindStringInArray(strings, "a"));
  EXPECT_EQ(-1, AlgorithmHelper::FindStringInArray(strings, "b"));

  // A miss gives the text length, not -1, and so does an offset past the end: offset 9 in "abc"
  // gives 3.
  struct Case {
    std::string text;
    char c;
    int offset;
    int at;
  } cases[] = {
      {"abc", 'z', 0, 3}, {"abc", 'b', 0, 1}, {"abcb", 'b', 2, 3}, {"abc", 'a', 1, 3},
      {"", 'a', 0, 0},    {"abc", 'c', 9, 3}, {"表\\", '\\', 0, 2},  // the trail byte of 表 is 0x5C
      {"表|", '|', 0, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(c.at, AlgorithmHelper::FindCharOrEnd(c.text, c.c, c.offset)) << c.text;
}

TEST(CaseInsensitiveOrderTest, OrdersWithoutCase) {
  qor_base::CStringCaseInse less;
  EXPECT_TRUE(less("abc", "ABD"));
  EXPECT_FALSE(less("ABD", "abc"));
  EXPECT_FALSE(less("abc", "ABC"));
  EXPECT_FALSE(less("ABC", "abc"));
  // Neither order of "Path" and "path" is less, so the set treats them as one key.
  std::set<std::string, qor_base::CStringCaseInse> names = {"Path", "path", "FILETYPE"};
  EXPECT_EQ(2u, names.size());
}
