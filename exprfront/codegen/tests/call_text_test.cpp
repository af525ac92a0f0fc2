// Calls of catalogue functions, their result blocks and once-per-run values,
// drawing keys, outputs and their modifiers.
#include <gtest/gtest.h>

#include "text_cases.h"

namespace exprfront_test {
namespace {

TEST(CallText, ArgumentsByParameterType) {
  const TextCase cases[] = {
      // Missing arguments: 0 for numbers, NULL for blocks and texts.
      {"X: MIXED;", "V_X=qor_formula.MIXED(__QOR_FENV, -1, tmp_MIXED0, 0, 0, NULL, NULL)\n"},
      // A number for a read-only block becomes a one-slot block; a text passes.
      {"X: MIXED(1, 2, 3, 'T');",
       "qor_formula.MIXED(__QOR_FENV, -1, tmp_MIXED0, 1, 2, "
       "ffi.gc(qor_formula.AllocMemWithInit(-1, 3), qor_formula.FreeMem), 'T')"},
      // A series for a number parameter is read at the bar inside a loop.
      {"IF C > O THEN X := MIXED(1, C); Y: X;",
       "V_X.data[current]=QOR_RESULT(qor_formula.MIXED(__QOR_FENV, current, tmp_MIXED0, 1, "
       "V_tmp_C.data[current], NULL, NULL), tmp_MIXED0).data[current]\n"},
      // Arguments beyond the parameters of a record without bounds are not
      // written.
      {"X: MIXED(1, 2, C, 'T', 7);",
       "qor_formula.MIXED(__QOR_FENV, -1, tmp_MIXED0, 1, 2, V_tmp_C, 'T')\n"},
      // A number function gives a number, passed as a one-slot block.
      {"X: C + REQDATA('600000');",
       "ffi.gc(qor_formula.AllocMemWithInit(-1, qor_formula.REQDATA(__QOR_FENV, '600000')), "
       "qor_formula.FreeMem)"},
  };
  ExpectPieces(std::begin(cases), std::end(cases));
}

TEST(CallText, OncePerRunValuesAndResultBlocks) {
  Translation t = Translate("X: MA(C, 2) + MA(C, 2) + C;");
  ASSERT_TRUE(t.ok) << t.Reports();
  EXPECT_EQ(t.Body(),
            "local V_X\nlocal V_tmp_C\n\n\n"
            "V_tmp_C = ffi.gc(qor_formula.C(__QOR_FENV), qor_formula.FreeMem)\n"
            "tmp_MA0 = ffi.gc(qor_formula.AllocMem(MAX_CYCLE), qor_formula.FreeMem)\n\n"
            "tmp_MA1 = ffi.gc(qor_formula.AllocMem(MAX_CYCLE), qor_formula.FreeMem)\n\n"
            "tmp_PLUS2 = ffi.gc(qor_formula.AllocMem(MAX_CYCLE), qor_formula.FreeMem)\n\n"
            "tmp_PLUS3 = ffi.gc(qor_formula.AllocMem(MAX_CYCLE), qor_formula.FreeMem)\n\n\n"
            "V_X=qor_formula.PLUS(__QOR_FENV, -1, tmp_PLUS3, qor_formula.PLUS(__QOR_FENV, -1, tmp_PLUS2, "
            "qor_formula.MA(__QOR_FENV, -1, tmp_MA0, V_tmp_C, ffi.gc(qor_formula.AllocMemWithInit(-1, 2), qor_formula.FreeMem)), "
            "qor_formula.MA(__QOR_FENV, -1, tmp_MA1, V_tmp_C, ffi.gc(qor_formula.AllocMemWithInit(-1, 2), qor_formula.FreeMem))), "
            "V_tmp_C)\n"
            "\nqor_formula.Output(__QOR_FENV, V_X, 'X')\n\n\n\n");
  // Only functions with data needs are the caller's used functions.
  ASSERT_EQ(t.used.size(), 1u);
  EXPECT_EQ((*t.used.begin())->name, "C");
}

TEST(CallText, DrawingKeysInTranslationOrder) {
  Translation t = Translate(
      "A: DRAWTEXT(C > O, L, 'UP'), COLORRED, DOTLINE, HIDEVAL;\n"
      "B: STICKLINE(1, 2, 3, 4, 5) + STICKLINE(1, 2, 3, 4, 5), LINETHICK2;\n");
  ASSERT_TRUE(t.ok) << t.Reports();
  EXPECT_NE(t.Body().find("V_tmp_L, 'UP', NULL, 0, 3)"), std::string::npos) << t.Body();
  EXPECT_NE(t.Body().find("qor_formula.FreeMem), 1)"), std::string::npos);
  EXPECT_NE(t.Body().find("qor_formula.FreeMem), 2)"), std::string::npos);
  ASSERT_EQ(t.draws.size(), 3u);
  EXPECT_EQ(t.draws[0].color, 255);
  EXPECT_EQ(t.draws[0].linetype, 11);
  EXPECT_EQ(t.draws[0].linestyle, 32768);
  EXPECT_EQ(t.draws[0].lastcalc, -1);
  for (int key : {1, 2}) {
    EXPECT_EQ(t.draws[key].color, -1) << key;
    EXPECT_EQ(t.draws[key].linetype, 1) << key;
    EXPECT_EQ(t.draws[key].linestyle, 0) << key;
    EXPECT_EQ(t.draws[key].placement, 0) << key;
  }
}

TEST(CallText, OutputDescriptions) {
  Translation t = Translate(
      "A: C, COLOR00FF00, LINETHICK3, PRECIS1, LAYER4, MOVE12;\n"
      "C;\n"
      "C, STICK, ALIGN1, VALIGN2;\n"
      "PLOT(C, 'P');\n");
  ASSERT_TRUE(t.ok) << t.Reports();
  ASSERT_EQ(t.outputs.size(), 4u);
  const OutputInfo& a = t.outputs[0];
  EXPECT_STREQ(a.name, "A");
  EXPECT_STREQ(a.title, "A");
  EXPECT_EQ(a.color, 0x00FF00);
  EXPECT_EQ(a.valueType, 1);  // no line type given
  EXPECT_EQ(a.linethick, 3);
  EXPECT_EQ(a.precis, 2);
  EXPECT_EQ(a.layer, 4);
  EXPECT_EQ(a.move, 12);
  EXPECT_EQ(a.align, 0);
  // Unnamed outputs are numbered by their place among all outputs, and the
  // modifiers of one statement do not reach the next.
  EXPECT_STREQ(t.outputs[1].name, "tmp0");
  EXPECT_STREQ(t.outputs[1].title, "输出2");
  EXPECT_EQ(t.outputs[1].color, -1);
  EXPECT_EQ(t.outputs[1].linethick, -1);
  EXPECT_STREQ(t.outputs[2].name, "tmp1");
  EXPECT_STREQ(t.outputs[2].title, "输出3");
  EXPECT_EQ(t.outputs[2].valueType, 2);
  EXPECT_EQ(t.outputs[2].align, 9);  // the alignment words combine as bits
  EXPECT_STREQ(t.outputs[3].name, "P");
  EXPECT_NE(t.Body().find("qor_formula.Output(__QOR_FENV, V_tmp1, 'tmp1')"), std::string::npos);
}

TEST(CallText, OnceOnlyFunctionCalledThreeTimes) {
  Translation t = Translate("X: H + H; Y: H;");
  ASSERT_TRUE(t.ok) << t.Reports();
  std::string body = t.Body();
  size_t lines = 0;
  for (size_t at = body.find("V_tmp_H = ffi.gc(qor_formula.H("); at != std::string::npos;
       at = body.find("V_tmp_H = ffi.gc(qor_formula.H(", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u);
  EXPECT_NE(body.find("tmp_PLUS0, V_tmp_H, V_tmp_H)"), std::string::npos) << body;
  EXPECT_NE(body.find("V_Y=ffi.gc(qor_formula.CloneMem(V_tmp_H), qor_formula.FreeMem)"), std::string::npos);
}

}  // namespace
}  // namespace exprfront_test
