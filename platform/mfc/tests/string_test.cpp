// CString: GBK bytes with MFC's manners.
#include "platform/mfc/string.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(CStringTest, HoldsBytesAndComparesThem) {
  mfc::CString empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_STREQ(empty, "");
  mfc::CString null_text(static_cast<const char*>(nullptr));
  EXPECT_EQ(null_text.GetLength(), 0);

  mfc::CString name("浦发银行");  // GBK: two bytes a character
  EXPECT_EQ(name.GetLength(), 8);
  EXPECT_EQ(static_cast<unsigned char>(name.GetAt(0)), 0xC6u);
  mfc::CString with_zero("a\0b", 3);
  EXPECT_EQ(with_zero.GetLength(), 3);

  mfc::CString joined = name + " " + mfc::CString("600000");
  joined += '!';
  EXPECT_EQ(joined, "浦发银行 600000!");
  EXPECT_TRUE("浦发银行 600000!" == joined);
  EXPECT_NE(joined, name);
  EXPECT_LT(mfc::CString("a"), mfc::CString("\xB0\xA1"));  // bytes compare unsigned
  EXPECT_EQ(mfc::CString("ABC").CompareNoCase("abc"), 0);
  // A trail byte that is an ASCII letter is not folded.
  EXPECT_NE(mfc::CString("\x81\x41").CompareNoCase("\x81\x61"), 0);
  std::map<mfc::CString, int> ordered{{"b", 2}, {"a", 1}};
  EXPECT_EQ(ordered.begin()->second, 1);
  name.Empty();
  EXPECT_TRUE(name.IsEmpty());
}

}  // namespace
