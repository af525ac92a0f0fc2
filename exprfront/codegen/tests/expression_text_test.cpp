// Operators in their three forms, assignments, arrays and the loop over all
// bars around the outermost WHILE, IF or FOR.
#include <gtest/gtest.h>

#include "text_cases.h"

namespace exprfront_test {
namespace {

TEST(ExpressionText, ComparisonInItsThreeForms) {
  const TextCase cases[] = {
      {"X: C > O;", "V_X=qor_formula.GT(__QOR_FENV, -1, tmp_GT0, V_tmp_C, V_tmp_O)\n"},
      {"IF C > O THEN X := 1; Y: X;", "if(V_tmp_C.data[current]>V_tmp_O.data[current])then \n"},
      {"IF C > O THEN X := C > O; Y: X;",
       "V_X.data[current]=V_tmp_C.data[current]>V_tmp_O.data[current] and 1 or 0\n"},
      {"VARIABLE: A=1; IF A >= 2 THEN X := 1; Y: X;", "if(V_A >= 2)then \n"},
  };
  ExpectPieces(std::begin(cases), std::end(cases));
}

TEST(ExpressionText, LogicalResultsForAnyOperands) {
  const TextCase cases[] = {
      // Per bar: both sides tested against 0, the result 1 or 0.
      {"IF C > O THEN X := C AND O; Y: X;",
       "V_X.data[current]=((V_tmp_C.data[current])~=0 and (V_tmp_O.data[current])~=0) and 1 or 0\n"},
      {"IF C > O THEN X := (C > O) OR 0; Y: X;",
       "V_X.data[current]=(((V_tmp_C.data[current]>V_tmp_O.data[current] and 1 or 0))~=0 or (0)~=0) and "
       "1 or 0\n"},
      // A nested comparison keeps its own grouping.
      {"IF C > O THEN X := C = O > 1; Y: X;",
       "V_X.data[current]=V_tmp_C.data[current] == (V_tmp_O.data[current]>1 and 1 or 0) and 1 or 0\n"},
      // In a condition: booleans joined as they are, a value tested against 0.
      {"IF C > O AND H THEN X := 1; Y: X;",
       "if(V_tmp_C.data[current]>V_tmp_O.data[current] and (V_tmp_H.data[current])~=0)then \n"},
      // A condition without a comparison tests the value.
      {"IF C THEN X := 1; Y: X;", "if(QOR_TRUE(V_tmp_C.data[current]))then \n"},
      {"IF MA(C, 2) THEN X := 1; Y: X;",
       "if(QOR_TRUE(QOR_RESULT(qor_formula.MA(__QOR_FENV, current, tmp_MA0, V_tmp_C, "
       "ffi.gc(qor_formula.AllocMemWithInit(-1, 2), qor_formula.FreeMem)), tmp_MA0).data[current]))then "
       "\n"},
      // Arithmetic in a condition stays a number.
      {"IF C - O > 1 THEN X := 1; Y: X;", "if(V_tmp_C.data[current]-V_tmp_O.data[current]>1)then \n"},
      {"IF C - O THEN X := 1; Y: X;", "if(QOR_TRUE(V_tmp_C.data[current]-V_tmp_O.data[current]))then \n"},
  };
  ExpectPieces(std::begin(cases), std::end(cases));
}

TEST(ExpressionText, UnaryMinusAndPercent) {
  const TextCase cases[] = {
      {"X: -C;",
       "qor_formula.MUL(__QOR_FENV, -1, tmp_MUL0, V_tmp_C, ffi.gc(qor_formula.AllocMemWithInit(-1, -1), "
       "qor_formula.FreeMem))"},
      {"X: C%;",
       "qor_formula.DIV(__QOR_FENV, -1, tmp_DIV0, V_tmp_C, ffi.gc(qor_formula.AllocMemWithInit(-1, 100), "
       "qor_formula.FreeMem))"},
      // A scalar percent is a division, valid Lua.
      {"X: 5%;", "qor_formula.FillMem(V_X, (5)/100)\n"},
      // Two minus signs never make a Lua comment.
      {"X: -(-5);", "qor_formula.FillMem(V_X, -(-5))\n"},
      {"X: - -5;", "qor_formula.FillMem(V_X, - -5)\n"},
      {"IF C > O THEN X := C - -5; Y: X;", "V_X.data[current]=V_tmp_C.data[current]- -5\n"},
  };
  ExpectPieces(std::begin(cases), std::end(cases));
}

TEST(ExpressionText, AssignmentsKeepEachVariablesOwnBlock) {
  const TextCase cases[] = {
      // The first definition of a number: the block, then filled in place.
      {"X := 5; Y: X;",
       "V_X = ffi.gc(qor_formula.AllocMem(MAX_CYCLE), qor_formula.FreeMem)\nqor_formula.FillMem(V_X, "
       "5)\n"},
      {"X := 5; X := 6; Y: X;", "qor_formula.FillMem(V_X, 5)\n\nqor_formula.FillMem(V_X, 6)\n"},
      // A block another name reaches is copied; a call's own result is taken.
      {"X := C; Y: X;", "V_X=ffi.gc(qor_formula.CloneMem(V_tmp_C), qor_formula.FreeMem)\n"},
      {"X := C + 1; Y: X;", "V_X=qor_formula.PLUS("},
      // First defined in a loop: the block comes before the outermost loop.
      {"IF C > O THEN X := 5; Y: X;",
       "V_X = ffi.gc(qor_formula.AllocMem(MAX_CYCLE), qor_formula.FreeMem)\n"
       "V_tmp_C = QOR_BLOCK(V_tmp_C)\nV_tmp_O = QOR_BLOCK(V_tmp_O)\n"
       "for current=0, MAX_CYCLE-1 do\nif(V_tmp_C.data[current]>V_tmp_O.data[current])then "
       "\nV_X.data[current]=5\n"},
      // A plain variable stays a Lua number.
      {"VARIABLE: K=0; K := 2; Y: K;", "V_K=2\n"},
  };
  ExpectPieces(std::begin(cases), std::end(cases));
}

TEST(ExpressionText, ArraysDeclaredFilledAndAssigned) {
  const TextCase cases[] = {
      {"VARIABLE: A[3]=1; X: A[1];",
       "V_A = { }\ndo\nlocal i = 0\nwhile(i < 3) do\nV_A[i] = 1\ni = i + 1\nend\nend\n"},
      {"VARIABLE: S[2]='x'; S[0] := 'y'; X: 1;", "V_S[0]='y'\n"},
      {"VARIABLE: A[3]=1; A[0] := 7; X: A[0];", "V_A[0]=7\n"},
      // An element that holds a series: a copy, then a number fills it in place.
      {"VARIABLE: A[3]=1; A[0] := C; A[0] := 7; X: A[0];",
       "V_A[0]=ffi.gc(qor_formula.CloneMem(V_tmp_C), qor_formula.FreeMem)\n\n"
       "qor_formula.FillMem(V_A[0], 7)\n\nV_X=ffi.gc(qor_formula.CloneMem(V_A[0]), qor_formula.FreeMem)\n"},
      {"VARIABLE: A[3]=1; IF C > O THEN A[1] := C; X: A[1];", "V_A[1]=V_tmp_C.data[current]\n"},
  };
  ExpectPieces(std::begin(cases), std::end(cases));
}

TEST(ExpressionText, OnlyTheOutermostStatementLoopsOverAllBars) {
  Translation t = Translate(
      "VARIABLE: I=0;\n"
      "IF C > O THEN BEGIN WHILE C < 0 DO BREAK; FOR I = 1 TO 2 DO A := I; END;\n"
      "FOR I = 3 DOWNTO 1 DO B := I;\n"
      "R: A + B;\n");
  ASSERT_TRUE(t.ok) << t.Reports();
  EXPECT_EQ(t.Body().substr(t.Body().find("V_I = 0")),
            "V_I = 0\n\n"
            "V_A = ffi.gc(qor_formula.AllocMem(MAX_CYCLE), qor_formula.FreeMem)\n"
            "V_tmp_C = QOR_BLOCK(V_tmp_C)\nV_tmp_O = QOR_BLOCK(V_tmp_O)\n"
            "for current=0, MAX_CYCLE-1 do\n"
            "if(V_tmp_C.data[current]>V_tmp_O.data[current])then \n"
            "do\n"
            "while(QOR_TRUE((V_tmp_C.data[current]<0 and 1 or 0)))do\ndo break end\nend\n\n"
            "for V_I=1, 2 do\nV_A.data[current]=V_I\n\n\nend\n"
            "\nend\n"
            "\nend\n"
            "\nend\n\n"
            "V_B = ffi.gc(qor_formula.AllocMem(MAX_CYCLE), qor_formula.FreeMem)\n"
            "for current=0, MAX_CYCLE-1 do\n"
            "for V_I=3, 1, -1 do\nV_B.data[current]=V_I\n\n\nend\n"
            "\nend\n"
            "V_R=qor_formula.PLUS(__QOR_FENV, -1, tmp_PLUS0, V_A, V_B)\n"
            "\nqor_formula.Output(__QOR_FENV, V_R, 'R')\n\n\n\n");
}

}  // namespace
}  // namespace exprfront_test
