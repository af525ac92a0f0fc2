// Formula names and texts reach the generated Lua only as generated
// identifiers and escaped strings.
#include <gtest/gtest.h>

#include "bar_series.h"
#include "exprfront/codegen/lua_text_internal.h"
#include "translate_support.h"

namespace exprfront_test {
namespace {

using exprfront::LuaName;
using exprfront::LuaString;
using exprfront::LuaStringFromQuoted;

TEST(LuaText, NamesBecomeIdentifiersOfTheirOwn) {
  EXPECT_EQ(LuaName("MA5"), "V_MA5");
  EXPECT_EQ(LuaName("tmp_C"), "V_tmp_C");
  EXPECT_EQ(LuaName("MAX_CYCLE"), "V_MAX_CYCLE");
  EXPECT_EQ(LuaName("my line"), "X_6D79206C696E65");
  EXPECT_EQ(LuaName("收盘"), "X_CAD5C5CC");
  EXPECT_NE(LuaName("A B"), LuaName("A_B"));
}

TEST(LuaText, StringsReadBackByteForByte) {
  EXPECT_EQ(LuaString("abc"), "'abc'");
  EXPECT_EQ(LuaString("it's \\"), "'it\\'s \\\\'");
  EXPECT_EQ(LuaString(std::string("a\n\0" "1", 4)), "'a\\010\\0001'");
  // Formula escapes resolved first: \t a TAB, \q a q, a trailing backslash kept.
  EXPECT_EQ(LuaStringFromQuoted("'a\\tb'"), "'a\\009b'");
  EXPECT_EQ(LuaStringFromQuoted("'\\q\\''"), "'q\\''");
  // A trail byte 0x5C belongs to its double-byte character: no escape.
  EXPECT_EQ(LuaStringFromQuoted(std::string("'\x95\x5Cn'")), std::string("'\x95\\\\n'"));
}

TEST(LuaText, HostileNamesAndTextsStayData) {
  // Each would run error() if any of its text were read as Lua code.
  const char* formulas[] = {
      "PLOT(C, 'x\\')error()--');",
      "PLOT(C, ']]error()--[[');",
      "VARIABLE: S='\\'..error(\\'ran\\')..\\''; X: C;",
      "VARIABLE: S='\\x41\\z\\u{41}\\065'; X: C;",
      "PLOT(C, '收盘');",
  };
  for (const char* formula : formulas) {
    Translation t = Translate(formula);
    ASSERT_TRUE(t.ok) << formula << "\n" << t.Reports();
    BarRun env = MakeBars(10);
    EXPECT_EQ(RunScript(t, env), "") << formula << "\n" << t.script;
    EXPECT_EQ(env.outputs.size(), 1u) << formula;
  }
  Translation plot = Translate("PLOT(C, 'x\\')error()--');");
  ASSERT_TRUE(plot.ok) << plot.Reports();
  BarRun env = MakeBars(10);
  ASSERT_EQ(RunScript(plot, env), "");
  EXPECT_EQ(env.outputs.begin()->first, "x\\')error()--");
  Translation chinese = Translate("PLOT(C, '收盘');");
  ASSERT_TRUE(chinese.ok);
  EXPECT_NE(chinese.script.find("qor_formula.Output(__QOR_FENV, X_CAD5C5CC, '收盘')"), std::string::npos);
}

}  // namespace
}  // namespace exprfront_test
