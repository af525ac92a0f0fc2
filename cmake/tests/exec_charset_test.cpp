/*
 * Checks at run time that narrow literals are compiled to GBK bytes while u8 and u literals keep
 * their Unicode encodings.
 */
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BuildCharset, NarrowLiteralsAreGbkAndU8LiteralsUtf8) {
  EXPECT_EQ(std::string("中文"), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(std::string("错误"), "\xB4\xED\xCE\xF3");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(u8"中")), "\xE4\xB8\xAD");
  EXPECT_EQ(std::u16string(u"中"), std::u16string(1, char16_t(0x4E2D)));
}

}  // namespace
