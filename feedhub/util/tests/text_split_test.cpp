#include "feedhub/util/text_split_internal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using datamodule_util::EndsWith;
using datamodule_util::SplitByChar;

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string_view> views;
  int n = SplitByChar(static_cast<unsigned>(text.size()), text.data(), views, separator);
  EXPECT_EQ(n, static_cast<int>(views.size()));
  return std::vector<std::string>(views.begin(), views.end());
}

using Pieces = std::vector<std::string>;

TEST(SplitByChar, Pieces) {
  struct Case {
    std::string text;
    char separator;
    Pieces pieces;
  } cases[] = {
      {"a,b,", ',', {"a", "b", ""}},
      {"a,b", ',', {"a", "b"}},
      {"", ',', {""}},
      {",", ',', {"", ""}},
      {"a,,b", ',', {"a", "", "b"}},
      {"no separator", ',', {"no separator"}},
      // The search stops at a zero byte; the last view still runs to the length.
      {std::string("a,b\0,c", 6), ',', {"a", std::string("b\0,c", 4)}},
      // "亅" is 0x81 0x7C: its trail byte is no separator.
      {"a|亅|b", '|', {"a", "亅", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.text, c.separator), c.pieces) << c.text;
}

TEST(SplitByChar, AppendsToTheListAndCountsIt) {
  std::string text = "x;y";
  std::vector<std::string_view> views = {"before"};
  EXPECT_EQ(SplitByChar(3, text.data(), views, ';'), 3);
  EXPECT_EQ(views[2], "y");
}

TEST(EndsWith, Table) {
  struct Case {
    unsigned n;
    std::string text;
    const char* tail;
    bool expected;
  } cases[] = {
      {2, ".A.x", ".x", true}, {2, ".A.y", ".x", false}, {4, ".x", ".A.x", false},
      {0, "", "", true},       {2, ".x", ".xyz", true},  // only the first n bytes of the tail count
  };
  for (const Case& c : cases) EXPECT_EQ(EndsWith(c.n, c.text, c.tail), c.expected) << c.text;
}

}  // namespace
