// The conversion calls' lengths, buffers and replacement rules.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/code_page.h"

namespace {

TEST(Conversion, LengthsAndBuffersAsTheWindowsCallsHaveThem) {
  const char* gbk = "A\xD6\xD0\xCE\xC4";  // "A中文"
  // 'A', two double-byte characters and the zero make four units.
  EXPECT_EQ(win::MultiByteToWideChar(win::CP_ACP, gbk, -1, nullptr, 0), 4);  // the zero counts
  // Three bytes hold 'A' and one whole pair.
  EXPECT_EQ(win::MultiByteToWideChar(win::CP_GBK, gbk, 3, nullptr, 0), 2);
  char16_t out[8] = {};
  EXPECT_EQ(win::MultiByteToWideChar(win::CP_GBK, gbk, -1, out, 8), 4);
  EXPECT_EQ(std::u16string(out), u"A中文");
  EXPECT_EQ(win::MultiByteToWideChar(win::CP_GBK, gbk, -1, out, 3), 0);  // too small
  // A length of zero is an error, not an empty success.
  EXPECT_EQ(win::MultiByteToWideChar(win::CP_GBK, gbk, 0, out, 8), 0);
  EXPECT_EQ(win::MultiByteToWideChar(1252, gbk, -1, out, 8), 0);  // not a page we have

  char narrow[16] = {};
  // One byte for 'A', three for the Chinese character and one for the zero.
  EXPECT_EQ(win::WideCharToMultiByte(win::CP_UTF8, u"A中", -1, nullptr, 0, nullptr, nullptr), 5);
  EXPECT_EQ(win::WideCharToMultiByte(win::CP_UTF8, u"A中", -1, narrow, 16, nullptr, nullptr), 5);
  EXPECT_STREQ(narrow, u8"A中");
  // The two units need four bytes, one more than offered.
  EXPECT_EQ(win::WideCharToMultiByte(win::CP_UTF8, u"A中", 2, narrow, 3, nullptr, nullptr), 0);
  bool used = true;
  // In UTF-8 merely passing the flag's address makes the call fail, and so does a default
  // character on the next line.
  EXPECT_EQ(win::WideCharToMultiByte(win::CP_UTF8, u"A", 1, narrow, 16, nullptr, &used), 0);
  EXPECT_EQ(win::WideCharToMultiByte(win::CP_UTF8, u"A", 1, narrow, 16, "_", nullptr), 0);
}

TEST(Conversion, DefaultCharacterForWhatCodePage936Lacks) {
  // In the case with "\xA1\xF9*", A1 and F9 form one character, so both are written and the star
  // is dropped.
  struct Case {
    std::u16string in;
    const char* default_char;
    std::string out;
    bool used;
  } cases[] = {
      {u"中文", nullptr, "\xD6\xD0\xCE\xC4", false},
      {u"a\u0E01b", nullptr, "a?b", true},
      {u"a\u0E01b", "_", "a_b", true},
      {u"a\u0E01b", "\xA1\xF9*", "a\xA1\xF9" "b", true},  // a double-byte default, its first character
      {u"\U0001F600", "#", "#", true},                  // one default for the pair
      {std::u16string(u"x") + char16_t(0xD800) + u"y", nullptr, "x?y", true},
      {std::u16string(1, char16_t(0xDC00)), "#", "#", true},
  };
  for (const Case& c : cases) {
    char out[16] = {};
    // Starts as the opposite of the expected value, so a call that never wrote the flag would fail
    // the check.
    bool used = !c.used;
    int n = win::WideCharToMultiByte(win::CP_GBK, c.in.data(), static_cast<int>(c.in.size()), out,
                                     sizeof out, c.default_char, &used);
    // The explicit input length brings no terminating zero, so the string is built from the
    // returned count.
    EXPECT_EQ(std::string(out, n), c.out) << c.out;
    EXPECT_EQ(used, c.used) << c.out;
  }
}

TEST(Conversion, ReplacementsForMalformedInput) {
  // In D6 FF D6 D0 the FF cannot trail, so the first two bytes each become '?' before the pair is
  // decoded.
  struct GbkCase {
    std::string in;
    std::u16string out;
  } gbk[] = {
      {"\xD6", u"?"},                     // a lone lead byte at the end
      {"\xD6" "0", u"?0"},                // before a byte that cannot trail
      {"\xD6\x7F", u"?\x7F"},
      {"\xD6\xFF\xD6\xD0", u"??中"},
      {"\xD6\\", u"謀"},                  // "\" trails a lead byte: one character
      {std::string("\xD6\0", 2), std::u16string(u"?") + char16_t(0)},
  };
  for (const GbkCase& c : gbk)
    EXPECT_EQ(qor_platform::GbkToUtf16(c.in), c.out) << qor_platform::GbkToUtf8(c.in);

  const std::u16string fffd(1, char16_t(0xFFFD));
  // The number of replacements shows how much each error consumes. E4 B8 is a valid start and goes
  // as one, while in ED A0 80 the second byte is out of bounds after ED, so all three bytes fail
  // one by one.
  struct Utf8Case {
    std::string in;
    std::u16string out;
  } utf8[] = {
      {"\xC0\x80", fffd + fffd},  // overlong
      {"\xE4\xB8", fffd},         // cut short: one replacement
      {"\xE4\xB8" "A", fffd + u"A"},
      {"\xED\xA0\x80", fffd + fffd + fffd},  // an encoded surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xFF" "a", fffd + u"a"},
  };
  for (const Utf8Case& c : utf8)
    EXPECT_EQ(qor_platform::Utf8ToUtf16(c.in), c.out) << qor_platform::Utf16ToUtf8(c.out);

  // A high surrogate at the end and a low one without a high before it both become EF BF BD, the
  // UTF-8 form of U+FFFD.
  EXPECT_EQ(qor_platform::Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD83D)), "a\xEF\xBF\xBD");
  EXPECT_EQ(qor_platform::Utf16ToUtf8(std::u16string(1, char16_t(0xDE00)) + u"b"),
            "\xEF\xBF\xBD"
            "b");
  // The character outside the BMP passes through UTF-16 as a pair, yet yields a single '?'.
  EXPECT_EQ(qor_platform::Utf8ToGbk(u8"中\U0001F600"), "\xD6\xD0?");
}

}  // namespace
