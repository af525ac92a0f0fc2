// Searching, casing and comparing GBK text without splitting its characters.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/dbcs.h"

namespace {

// The trail byte 0x5C is the same value as '\\', so a search that went byte by byte would report a
// path separator inside this character.
const std::string kBackslashTrail = "\xD5\x5C";  // 誠
const std::string kLetterTrail = "\xB0\x41";     // 癆 (trail byte 'A')

TEST(Dbcs, LeadAndTrailBytes) {
  EXPECT_FALSE(win::IsDBCSLeadByte(0x80));
  EXPECT_TRUE(win::IsDBCSLeadByte(0x81));
  EXPECT_TRUE(win::IsDBCSLeadByte(0xFE));
  EXPECT_FALSE(win::IsDBCSLeadByte(0xFF));
  EXPECT_TRUE(qor_platform::IsGbkTrailByte('@'));
  EXPECT_TRUE(qor_platform::IsGbkTrailByte('\\'));
  EXPECT_FALSE(qor_platform::IsGbkTrailByte(0x7F));
  EXPECT_FALSE(qor_platform::IsGbkTrailByte('9'));
  // A lead byte with nothing after it counts as a character of one byte, so stepping by
  // GbkCharSize stays inside the text.
  EXPECT_EQ(qor_platform::GbkCharSize("\xD6", 0), 1u);
  EXPECT_EQ(qor_platform::GbkCharSize("\xD6\xD0", 0), 2u);
  // The four characters are 'a', the pair D6 D0, a lone D6 and '0', since 0x30 is no trail byte.
  // The literal is split because "\xD60" would be read as one longer hex escape.
  EXPECT_EQ(qor_platform::GbkLength("a\xD6\xD0\xD6"
                                    "0"),
            4u);
}

TEST(Dbcs, SearchesSkipTrailBytes) {
  const std::string path = "c:\\" + kBackslashTrail + "\\" + kLetterTrail + "|x";
  // bytes: c : \ 誠(3,4) \(5) 癆(6,7) |(8) x(9)
  EXPECT_EQ(qor_platform::GbkFind(path, '\\'), 2u);
  // Starting at 3, the lead byte of the first double-byte character, the search must step over the
  // 0x5C at 4 and stop at the real separator at 5.
  EXPECT_EQ(qor_platform::GbkFind(path, '\\', 3), 5u);
  EXPECT_EQ(qor_platform::GbkFindLast(path, '\\'), 5u);
  EXPECT_EQ(qor_platform::GbkFind(path, 'A'), std::string::npos);
  EXPECT_EQ(qor_platform::GbkFindFirstOf(path, "/\\", 3), 5u);
  EXPECT_EQ(qor_platform::GbkFindLastOf(path, "\\|"), 8u);
  EXPECT_EQ(qor_platform::GbkFind(path, "\\" + kLetterTrail), 5u);
  // Bytes 5 and 6 do equal this needle, so only the check on where the match ends rejects it.
  EXPECT_EQ(qor_platform::GbkFind(path, std::string("\\\xB0")),
            std::string::npos);  // would end inside 癆
  EXPECT_EQ(qor_platform::GbkFind(path, std::string("\x5C\\")),
            std::string::npos);  // starts on a trail byte
  // 0x41 and '|' stand next to each other at 7 and 8, but 7 is a trail byte, so no match may start
  // there.
  EXPECT_EQ(qor_platform::GbkFind(path, std::string("\x41|")), std::string::npos);
  EXPECT_EQ(qor_platform::GbkFind(path, ""), 0u);
  // Stepping back from 5 lands on 3, not 4, because bytes 3 and 4 form one character. At 0 the
  // position stays 0.
  EXPECT_EQ(qor_platform::GbkPrevious(path, 5), 3u);
  EXPECT_EQ(qor_platform::GbkPrevious(path, 3), 2u);
  EXPECT_EQ(qor_platform::GbkPrevious(path, 0), 0u);
}

TEST(Dbcs, CasingAndComparingLeaveTrailBytesAlone) {
  EXPECT_EQ(qor_platform::GbkToLower("ABC" + kLetterTrail + "Z"), "abc" + kLetterTrail + "z");
  EXPECT_EQ(qor_platform::GbkToUpper("abc\xB0\x61z"), "ABC\xB0\x61Z");
  // sign is the expected sign of GbkCompareNoCase(a, b). Where one text is a prefix of the other
  // once case is folded, the longer one is greater, as with "sh6" against "SH".
  struct Case {
    std::string a, b;
    int sign;
  } cases[] = {
      {"Readme.TXT", "README.txt", 0},
      {kLetterTrail, "\xB0\x61", -1},  // 癆 and 癮 are different characters
      {"a" + kLetterTrail, "A" + kLetterTrail, 0},
      {"abc", "abd", -1},
      {"ab", "abc", -1},
      {"\xD6\xD0", "z", 1},  // bytes compare unsigned
      {"", "", 0},
      {"SH" + kLetterTrail + "x", "sh\xB0\x61X", -1},  // letters fold up to the trail byte
      {"SH" + kLetterTrail + "X", "sh" + kLetterTrail + "x", 0},
      {"sh6", "SH", 1},
  };
  for (const Case& c : cases) {
    int r = qor_platform::GbkCompareNoCase(c.a, c.b);
    // Reduces the result to -1, 0 or 1, so that the test depends on the order alone and not on the
    // size of the difference.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    EXPECT_EQ(qor_platform::GbkEqualNoCase(c.a, c.b), c.sign == 0);
  }
}

}  // namespace
