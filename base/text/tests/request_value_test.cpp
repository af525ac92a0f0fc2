// The request-value check over the characters the request grammar gives a
// meaning, GBK names whose trail bytes look like them, and broken GBK.
#include "base/text/request_value.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RequestValue, RefusesWhatCouldChangeARequestAndPassesCodesAndGbkNames) {
  struct Case {
    std::string value;
    bool safe;
  };
  // clang-format off
  const Case cases[] = {
      {"SH600000", true},
      {"600000.SH,000001.SZ", true},  // code lists
      {"", true},
      {"自选股1", true},
      {"禱告", true},                  // trail byte 0x5C, "\"
      {"箋注", true},                  // trail byte 0x7B, "{"
      {"MA皚", true},                  // trail byte 0x7D, "}"
      {"\x80", true},                  // the euro sign of code page 936
      {"A&B", false}, {"A;B", false}, {"A=B", false}, {"A?B", false},
      {"A<B", false}, {"A>B", false}, {"A{3}", false}, {"A}", false},
      {"F('x')", false}, {"x'", false}, {"(", false}, {")", false}, {"a\\b", false},
      {std::string("A\0B", 3), false}, {"A\nB", false}, {"\x1F", false}, {"A\x7F", false},
      {"\xD7", false},                 // a lone lead byte at the end
      {"\xD7" "A", true},              // a letter as a trail byte is part of the character
      {"\xD7\x30", false},             // a lead byte before a byte that is no trail byte
      {"\xFF", false},
      {"箋\x7B", false},               // "{" after a whole character is itself
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(qor_base::IsSafeRequestValue(c.value), c.safe) << c.value;
}

}  // namespace
