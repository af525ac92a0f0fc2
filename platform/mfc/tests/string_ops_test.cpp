// CString's searches, trims, casing and edits go character by character: a
// trail byte is never taken for "\", "|" or a letter.
#include <gtest/gtest.h>

#include "platform/mfc/string.h"

namespace {

using mfc::CString;

// Double-byte characters whose trail bytes are "\" (0x5C), "|" (0x7C) and
// "a" (0x61).
const char kBackslashTrail[] = "\x81\x5C";  // one character
const char kBarTrail[] = "\x81\x7C";
// Changing case byte by byte would turn this trail byte into "A" and so make a different
// character.
const char kLetterTrail[] = "\x81\x61";

// Positions are byte offsets, so a double-byte character counts as two.
TEST(CStringOpsTest, SearchesNeverMatchATrailByte) {
  struct Case {
    CString text;
    char c;
    // In the third case "x" is at 0, a bar at 1, the double-byte character at 2 and 3, and the
    // last bar at 4. The reverse search must answer 4, and a search that took the trail byte at 3
    // for a bar would be wrong.
    int find, reverse;
  };
  // clang-format off
  const Case cases[] = {
      {CString(kBackslashTrail) + "a\\b", '\\', 3, 3},
      {CString(kBackslashTrail) + kBackslashTrail, '\\', -1, -1},
      {CString("x|") + kBarTrail + "|", '|', 1, 4},
      {CString(kBarTrail), '|', -1, -1},
      {CString("C:\\行情\\数据"), '\\', 2, 7},
  };
  // clang-format on
  for (const Case& k : cases) {
    EXPECT_EQ(k.text.Find(k.c), k.find) << k.text.str();
    EXPECT_EQ(k.text.ReverseFind(k.c), k.reverse) << k.text.str();
  }
  // The character fills bytes 0 and 1, the real backslash is at 2 and the "x" at 3.
  CString path = CString(kBackslashTrail) + "\\x";
  EXPECT_EQ(path.FindOneOf("|\\"), 2);
  EXPECT_EQ(path.Find("\\x"), 2);
  EXPECT_EQ(CString(kBackslashTrail).Find("\\"), -1);
  EXPECT_EQ(path.Find("zz"), -1);
  // A start beyond the end finds nothing and gives -1.
  EXPECT_EQ(path.Find("x", 99), -1);
}

TEST(CStringOpsTest, CasingLeavesChineseTextUnchanged) {
  CString mixed = CString("Ab浦发") + kLetterTrail + "z";
  CString upper = mixed;
  upper.MakeUpper();
  // Only "b" and "z" change; the trail byte 0x61 between them is left alone.
  EXPECT_EQ(upper, CString("AB浦发") + kLetterTrail + "Z");
  CString lower = mixed;
  lower.MakeLower();
  EXPECT_EQ(lower, CString("ab浦发") + kLetterTrail + "z");
  CString chinese("上证指数");
  chinese.MakeUpper();
  EXPECT_EQ(chinese, "上证指数");
}

TEST(CStringOpsTest, TrimsWholeCharacters) {
  struct Case {
    CString text;
    const char* chars;  // null: blanks
    CString both, left, right;
  };
  // clang-format off
  const Case cases[] = {
      {" \t浦发 \r\n", nullptr, "浦发", "浦发 \r\n", " \t浦发"},
      {"\\\\a\\", "\\", "a", "a\\", "\\\\a"},
      // A trail byte "\" at the end is part of its character and stays.
      {CString("\\") + kBackslashTrail, "\\", kBackslashTrail, kBackslashTrail, CString("\\") + kBackslashTrail},
      {CString("|") + kBarTrail + "|", "|", kBarTrail, CString(kBarTrail) + "|", CString("|") + kBarTrail},
      // Trimming a double-byte character takes both of its bytes.
      {"发a发发", "发", "a", "a发发", "发a"},
      {"   ", nullptr, "", "", ""},
  };
  // clang-format on
  for (const Case& k : cases) {
    // Trims edit the string in place, so each direction starts from its own copy.
    CString both = k.text, left = k.text, right = k.text;
    // A null set picks the forms without an argument, which take spaces, tabs, CR and LF, as the
    // first case shows.
    if (k.chars) {
      both.Trim(k.chars);
      left.TrimLeft(k.chars);
      right.TrimRight(k.chars);
    } else {
      both.Trim();
      left.TrimLeft();
      right.TrimRight();
    }
    EXPECT_EQ(both, k.both) << k.text.str();
    EXPECT_EQ(left, k.left) << k.text.str();
    EXPECT_EQ(right, k.right) << k.text.str();
  }
  CString c("xxaxx");
  // The single-character form takes every repeat at both ends, and its result can be compared
  // directly.
  EXPECT_EQ(c.Trim('x'), "a");
}

TEST(CStringOpsTest, ReplaceRemoveAndCut) {
  CString s = CString("a|b") + kBarTrail + "|";
  // Returns how many were replaced: two real bars, while the one in the trail byte is not counted.
  EXPECT_EQ(s.Replace('|', ','), 2);
  EXPECT_EQ(s, CString("a,b") + kBarTrail + ",");
  // One double-byte character and then two real backslashes, so the string form must also count 2.
  CString t = CString(kBackslashTrail) + "\\\\";
  EXPECT_EQ(t.Replace("\\", "/"), 2);
  EXPECT_EQ(t, CString(kBackslashTrail) + "//");
  CString r = CString(kBarTrail) + "||";
  EXPECT_EQ(r.Remove('|'), 2);
  EXPECT_EQ(r, kBarTrail);
  CString words("one two one");
  EXPECT_EQ(words.Replace("one", "1"), 2);
  EXPECT_EQ(words, "1 two 1");
  // Empty search text matches nowhere, and the string is left as it is.
  EXPECT_EQ(words.Replace("", "x"), 0);

  CString text("600000.SH");
  EXPECT_EQ(text.Left(6), "600000");
  EXPECT_EQ(text.Right(2), "SH");
  EXPECT_EQ(text.Mid(7), "SH");
  EXPECT_EQ(text.Mid(2, 3), "000");
  // A negative count is taken as 0, and one past the end as the whole text.
  EXPECT_EQ(text.Left(-1), "");
  EXPECT_EQ(text.Left(99), text);
  EXPECT_EQ(text.Mid(99), "");
  // A negative start is taken as 0, with the count kept: the first two characters.
  EXPECT_EQ(text.Mid(-3, 2), "60");
  // Insert and Delete return the new length: 9 + 1 = 10 here, then 10 - 2 = 8.
  EXPECT_EQ(text.Insert(6, '!'), 10);
  EXPECT_EQ(text, "600000!.SH");
  EXPECT_EQ(text.Delete(6, 2), 8);
  EXPECT_EQ(text, "600000SH");
  // An index past the end appends.
  EXPECT_EQ(text.Insert(99, ".x"), 10);
  EXPECT_EQ(text, "600000SH.x");
  // Only two characters follow index 8, so the count of 99 is cut to them.
  EXPECT_EQ(text.Delete(8, 99), 8);
  text.SetAt(0, '9');
  EXPECT_EQ(text[0], '9');

  CString f;
  f.Format("%s%d:%.2f", "涨", 3, 1.5);
  EXPECT_EQ(f, "涨3:1.50");
  // Adds to the text already there, where Format replaces it.
  f.AppendFormat("(%04x)", 255);
  EXPECT_EQ(f, "涨3:1.50(00ff)");
}

}  // namespace
