// Every two-byte code of code page 936 against Python's own codecs.
#include <gtest/gtest.h>
#include <stdio.h>

#include <map>
#include <string>

#include "platform/text/code_page.h"

namespace {

// Code -> UTF-8 of its character, as Python decodes it: "gbk" where it has the
// code, else "gb18030" (which also holds the user-defined areas).
const char kPythonTable[] = R"(/usr/bin/python3 -c '
for lead in range(0x81, 0xFF):
    for trail in range(0x40, 0xFF):
        if trail == 0x7F:
            continue
        code = bytes([lead, trail])
        try:
            c = code.decode("gbk")
        except UnicodeDecodeError:
            c = code.decode("gb18030")
        print(code.hex(), c.encode("utf-8").hex())
')";

std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::map<std::string, std::string> PythonTable() {
  std::map<std::string, std::string> table;
  FILE* p = popen(kPythonTable, "r");
  if (!p) return table;
  char code[16], utf8[32];
  while (fscanf(p, "%15s %31s", code, utf8) == 2) table[Unhex(code)] = Unhex(utf8);
  pclose(p);
  return table;
}

bool InUserDefinedArea(unsigned lead, unsigned trail) {
  return (lead >= 0xAA && lead <= 0xAF && trail >= 0xA1) ||
         (lead >= 0xF8 && lead <= 0xFE && trail >= 0xA1) ||
         (lead >= 0xA1 && lead <= 0xA7 && trail <= 0xA0);
}

TEST(CodePage936, EveryTwoByteCodeRoundTripsAsPythonDecodesIt) {
  std::map<std::string, std::string> python = PythonTable();
  ASSERT_EQ(python.size(), 126u * 190u);
  int checked = 0;
  for (const auto& [code, utf8] : python) {
    std::u16string utf16 = qor_platform::GbkToUtf16(code);
    ASSERT_EQ(utf16.size(), 1u) << "code " << std::hex << (unsigned char)code[0] << (unsigned char)code[1];
    EXPECT_EQ(qor_platform::Utf16ToUtf8(utf16), utf8);
    EXPECT_EQ(qor_platform::GbkToUtf8(code), utf8);
    EXPECT_EQ(qor_platform::Utf8ToUtf16(utf8), utf16);
    // The euro sign has a two-byte code too, but its one-byte form is the one written.
    std::string back = code == "\xA2\xE3" ? std::string("\x80") : code;
    EXPECT_EQ(qor_platform::Utf16ToGbk(utf16), back);
    EXPECT_EQ(qor_platform::Utf8ToGbk(utf8), back);
    unsigned lead = static_cast<unsigned char>(code[0]), trail = static_cast<unsigned char>(code[1]);
    if (InUserDefinedArea(lead, trail)) {
      EXPECT_GE(utf16[0], 0xE000);
      EXPECT_LE(utf16[0], 0xF8FF);
    }
    ++checked;
  }
  EXPECT_EQ(checked, 23940);
}

TEST(CodePage936, OneByteForms) {
  for (int b = 0; b < 0x80; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(qor_platform::GbkToUtf16(one), std::u16string(1, static_cast<char16_t>(b)));
    EXPECT_EQ(qor_platform::Utf16ToGbk(std::u16string(1, static_cast<char16_t>(b))), one);
  }
  EXPECT_EQ(qor_platform::GbkToUtf16("\x80"), u"\u20AC");
  EXPECT_EQ(qor_platform::Utf16ToGbk(u"\u20AC"), "\x80");
  EXPECT_EQ(qor_platform::GbkToUtf16("\xFF"), u"?");
}

TEST(CodePage936, CharactersOutsideItGetTheDefault) {
  // U+0E01 and U+1E3F have only four-byte GB18030 forms; U+FE10 and U+9FB4 took
  // over 936's private-use codes in newer GB18030 editions; U+1F600 is outside the BMP.
  for (const char16_t* text : {u"\u0E01", u"\u1E3F", u"\uFE10", u"\u9FB4", u"\U0001F600"}) {
    EXPECT_EQ(qor_platform::Utf16ToGbk(text), "?") << qor_platform::Utf16ToUtf8(text);
  }
  EXPECT_EQ(qor_platform::Utf16ToGbk(u"\uE78D"), "\xA6\xD9");
  EXPECT_EQ(qor_platform::Utf16ToGbk(u"\uE816"), "\xFE\x51");
}

}  // namespace
