// The parser's terminals as the scanner returns them. The codes are the
// generated parser's own token numbers, so a token added to the grammar moves
// every code with it; token.cpp and scanner/tests/terminal_test.cpp check the
// names against the parser.
#pragma once

#include "exprfront/semantic_value_internal.h"
#include "formula_grammar.hpp"

namespace exprfront {

// Deepest nesting of parentheses and square brackets together, and of
// statement blocks, that a formula may have: LuaJIT refuses a script nested
// about 200 levels deep or with over 200 locals alive (a loop holds four), so
// deeper text would translate into a script that does not load.
constexpr int kMaxNesting = 40;

namespace token {
using Parsed = Parser::token;
enum Code : int {
  kEnd = Parsed::END_OF_FILE,
  kFor = Parsed::FOR,
  kTo = Parsed::TO,
  kDownto = Parsed::DOWNTO,
  kWhile = Parsed::WHILE,
  kEndKeyword = Parsed::END,
  kDo = Parsed::DO,
  kBegin = Parsed::BEGIN_,
  kPlot = Parsed::PLOT,
  kIf = Parsed::IF,
  kThen = Parsed::THEN,
  kElse = Parsed::ELSE,
  kProcedureId = Parsed::tPROCEDURE_ID,
  kFunctionId = Parsed::tFUNCTION_ID,
  kStrFuncId = Parsed::tSTRFUNC_ID,
  kSpecialId = Parsed::tSPECIAL_ID,
  kStrId = Parsed::tSTRID,
  kId = Parsed::tID,
  kString = Parsed::tSTRING,
  kQuote = Parsed::tQUOTE,
  kNumber = Parsed::NUMBER,
  kVariable = Parsed::VARIBLE,
  kLeftBracket = Parsed::LBRACKET,
  kRightBracket = Parsed::RBRACKET,
  kRefline = Parsed::REFLINE,
  kData2 = Parsed::DATA2,
  kDot = Parsed::DOT,
  kColor = Parsed::COLOR,
  kLineType = Parsed::LINETYPE,
  kLineThick = Parsed::LINETHICK,
  kPrecis = Parsed::PRECIS,
  kAlign = Parsed::ALIGN,
  kHideVal = Parsed::HIDEVAL,
  kLayer = Parsed::LAYER,
  kMove = Parsed::MOVE,
  kEnterPos = Parsed::ENTERPOS,
  kComma = Parsed::COMMA,
  kColon = Parsed::COLON,
  kAssign = Parsed::ASSIGN,
  kBreak = Parsed::BREAK,
  kNewLine = Parsed::NEWLINE,
  kSemicolon = Parsed::SEMICOLON,
  kLeftParen = Parsed::LPAREN,
  kRightParen = Parsed::RPAREN,
  kInput = Parsed::INPUT,
  kOrWord = Parsed::OR_WORD,
  kOr = Parsed::tOR,
  kAndWord = Parsed::AND_WORD,
  kAnd = Parsed::tAND,
  kEqualSign = Parsed::EQ_SIGN,
  kUnequalSign = Parsed::NE_SIGN,
  kNe = Parsed::tNE,
  kEqu = Parsed::tEQU,
  kGreaterSign = Parsed::GT_SIGN,
  kLessSign = Parsed::LT_SIGN,
  kGreaterEqualSign = Parsed::GE_SIGN,
  kLessEqualSign = Parsed::LE_SIGN,
  kLte = Parsed::tLTE,
  kGte = Parsed::tGTE,
  kLt = Parsed::tLT,
  kGt = Parsed::tGT,
  kPlusSign = Parsed::PLUS_SIGN,
  kMinusSign = Parsed::MINUS_SIGN,
  kMinus = Parsed::tMINUS,
  kPlus = Parsed::tPLUS,
  kTimesSign = Parsed::TIMES_SIGN,
  kDivideSign = Parsed::DIVIDE_SIGN,
  kDiv = Parsed::tDIV,
  kMul = Parsed::tMUL,
  kPercentSign = Parsed::PERCENT_SIGN,
  kPercent = Parsed::tPERCENT,
  kUminus = Parsed::tUMINUS,
};
}  // namespace token

// Symbols 0 to 2 are the end of input, the error token and an unknown code;
// the scanner's tokens follow.
constexpr int kTerminalCount = Parser::YYNTOKENS;

// The symbol of a token code, as the parser translates it: 0 and negative
// codes are the end of input, codes of no terminal the unknown symbol 2.
int TerminalSymbol(int code);
// The terminal's name as the parser's messages print it, quotes included.
const char* TerminalName(int symbol);

}  // namespace exprfront
