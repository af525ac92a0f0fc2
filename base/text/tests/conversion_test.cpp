#include <gtest/gtest.h>

#include <string>

#include "base/text/text.h"

namespace {

using qor_base::text;

// "中文" in each form; narrow literals are compiled to GBK.
const char kGbk[] = "中文";
const char kUtf8[] = u8"中文";
const char16_t kUtf16[] = u"中文";

TEST(TextConversion, EachDirection) {
  const struct {
    const char* gbk;
    const char* utf8;
    const char16_t* utf16;
  } cases[] = {
      {kGbk, kUtf8, kUtf16},
      {"abc 123", u8"abc 123", u"abc 123"},
      {"", u8"", u""},
      {"\x80", u8"€", u"€"},  // 0x80 is the euro sign in code page 936
      {"价格：12.50元", u8"价格：12.50元", u"价格：12.50元"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::Gb2312toUtf16(c.gbk), c.utf16) << c.gbk;
    EXPECT_EQ(text::AnsiToUtf(c.gbk), c.utf16) << c.gbk;
    EXPECT_EQ(text::Utf16toGb2312(c.utf16), c.gbk) << c.gbk;
    EXPECT_EQ(text::UtfToAnsi(c.utf16), c.gbk) << c.gbk;
    EXPECT_EQ(text::Utf8toUtf16(c.utf8), c.utf16) << c.gbk;
    EXPECT_EQ(text::Utf16toUtf8(c.utf16), c.utf8) << c.gbk;
    EXPECT_EQ(text::Gb2312toUtf8(c.gbk), c.utf8) << c.gbk;
    EXPECT_EQ(text::Utf8toGb2312(c.utf8), c.gbk) << c.gbk;
    EXPECT_EQ(text::Gb2312toUtf16(std::string(c.gbk)), c.utf16) << c.gbk;
    EXPECT_EQ(text::Utf16toUtf8(std::u16string(c.utf16)), c.utf8) << c.gbk;
  }
}

TEST(TextConversion, NullsZerosAndReplacements) {
  EXPECT_EQ(text::AnsiToUtf(static_cast<const char*>(nullptr)), u"");
  EXPECT_EQ(text::Utf16toUtf8(static_cast<const char16_t*>(nullptr)), "");
  EXPECT_EQ(text::Gb2312toUtf8(static_cast<const char*>(nullptr)), "");
  EXPECT_EQ(text::Utf8toGb2312(static_cast<const char*>(nullptr)), "");
  // The string forms stop at the first zero as well.
  EXPECT_EQ(text::Gb2312toUtf16(std::string("ab\0cd", 5)), u"ab");
  EXPECT_EQ(text::Utf16toGb2312(std::u16string(u"ab\0cd", 5)), "ab");
  // What code page 936 cannot hold becomes "?"; broken UTF-8 becomes U+FFFD.
  const char16_t* emoji = u"a\U0001F600b";
  EXPECT_EQ(text::Utf16toGb2312(emoji), "a?b");
  const char* kana_and_hangul = u8"中ｶ한";  // outside a macro, whose text must be GBK
  EXPECT_EQ(text::Utf8toGb2312(kana_and_hangul), "中??");
  EXPECT_EQ(text::Utf8toUtf16("a\xC3"), u"a\uFFFD");
  EXPECT_EQ(text::Utf16toUtf8(u"x\xD800y"), u8"x\uFFFDy");
}

}  // namespace
