// Columns found by a tail of their full names, against the plain scan of
// every column in order that the lookup replaces.
#include "feedhub/resptable/column_lookup_internal.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Stops at the first match, so of several matching columns the lowest position wins. The size
// check stands before the compare because sizes are unsigned: for a tail longer than the name the
// difference would wrap around.
int Scan(const std::vector<std::string>& names, const std::string& wanted, bool whole) {
  for (size_t c = 0; c < names.size(); ++c) {
    const std::string& full = names[c];
    const bool ends = full.size() >= wanted.size() &&
                      full.compare(full.size() - wanted.size(), wanted.size(), wanted) == 0;
    if (whole ? full == wanted : ends) return static_cast<int>(c);
  }
  return -1;
}

// The tail ".code" ends columns 0, 1 and 2, so the tail search gives 0, while the whole-name
// search passes over column 0 and gives 1. A tail need not begin at a dot: "e" finds column 0 as
// well.
TEST(ColumnLookup, FindsTheFirstColumnWhoseFullNameEndsInTheTail) {
  const std::vector<std::string> names = {".t.code", ".code", ".t.x.code", ".name",
                                          ".t.name", ".a.b",  ".b"};
  feedhub::ColumnLookup lookup;
  lookup.Build(names);
  struct Case {
    const char* wanted;
    bool whole;
    int column;
  } cases[] = {
      {".code", false, 0}, {".code", true, 1},   {".x.code", false, 2}, {".t.name", false, 4},
      {".name", false, 3}, {".b", false, 5},     {".a.b", true, 5},     {".c", false, -1},
      {".t", false, -1},   {".t.code", true, 0}, {"e", false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(lookup.First(c.wanted, c.whole), c.column) << c.wanted;
  feedhub::ColumnLookup empty;
  empty.Build({});
  EXPECT_EQ(empty.First(".a", false), -1);
}

// Names of few letters and dots, so that tails are shared by many columns.
TEST(ColumnLookup, AgreesWithAScanOfEveryColumn) {
  std::mt19937 random(7);
  const char letters[] = "ab.";
  // The first draw adds 0 to most - 1 characters to the leading dot, and the remainder by 3 keeps
  // the terminating null of letters out. Names thus have at most 6 characters and tails at most 5.
  auto text = [&](size_t most) {
    std::string s = ".";
    for (size_t n = random() % most; n > 0; --n) s += letters[random() % 3];
    return s;
  };
  for (int round = 0; round < 50; ++round) {
    std::vector<std::string> names(random() % 40);
    for (std::string& name : names) name = text(6);
    feedhub::ColumnLookup lookup;
    lookup.Build(names);
    for (int k = 0; k < 40; ++k) {
      const std::string wanted = text(5);
      for (bool whole : {false, true})
        ASSERT_EQ(lookup.First(wanted, whole), Scan(names, wanted, whole)) << wanted << " " << whole;
    }
  }
}

}  // namespace
