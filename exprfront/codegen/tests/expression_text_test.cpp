// Operators in their three forms, assignments, arrays and the loop over all
// bars around the outermost WHILE, IF or FOR.
#include <gtest/gtest.h>

#include "text_cases.h"

namespace exprfront_test {
namespace {

TEST(ExpressionText, ComparisonInItsThreeForms) {
  const TextCase cases[] = {
      {"X: C > O;", "V_X=qor_formula.GT(__QOR_FENV, -1, tmp_GT0, V_tmp_C, V_tmp_O)\n"},
      // Per bar a condition holds only where its inputs have data, and an
      // operator's value is invalid elsewhere.
      {"IF C > O THEN X := 1; Y: X;",
       "if(current>=QOR_V1 and current>=QOR_V2 and current>=QOR_CALC)then\n"
       "if(V_tmp_C.data[current]>V_tmp_O.data[current])then \n"},
      {"IF C > O THEN X := C > O; Y: X;",
       "V_X.data[current]=(current>=QOR_V1 and current>=QOR_V2 and current>=QOR_CALC and "
       "(V_tmp_C.data[current]>V_tmp_O.data[current] and 1 or 0) or QOR_INV)\n"},
      {"VARIABLE: A=1; IF A >= 2 THEN X := 1; Y: X;", "if(V_A >= 2)then \n"},
  };
  ExpectPieces(std::begin(cases), std::end(cases));
}

TEST(ExpressionText, LogicalResultsForAnyOperands) {
  const TextCase cases[] = {
      // Per bar: both sides tested against 0, the result 1 or 0.
      {"IF C > O THEN X := C AND O; Y: X;",
       "and (((V_tmp_C.data[current])~=0 and (V_tmp_O.data[current])~=0) and 1 or 0) or QOR_INV)\n"},
      {"IF C > O THEN X := (C > O) OR 0; Y: X;",
       "and ((((V_tmp_C.data[current]>V_tmp_O.data[current] and 1 or 0))~=0 or (0)~=0) and 1 or 0) or "
       "QOR_INV)\n"},
      // A nested comparison keeps its own grouping.
      {"IF C > O THEN X := C = O > 1; Y: X;",
       "and (V_tmp_C.data[current] == (V_tmp_O.data[current]>1 and 1 or 0) and 1 or 0) or QOR_INV)\n"},
      // In a condition: booleans joined as they are, a value tested against 0.
      {"IF C > O AND H THEN X := 1; Y: X;",
       "if(current>=QOR_V1 and current>=QOR_V2 and current>=QOR_V3 and current>=QOR_CALC)then\n"
       "if(V_tmp_C.data[current]>V_tmp_O.data[current] and (V_tmp_H.data[current])~=0)then \n"},
      // A condition without a comparison tests the value.
      {"IF C THEN X := 1; Y: X;",
       "if(current>=QOR_V1 and current>=QOR_CALC)then\nif(QOR_TRUE(V_tmp_C.data[current]))then \n"},
      // A per-bar call writes the slot its validity reads: the value is kept
      // and tested after it.
      {"IF MA(C, 2) THEN X := 1; Y: X;",
       "local QOR_V1=false\nfor current=0, MAX_CYCLE-1 do\n" QOR_LOOP_STEP
       "if current>0 and not QOR_V1 then QOR_V1=tmp_MA0.data[current-1]~=QOR_INV end\n"
       "if(QOR_KEEP(QOR_TRUE(QOR_RESULT(qor_formula.MA(__QOR_FENV, current, tmp_MA0, V_tmp_C, "
       "ffi.gc(qor_formula.AllocMemWithInit(-1, 2), qor_formula.FreeMem)), tmp_MA0).data[current])) and "
       "(QOR_V1 or tmp_MA0.data[current]~=QOR_INV) and current>=QOR_CALC)then\nif(QOR_KEPT)then \n"},
      // Arithmetic in a condition stays a number.
      {"IF C - O > 1 THEN X := 1; Y: X;",
       "QOR_CALC)then\nif(V_tmp_C.data[current]-V_tmp_O.data[current]>1)then \n"},
      {"IF C - O THEN X := 1; Y: X;",
       "QOR_CALC)then\nif(QOR_TRUE(V_tmp_C.data[current]-V_tmp_O.data[current]))then \n"},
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
      {"IF C > O THEN X := C - -5; Y: X;",
       "V_X.data[current]=(current>=QOR_V1 and current>=QOR_CALC and V_tmp_C.data[current]- -5 or "
       "QOR_INV)\n"},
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
       "do\nlocal QOR_V1=QOR_FIRST(V_tmp_C)\nlocal QOR_V2=QOR_FIRST(V_tmp_O)\n"
       "for current=0, MAX_CYCLE-1 do\n" QOR_LOOP_STEP
       "if(current>=QOR_V1 and current>=QOR_V2 and current>=QOR_CALC)then\n"
       "if(V_tmp_C.data[current]>V_tmp_O.data[current])then \nV_X.data[current]=5\n"},
      // A plain variable stays a Lua number.
      {"VARIABLE: K=0; K := 2; Y: K;", "V_K=2\n"},
  };
  ExpectPieces(std::begin(cases), std::end(cases));
}

TEST(ExpressionText, ArraysDeclaredFilledAndAssigned) {
  const TextCase cases[] = {
      {"VARIABLE: A[3]=1; X: A[1];",
       "V_A = { }\ndo\nlocal i = 0\nwhile(i < 3) do\n" QOR_LOOP_STEP "V_A[i] = 1\ni = i + 1\nend\nend\n"},
      {"VARIABLE: S[2]='x'; S[0] := 'y'; X: 1;", "V_S[0]='y'\n"},
      {"VARIABLE: A[3]=1; A[0] := 7; X: A[0];", "V_A[0]=7\n"},
      // An element that holds a series: a copy, then a number fills it in place.
      {"VARIABLE: A[3]=1; A[0] := C; A[0] := 7; X: A[0];",
       "V_A[0]=ffi.gc(qor_formula.CloneMem(V_tmp_C), qor_formula.FreeMem)\n\n"
       "qor_formula.FillMem(V_A[0], 7)\n\nV_X=ffi.gc(qor_formula.CloneMem(V_A[0]), "
       "qor_formula.FreeMem)\n"},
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
            "do\nlocal QOR_V1=QOR_FIRST(V_tmp_C)\nlocal QOR_V2=QOR_FIRST(V_tmp_O)\n"
            "for current=0, MAX_CYCLE-1 do\n" QOR_LOOP_STEP
            "if(current>=QOR_V1 and current>=QOR_V2 and current>=QOR_CALC)then\n"
            "if(V_tmp_C.data[current]>V_tmp_O.data[current])then \n"
            "do\n"
            "while(current>=QOR_V1 and current>=QOR_CALC and "
            "(QOR_TRUE((V_tmp_C.data[current]<0 and 1 or 0))))do\n" QOR_LOOP_STEP
            "do break end\nend\n\n"
            "for V_I=1, 2 do\n" QOR_LOOP_STEP
            "V_A.data[current]=V_I\n\n\nend\n"
            "\nend\n"
            "\nend\nend\n"
            "\nend\nend\n\n"
            "V_B = ffi.gc(qor_formula.AllocMem(MAX_CYCLE), qor_formula.FreeMem)\n"
            "for current=0, MAX_CYCLE-1 do\n" QOR_LOOP_STEP "for V_I=3, 1, -1 do\n" QOR_LOOP_STEP
            "V_B.data[current]=V_I\n\n\nend\n"
            "\nend\n"
            "V_R=qor_formula.PLUS(__QOR_FENV, -1, tmp_PLUS0, V_A, V_B)\n"
            "\nqor_formula.Output(__QOR_FENV, V_R, 'R')\n\n\n\n");
}

// Per bar, the blocks an operator reads are tested as the whole-series
// operator tests them: a block the loop does not write by its first valid
// value, found once before the loop; one the loop writes by whether a slot up
// to the bar is valid; and the loop's own per-bar call after it has run.
TEST(ExpressionText, PerBarValuesAreInvalidWhereTheirInputsHaveNoData) {
  const TextCase cases[] = {
      {"VARIABLE: I=0; FOR I=1 TO 1 DO BEGIN Y := C; X := Y * 2; END; Z: X;",
       "do\nlocal QOR_V1=false\nfor current=0, MAX_CYCLE-1 do\n" QOR_LOOP_STEP
       "if current>0 and not QOR_V1 then QOR_V1=V_Y.data[current-1]~=QOR_INV end\n"
       "for V_I=1, 1 do\n" QOR_LOOP_STEP "do\nV_Y.data[current]=V_tmp_C.data[current]\n\n"
       "V_X.data[current]=((QOR_V1 or V_Y.data[current]~=QOR_INV) and current>=QOR_CALC and "
       "V_Y.data[current]*2 or QOR_INV)\n"},
      // A bound without data at the bar runs no step.
      {"VARIABLE: I=0; X := 0; FOR I=1 TO C DO X := X + 1; Z: X;",
       "if(current>=QOR_V1)then\nfor V_I=1, V_tmp_C.data[current] do\n" QOR_LOOP_STEP},
      {"IF C > O THEN X := MA(C, 2) + 1; Z: X;",
       "V_X.data[current]=(QOR_KEEP(QOR_RESULT(qor_formula.MA(__QOR_FENV, current, tmp_MA0, V_tmp_C, "
       "ffi.gc(qor_formula.AllocMemWithInit(-1, 2), qor_formula.FreeMem)), tmp_MA0).data[current]+1) and "
       "(QOR_V3 or tmp_MA0.data[current]~=QOR_INV) and current>=QOR_CALC and QOR_KEPT or QOR_INV)\n"},
  };
  ExpectPieces(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace exprfront_test
