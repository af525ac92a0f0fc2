// The parser's terminals: the codes the scanner returns and their names.
// Symbol 0 is the end of input (code 0), 1 the error token (256), 2 an
// unknown code (257); symbol i from 3 to 73 has code 255 + i.
#pragma once

#include <cstdint>

#include "exprfront/runtime_records.h"

namespace exprfront {

// Deepest nesting of parentheses, and of statement blocks, that a formula may
// have: LuaJIT refuses a script nested about 200 levels deep or with over 200
// locals alive (a loop holds four), so deeper text would translate into a
// script that does not load.
constexpr int kMaxNesting = 40;

namespace token {
enum Code : int {
  kEnd = 0,
  kFor = 258, kTo, kDownto, kWhile, kEndKeyword, kDo, kBegin, kPlot, kIf, kThen, kElse,
  kProcedureId,  // 269
  kFunctionId, kStrFuncId, kSpecialId, kStrId, kId,
  kString,  // 275
  kQuote, kNumber, kVariable, kLeftBracket, kRightBracket, kRefline, kData2, kDot,
  kColor,  // 284
  kLineType, kLineThick, kPrecis, kAlign, kHideVal, kLayer, kMove, kEnterPos,
  kComma,  // 293
  kColon, kAssign, kBreak, kNewLine, kSemicolon, kLeftParen, kRightParen, kInput,
  kOrWord,  // 302
  kOr, kAndWord, kAnd, kEqualSign, kUnequalSign, kNe, kEqu, kGreaterSign, kLessSign,
  kGreaterEqualSign, kLessEqualSign, kLte, kGte, kLt, kGt,
  kPlusSign,  // 318
  kMinusSign, kMinus, kPlus, kTimesSign, kDivideSign, kDiv, kMul, kPercentSign, kPercent,
  kUminus,  // 328
};
}  // namespace token

constexpr int kTerminalCount = 74;

// The symbol of a token code: 0 and negative codes are the end of input,
// codes outside the table the unknown symbol 2.
int TerminalSymbol(int code);
// The terminal's name as the parser's messages print it, quotes included.
const char* TerminalName(int symbol);

// The value of a token: an index into the token pool for numbers, texts,
// names and modifier words; the catalogue record for function names.
struct SemanticValue {
  int32_t index = 0;
  const APIInfo* api = nullptr;
};

}  // namespace exprfront
