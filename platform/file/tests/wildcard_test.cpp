#include "platform/file/wildcard.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* pattern;
  const char* name;
  bool match;
};

TEST(Wildcard, MatchesAsDirectorySearchesDo) {
  const Case cases[] = {
      {"*.*", "a.po", true},        {"*.*", "noext", true},       {"*", "x.y.z", true},
      {"*.po", "a.po", true},       {"*.po", "A.PO", true},       {"*.po", "a.pot", false},
      {"*.po", "apo", false},       {"a?c", "abc", true},         {"a?c", "ac", false},
      {"*a*b*", "xxaxxbxx", true},  {"*a*b*", "xxbxxaxx", false}, {"log.*", "log", true},
      {"log.*", "log.txt", true},   {"log.*", "logs", false},     {"", "", true},
      {"", "a", false},             {"**", "", true},             {"abc", "ABC", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(win::MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

}  // namespace
