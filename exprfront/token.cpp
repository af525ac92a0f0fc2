/*
 * Translates the scanner's token codes into the parser's symbol numbers, and symbol numbers into
 * printable names. A code passes through TerminalSymbol first, and its result indexes the name
 * table in TerminalName. The table, the enum in token.h and the offset of 255 have to change
 * together.
 */
#include "exprfront/token.h"

namespace exprfront {

namespace {

// Indexed by symbol, so the order is that of token::Code.
const char* const kTerminalNames[kTerminalCount] = {
    "\"end of file\"", "error", "$undefined", "\"for\"", "\"to\"", "\"downto\"", "\"while\"",
    "\"end\"", "\"do\"", "\"begin\"", "\"plot\"", "\"if\"", "\"then\"", "\"else\"",
    "tPROCEDURE_ID", "tFUNCTION_ID", "tSTRFUNC_ID", "tSPECIAL_ID", "tSTRID", "tID", "tSTRING",
    "tQUOTE", "\"number\"", "\"varible\"", "\"[\"", "\"]\"", "\"refline\"", "\"data2\"",
    "\".\"", "\"color\"", "\"linetype\"", "\"linethick\"", "\"precis\"", "\"align\"",
    "\"hideval\"", "\"layer\"", "\"move\"", "\"enterpos\"", "\",\"", "\":\"", "\":=\"",
    "\"break\"", "\"\\n\"", "\";\"", "\"(\"", "\")\"", "\"input\"", "\"or\"", "tOR", "\"and\"",
    "tAND", "\"=\"", "\"<>\"", "tNE", "tEQU", "\">\"", "\"<\"", "\">=\"", "\"<=\"", "tLTE",
    "tGTE", "tLT", "tGT", "\"+\"", "\"-\"", "tMINUS", "tPLUS", "\"*\"", "\"/\"", "tDIV", "tMUL",
    "\"%\"", "tPERCENT", "tUMINUS",
};

}  // namespace

int TerminalSymbol(int code) {
  if (code <= 0) return 0;
  if (code == 256) return 1;
  // kFor, 258, gives 3 and kUminus, 328, gives 73, the last index of the table.
  if (code >= token::kFor && code <= token::kUminus) return code - 255;
  return 2;
}

const char* TerminalName(int symbol) {
  if (symbol < 0 || symbol >= kTerminalCount) return kTerminalNames[2];
  return kTerminalNames[symbol];
}

}  // namespace exprfront

// Pins codes along the enum, so that a token inserted ahead of one of them breaks the build
// instead of shifting the names.
static_assert(exprfront::token::kProcedureId == 269 && exprfront::token::kString == 275 &&
                  exprfront::token::kColor == 284 && exprfront::token::kComma == 293 &&
                  exprfront::token::kOrWord == 302 && exprfront::token::kPlusSign == 318 &&
                  exprfront::token::kUminus == 328,
              "token codes are the parser's symbol numbers plus 255");
