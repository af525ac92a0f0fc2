// Names classified by macros, word lists, the catalogue and the symbol table;
// names too long; the catalogue records a formula needs.
#include <gtest/gtest.h>

#include "exprfront/scanner/tests/scan_support.h"

namespace exprfront_test {
namespace {

class IdentifierTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(IdentifierTest, ClassifiesAs) { ExpectScan(GetParam(), {"S"}); }

INSTANTIATE_TEST_SUITE_P(
    Names, IdentifierTest,
    ::testing::Values(
        // Catalogue names are looked up in upper case.
        ScanCase{"ma(close,5)", "tFUNCTION_ID<MA> ( tFUNCTION_ID<CLOSE> , number(5) )", ""},
        ScanCase{"DrawText StrCat ReqData",
                 "tPROCEDURE_ID<DRAWTEXT> tSTRFUNC_ID<STRCAT> "
                 "tFUNCTION_ID<REQDATA>",
                 ""},
        // A record of an unknown kind, or one registered in lower case, is no function.
        ScanCase{"odd lower", "tID(ODD) tID(LOWER)", ""},
        ScanCase{"s:='a'; t:=s", "tSTRID(S) := tSTRING('a') ; tID(T) := tSTRID(S)", ""},
        ScanCase{"ABCDEFGHIJKLMNO", "tID(ABCDEFGHIJKLMNO)", ""},
        ScanCase{"abcdefghijklmnop;", ";", "1,1 - 1,17 : 0101 :变量名长度不能超过15字节"},
        // Bytes count: seven Chinese characters fit, eight do not.
        ScanCase{"均线指标日期时", "tID(均线指标日期时)", ""},
        ScanCase{"均线指标日期时间", "", "1,1 - 1,17 : 0101 :变量名长度不能超过15字节"},
        ScanCase{"均线:=ma;", "tID(均线) := tFUNCTION_ID<MA> ;", ""},
        // A name too long is still found as a catalogue function first.
        ScanCase{"COLORMAGENTA", "color(16711935)", ""}));

TEST(IdentifierTest, DataNeedingFunctionsAreUsedApisOnce) {
  Scan scan("X:=MA(CLOSE,5)+CLOSE+SAR(1,2,3);");
  scan.Tokens();
  std::set<std::string> names;
  for (const APIInfo* record : scan.usedApis) names.insert(record->name);
  EXPECT_EQ(names, (std::set<std::string>{"CLOSE", "SAR"}));
  EXPECT_EQ(scan.usedApis.size(), 2u);
}

TEST(IdentifierTest, MacroNameWinsOverCatalogueName) {
  Scan scan("STOP;");
  scan.catalogue.Add("STOP", exprfront::kResultBlock, true);
  EXPECT_EQ(scan.Stream(), "number(3) ;");
  EXPECT_TRUE(scan.usedApis.empty());
  EXPECT_EQ(scan.catalogue.lookups.count("STOP"), 0u);
}

TEST(IdentifierTest, WithoutCatalogueNamesAreVariables) {
  Scan scan("MA(CLOSE)", false);
  EXPECT_EQ(scan.Stream(), "tID(MA) ( tID(CLOSE) )");
}

TEST(IdentifierTest, TokenValuesCarryFlags) {
  Scan scan("A 'x' \"y\" 1 LINETHICK2 HIDEVAL", true, {"S"});
  const auto& tokens = scan.Tokens();
  ASSERT_EQ(tokens.size(), 6u);
  const uint16_t expected[] = {exprfront::kFlagNumeric, exprfront::kFlagString, exprfront::kFlagString,
                               exprfront::kFlagNumeric, exprfront::kFlagString, exprfront::kFlagNumeric};
  for (size_t i = 0; i < tokens.size(); ++i)
    EXPECT_EQ(scan.symbols.tokenPool.At(tokens[i].value.index)->flags, expected[i]) << i;
}

}  // namespace
}  // namespace exprfront_test
