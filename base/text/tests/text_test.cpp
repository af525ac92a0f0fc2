/*
 * Pins down the behavior of the byte-string helpers by table and by hand-computed value:
 * splitting, classification, sorted insertion, key hashing, match scoring and double-byte
 * handling. Many inputs hold GBK characters whose trail byte equals an ASCII character, since a
 * plain byte search would cut them in half. The score and hash tests spell out their sums, so a
 * change in a weight or constant shows up as a failed equality. The tests are independent of each
 * other.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/text/text.h"

namespace {

using qor_base::text;
using Pieces = std::vector<std::string>;

// Each separator adds a piece, even an empty one, so "," gives two; the empty text is the
// exception and gives none.
TEST(Text, Split) {
  const struct {
    char separator;
    std::string text;
    Pieces pieces;
  } cases[] = {
      {',', "a,,b", {"a", "", "b"}},
      {',', "a,", {"a", ""}},
      {',', ",", {"", ""}},
      {',', "", {}},
      {',', "abc", {"abc"}},
      {'|', "600000|深圳|x", {"600000", "深圳", "x"}},
      // The second byte of 乗 is "\": no separator there.
      {'\\', "a\\乗\\b", {"a", "乗", "b"}},
      {'|', "\x81|x|y", {"\x81|x", "y"}},  // 0x81 0x7C is one character
  };
  for (const auto& c : cases) {
    // The piece already in the vector must survive, because the split appends and does not clear.
    Pieces out = {"kept"};
    text::QorStrSplit(c.separator, c.text, out);
    Pieces expected = {"kept"};
    expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
    EXPECT_EQ(out, expected) << c.text;
  }
}

// The result is the last occurrence: "a,b,c" gives 3, not 1. A miss gives the size, so "abc" also
// gives 3, and a caller has to compare with the size to tell them apart.
TEST(Text, FindInString) {
  std::string a = "a,b,c", none = "abc", gbk = "乗x";
  EXPECT_EQ(text::FindInString(a, ','), 3u);
  EXPECT_EQ(text::FindInString(none, ','), 3u);
  EXPECT_EQ(text::FindInString(gbk, '\\'), gbk.size());
}

// The integer forms answer 0 for zero, negative values and values above 255. The string forms
// require every character to pass, so an empty string passes all three tests.
TEST(Text, CharacterTests) {
  EXPECT_NE(text::IsDigit('7'), 0);
  EXPECT_EQ(text::IsDigit('a'), 0);
  EXPECT_EQ(text::IsDigit(0), 0);
  EXPECT_EQ(text::IsDigit(-3), 0);
  EXPECT_EQ(text::IsDigit(0x1234), 0);
  EXPECT_NE(text::IsAlNum('z'), 0);
  EXPECT_NE(text::IsAlpha('Q'), 0);
  EXPECT_EQ(text::IsAlpha('1'), 0);
  EXPECT_NE(text::IsSpace('\t'), 0);
  const struct {
    const char* s;
    bool digit, alnum, alpha;
  } cases[] = {
      {"0123", true, true, false}, {"12a", false, true, false}, {"", true, true, true},
      {"abc", false, true, true},  {"\xB0\xA1", false, false, false}, {"a b", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::IsDigit(c.s), c.digit) << c.s;
    EXPECT_EQ(text::IsAlNum(c.s), c.alnum) << c.s;
    EXPECT_EQ(text::IsAlpha(c.s), c.alpha) << c.s;
  }
  EXPECT_TRUE(text::EmptyStr(static_cast<const char*>(nullptr)));
  EXPECT_TRUE(text::EmptyStr(""));
  EXPECT_FALSE(text::EmptyStr("a"));
  EXPECT_TRUE(text::EmptyStr(static_cast<const char16_t*>(nullptr)));
  EXPECT_TRUE(text::EmptyStr(u""));
  EXPECT_FALSE(text::EmptyStr(u"中"));
}

TEST(Text, InsertSorted) {
  std::vector<std::string> v;
  // The second "c" is dropped because duplicates are off; "ab" sorts after its own prefix "a".
  for (const char* s : {"m", "c", "x", "c", "a", "ab"}) text::InsertSortedStringArray(v, s, false, 0);
  EXPECT_EQ(v, (Pieces{"a", "ab", "c", "m", "x"}));
  text::InsertSortedStringArray(v, "c", true, 0);
  EXPECT_EQ(v, (Pieces{"a", "ab", "c", "c", "m", "x"}));
  // The search starts at `start`, which is at most the end.
  text::InsertSortedStringArray(v, "b", false, 4);
  // Elements before the start index are not compared. At index 4 stands "m", which is not below
  // "b", so "b" goes in there although its sorted place is index 2.
  EXPECT_EQ(v[4], "b");
  text::InsertSortedStringArray(v, "zz", false, 100);
  // A start of 100 is cut down to the size, which makes this an append.
  EXPECT_EQ(v.back(), "zz");
  // Bytes compare unsigned: GBK text sorts after ASCII.
  text::InsertSortedStringArray(v, "中", false, 0);
  EXPECT_EQ(v.back(), "中");
}

TEST(Text, StrKeyToID) {
  EXPECT_EQ(text::StrKeyToID(""), 0x60000000u);
  // One step by hand: h = rotl(0 + 'a', 'a' % 16) ^ ('a' * 0x09C7A5C4 + 0x7CA529DE).
  const uint32_t a = (uint32_t(97) << 1) ^ (97u * 0x09C7A5C4u + 0x7CA529DEu);
  // 97 % 16 is 1, hence the shift by one; no high bit is lost from so small a value. The low 28
  // bits are kept and the top four are set to 6.
  EXPECT_EQ(text::StrKeyToID("a"), (a & 0x0FFFFFFFu) | 0x60000000u);
  std::set<uint32_t> ids;
  for (const char* key : {"a", "b", "ab", "ba", "中文", "SH600000", "SZ000001"}) {
    const uint32_t id = text::StrKeyToID(key);
    EXPECT_EQ(id >> 28, 6u) << key;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 7u);
}

TEST(Text, StrDistanceOrdersMatches) {
  const uint32_t none = 0xFFFFFFFFu;
  // Lower scores are better matches. The next character decides between "600" and "605" (1 against
  // 6, shifted by 16), and a match at the start beats one further in.
  const uint32_t d600 = text::StrDistance("600", "60", 0, false);
  const uint32_t d605 = text::StrDistance("605", "60", 0, false);
  const uint32_t d060 = text::StrDistance("060", "*60", 0, false);
  EXPECT_LT(d600, d605);
  EXPECT_LT(d605, d060);
  EXPECT_EQ(d600, 3u + (1u << 16));             // the length, then '0' counted as 1
  EXPECT_EQ(d060, 3u + (1u << 24) + 0xFF0000u + 3u + 1u);  // ends the text; '0' before it counts 0
  EXPECT_EQ(text::StrDistance("060", "60", 0, false), none);  // not at the start
  EXPECT_EQ(text::StrDistance("060", "60", 0, true), d060);
  EXPECT_EQ(text::StrDistance("abc", "", 0, false), none);
  // The "*" is stripped first, which leaves an empty pattern, and that matches nothing.
  EXPECT_EQ(text::StrDistance("abc", "*", 0, false), none);
  EXPECT_EQ(text::StrDistance("abc", "x", 0, true), none);
  EXPECT_EQ(text::StrDistance("600", "60", 5, false), d600 + 5);
  // A match that ends the text counts the characters before it: "A" is 10.
  EXPECT_EQ(text::StrDistance("A60", "60", 0, true), 3u + (1u << 24) + 0xFF0000u + 3u + 1u + (10u << 16));
  // A "*" that starts the text is part of a match at the start.
  EXPECT_EQ(text::StrDistance("*60", "60", 0, true), 3u + 3u);
  EXPECT_EQ(text::StrDistance("60", "60", 0, false), 2u + 2u);
  EXPECT_LT(text::StrDistance("6001", "600", 0, false), text::StrDistance("60012", "600", 0, false));
}

TEST(Text, DoubleByteHelpers) {
  const char gbk[] = "ab中文";  // a, b, then two characters of two bytes each
  // The character-safe form drops a half character at the cut; the plain form below keeps the
  // requested bytes, zeros included.
  EXPECT_EQ(text::MakeString(gbk, 3, true), "ab");  // byte 3 is the trail byte of 中
  EXPECT_EQ(text::MakeString(gbk, 4, true), "ab中");
  EXPECT_EQ(text::MakeString(gbk, 100, true), gbk);
  EXPECT_EQ(text::MakeString(gbk, 3, false), std::string(gbk, 3));
  EXPECT_EQ(text::MakeString("a\0b", 3, false), std::string("a\0b", 3));
  EXPECT_EQ(text::MakeString("a\0b", 3, true), "a");
  EXPECT_EQ(text::MakeString(nullptr, 3, true), "");
  EXPECT_EQ(text::MakeString(gbk, 0, false), "");

  EXPECT_EQ(text::DBCSStrLen(gbk), 4u);
  EXPECT_EQ(text::DBCSStrLen(""), 0u);
  EXPECT_TRUE(text::HasDBCSChar(gbk));
  EXPECT_FALSE(text::HasDBCSChar("abc"));
  EXPECT_FALSE(text::HasDBCSChar(nullptr));

  EXPECT_EQ(text::StrFromRawText("abc\0def", 7), "abc");
  EXPECT_EQ(text::StrFromRawText("abcdef", 4), "abcd");
  EXPECT_EQ(text::StrFromRawText("abc", 0), "");

  // The limit includes room for a terminating zero: "abcde" with 5 gives 4. For "ab中" with 4 there
  // is room for three bytes, and half of the pair would not do, so the result is 2.
  const struct {
    const char* s;
    int limit, length;
  } limits[] = {
      {"abcde", 5, 4}, {"abc", 5, 3},   {"ab中", 4, 2}, {"ab中", 5, 4}, {"ab中", 0, 0},
      {"中文", 4, 2},  {"中文", 5, 4},  {"a中文", 4, 3}, {"", 1, 0},    {"abc", 1, 0},
  };
  for (const auto& c : limits) EXPECT_EQ(text::FindStrLenLimit(c.s, c.limit), c.length) << c.s << " " << c.limit;

  // The low byte comes first: 0x41 is "A", 0x42 is "B". A zero high byte still counts as a
  // character.
  EXPECT_EQ(text::WordToString(0x4241), "AB");
  EXPECT_EQ(text::WordToString(0x0041), std::string("A\0", 2));
  const char zeros[8] = {0};
  EXPECT_TRUE(text::IsAllZero(zeros, 8));
  // A count of zero is true whatever the buffer holds.
  EXPECT_TRUE(text::IsAllZero(gbk, 0));
  EXPECT_FALSE(text::IsAllZero(gbk, 1));
}

TEST(Text, RandomStr) {
  const std::string alphabet = "_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string s = qor_base::getRandomStr(8);
  // The count excludes the fixed prefix: 3 + 8 = 11. Zero and negative counts leave the prefix
  // alone.
  ASSERT_EQ(s.size(), 11u);
  EXPECT_EQ(s.substr(0, 3), "qor");
  for (char c : s.substr(3)) EXPECT_NE(alphabet.find(c), std::string::npos) << c;
  EXPECT_EQ(qor_base::getRandomStr(0), "qor");
  EXPECT_EQ(qor_base::getRandomStr(-4), "qor");
  EXPECT_EQ(qor_base::getRandomStr(200).size(), 203u);
}

}  // namespace
