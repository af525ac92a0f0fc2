/*
 * Runs a table of patterns and names through MatchWildcard and compares each answer with the
 * expected one. The rows cover stars that must back up, the optional ".*" ending, letter case and
 * double-byte names.
 */
#include "platform/file/wildcard.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* pattern;
  const char* name;
  bool match;
};

// In "*a*b*" against "xxbxxaxx" the only "a" comes after the only "b", so the second star finds no
// "b" and the match fails. "*A" fails on B0 41 because 41 is there the second half of one
// character.
TEST(Wildcard, MatchesAsDirectorySearchesDo) {
  const Case cases[] = {
      {"*.*", "a.po", true},        {"*.*", "noext", true},       {"*", "x.y.z", true},
      {"*.po", "a.po", true},       {"*.po", "A.PO", true},       {"*.po", "a.pot", false},
      {"*.po", "apo", false},       {"a?c", "abc", true},         {"a?c", "ac", false},
      {"*a*b*", "xxaxxbxx", true},  {"*a*b*", "xxbxxaxx", false}, {"log.*", "log", true},
      {"log.*", "log.txt", true},   {"log.*", "logs", false},     {"", "", true},
      {"", "a", false},             {"**", "", true},             {"abc", "ABC", true},
      // GBK names: "?" is one character, trail bytes are neither letters nor folded.
      {"?.txt", "\xD6\xD0.txt", true},      {"??.txt", "\xD6\xD0.txt", false},
      {"*A", "\xB0\x41", false},          {"\xB0\x41*", "\xB0\x61.txt", false},
      {"\xB0\x41.TXT", "\xB0\x41.txt", true}, {"*\\*", "\xD5\x5C", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qor_platform::MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

}  // namespace
