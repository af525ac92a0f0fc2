/*
 * Checks the small text functions on their own: trimming, lower-casing, affix tests, line reading,
 * quoting and escapes. The parser and the folder walk rest on these edge results.
 */
#include <gtest/gtest.h>

#include "tools/catalogc/catalogc.h"

namespace {

using namespace catalogc;

TEST(CatalogcText, TrimLowerAndAffixes) {
  EXPECT_EQ(Trim(" \t\r\n msgid \"a\" \n\r\t "), "msgid \"a\"");
  EXPECT_EQ(Trim(" \t "), "");
  // Only A to Z change; the two bytes of the GBK character pass through as they are.
  EXPECT_EQ(ToLowerCopy("MsgID \xB0\xA1Z"), "msgid \xB0\xA1z");
  EXPECT_TRUE(StartsWith("msg", "msgid"));
  // An empty prefix or suffix matches nothing here, unlike the usual convention.
  EXPECT_FALSE(StartsWith("", "msgid"));
  EXPECT_FALSE(StartsWith("msgid", "msg"));
  EXPECT_TRUE(EndsWith(".po", "a.po"));
  EXPECT_FALSE(EndsWith("", "a.po"));
  EXPECT_FALSE(EndsWith("a.po", ".po"));
}

TEST(CatalogcText, ReadLineEndsAtOneCharacter) {
  std::string buf = "a\r\nb\n\nc";
  size_t pos = 0;
  std::string_view line;
  std::vector<std::string> lines;
  while (ReadLine(buf, &pos, &line)) lines.emplace_back(line);
  // "\r\n" counts as two line ends and gives an extra empty line, which the parser skips.
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b", "", "c"}));
}

TEST(CatalogcText, QuotingAndEscapes) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case unescape[] = {
      {R"(a\nb)", "a\nb"},   {R"(\"q\")", "\"q\""}, {R"(x\\y)", "x\\y"}, {R"(\r\t)", "\r\t"},
      {R"(\a\z)", "az"},     {"end\\", "end"},      {"", ""},           {R"(\\\\)", "\\\\"},
  };
  for (const Case& c : unescape) EXPECT_EQ(Unescape(c.in), c.out) << c.in;
  EXPECT_TRUE(IsQuoted("\"\""));
  // A single quote mark is both first and last character, so the length has to be checked too.
  EXPECT_FALSE(IsQuoted("\""));
  EXPECT_FALSE(IsQuoted("\"a"));
  EXPECT_FALSE(IsQuoted("a\""));
}

}  // namespace
