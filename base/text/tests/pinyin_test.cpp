// Pinyin initials and GB/Big5 conversion: the rules on small data files of
// the test's own, and the data files the build made from Unihan.
#include "base/text/pinyin.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/text/text.h"
#include "platform/testing/scratch_folder.h"

using qor_base::PinYin;

namespace {

std::vector<std::string> Alternatives(const PinYin& p, const std::string& text) {
  std::vector<std::string> out = {"stale"};  // cleared first
  int n = p.GetPinyin(text.c_str(), out);
  EXPECT_EQ(static_cast<int>(out.size()), n);
  return out;
}

using V = std::vector<std::string>;

// A folder with a readings list of its own: 甲 read C or Z, 乙 read X or H.
class PinyinRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.path();
    std::ofstream(dir_ + "/MultiPy.cfg", std::ios::binary)
        << "甲cz\r\n乙XH\nnot a character\n丙X1\n丁\n" << std::string(300, '\xB6') << "\n";
    ASSERT_TRUE(p_.Init(dir_.c_str()));
  }
  qor_test::ScratchFolder scratch_{"qor_pinyin"};
  std::string dir_;
  PinYin p_;
};

}  // namespace

TEST_F(PinyinRulesTest, InitialsAndExpansions) {
  struct Case {
    std::string text;
    V alternatives;
  } cases[] = {
      {"A-1b", {"A-1B"}},
      {"!@#$%^&*()_+", {}},
      {"", {}},
      {"甲乙", {"ZH", "CH", "ZX", "CX"}},
      {"a甲", {"AZ", "AC"}},
      {"甲b", {"ZB", "CB"}},
      {"中国", {"ZG"}},                   // first block: the built-in boundaries
      {"阿", {"A"}},                      // B0A1, the first ordinal
      {"座", {"Z"}},                      // D7F9, the last first-block character
      {"ＡｂＣ", {"ABC"}},                // full-width letters
      {"１２", {}},                       // full-width digits give nothing
      {"、", {"["}},                      // row A1: the ordinal wraps above every boundary
      {"丙", {"B"}},                      // "X1" is not a readings line: its own initial
      {"中\xB0", {"Z"}},                  // a lead byte at the end ends the walk
      {"\x81" "a", {}},                   // a GBK extension character, not the letter a
      {"亍", {}},                         // second block without binary1.bin
  };
  for (const Case& c : cases) EXPECT_EQ(c.alternatives, Alternatives(p_, c.text)) << c.text;
}

TEST_F(PinyinRulesTest, AlternativesAreCapped) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "甲";  // 2^20 alternatives uncapped
  std::vector<std::string> out;
  EXPECT_EQ(static_cast<int>(PinYin::kMaxAlternatives), p_.GetPinyin(text.c_str(), out));
  EXPECT_EQ(std::string(20, 'Z'), out.front());
  for (const std::string& s : out) EXPECT_EQ(20u, s.size());
}

TEST_F(PinyinRulesTest, MatchingAndScores) {
  EXPECT_TRUE(p_.MatchPinyin("甲乙", "CX", true));
  EXPECT_TRUE(p_.MatchPinyin("甲乙", "X", false));
  EXPECT_FALSE(p_.MatchPinyin("甲乙", "X", true));
  EXPECT_FALSE(p_.MatchPinyin("甲乙", "cx", true));  // typed initials are upper case
  EXPECT_TRUE(p_.MatchPinyin("甲乙", "", true));
  EXPECT_FALSE(p_.MatchPinyin("!!", "", true));
  EXPECT_EQ(0xFFFFFFFFu, p_.PinyinDistance("!!", "A", 0, false));
  EXPECT_EQ(0xFFFFFFFFu, p_.PinyinDistance("甲乙", "Q", 0, false));
  EXPECT_EQ(qor_base::text::StrDistance("ZH", "Z", 5, false), p_.PinyinDistance("甲乙", "Z", 5, false));
}

TEST_F(PinyinRulesTest, Summaries) {
  EXPECT_EQ((1ull << 0) | (1ull << 1) | (1ull << 27), p_.GetStrSumary("ab1", false));
  EXPECT_EQ((1ull << 0) | (1ull << 1) | (1ull << 27), p_.GetStrSumary("AB1", false));
  EXPECT_EQ((1ull << ('C' - 'A')) | (1ull << ('Z' - 'A')) | (1ull << ('X' - 'A')) | (1ull << ('H' - 'A')),
            p_.GetStrSumary("甲乙", true));
  EXPECT_EQ(0u, p_.GetStrSumary("甲乙", false));
  EXPECT_EQ(1ull << 35, p_.GetStrSumary("9", true));
  EXPECT_EQ(0u, p_.GetStrSumary("\x81" "a", false));  // a trail byte is no letter
}

TEST(PinyinCodeTest, GBorBig5) {
  struct Case {
    std::string text;
    int kind;
  } cases[] = {
      {"", 0},
      {"plain ascii", 0},
      {"中文", 1},
      {"\xA4\x40", 2},  // a trail byte below 0xA1: Big5 only
      {std::string(22, '\xB0') + "\xA4\x40", 1},  // eleven GB pairs, one Big5
      {std::string(20, '\xB0') + "\xA4\x40", 2},  // ten GB pairs are not more than ten times one
  };
  for (const Case& c : cases) EXPECT_EQ(c.kind, PinYin::GBorBig5(c.text.c_str())) << c.text;
  EXPECT_EQ(0, PinYin::GBorBig5(nullptr));
}

TEST(PinyinCodeTest, TablesNotLoaded) {
  PinYin empty;
  std::string s = "中";
  EXPECT_FALSE(empty.BigtoGB(s));
  EXPECT_FALSE(empty.GBtoBig(s));
  EXPECT_EQ("中", s);
  EXPECT_TRUE(empty.Init("/nonexistent/folder"));
  EXPECT_FALSE(empty.GBtoBig(s));
}

// The data the build generated from Unihan.
class PinyinDataTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PinYin::GetInstance()->Init(QOR_PINYIN_DIR); }
  const PinYin& p_ = *PinYin::GetInstance();
};

TEST_F(PinyinDataTest, FirstLettersOfNames) {
  struct Case {
    std::string text;
    V alternatives;
  } cases[] = {
      {"中国平安", {"ZGPA"}},
      {"浦发银行", {"PFYX", "PFYH"}},  // 行 xing or hang
      {"重庆啤酒", {"ZQPJ", "CQPJ"}},  // 重 zhong or chong
      {"深发展A", {"SFZA"}},
      {"招商银行600036", {"ZSYX600036", "ZSYH600036"}},
      {"亍", {"C"}},  // second block: chu, from binary1.bin
      {"鼾", {"H"}},  // F7FE, the last code of the second block
  };
  for (const Case& c : cases) EXPECT_EQ(c.alternatives, Alternatives(p_, c.text)) << c.text;
  EXPECT_TRUE(p_.MatchPinyin("浦发银行", "PFYH", true));
  EXPECT_TRUE(p_.MatchPinyin("浦发银行", "YX", false));
  EXPECT_EQ(PinYin::GetInstance(), PinYin::GetInstance());
}

TEST_F(PinyinDataTest, GbAndBig5Conversions) {
  const std::string gb = "中华民国 abc，银行";
  const std::string big5 = "\xA4\xA4\xB5\xD8\xA5\xC1\xB0\xEA abc\xA1\x41\xBB\xC8\xA6\xE6";
  std::string s = gb;
  ASSERT_TRUE(p_.GBtoBig(s));
  EXPECT_EQ(big5, s);
  ASSERT_TRUE(p_.BigtoGB(s));
  EXPECT_EQ(gb, s);
  // Row A1 of GB reads row 0 of the table: "、" is Big5 A1 42.
  s = "、";
  ASSERT_TRUE(p_.GBtoBig(s));
  EXPECT_EQ("\xA1\x42", s);
  // A traditional character already in GB2312 maps to its simplified form.
  s = "\xAA\xF8";  // Big5 長
  ASSERT_TRUE(p_.BigtoGB(s));
  EXPECT_EQ("长", s);
}
