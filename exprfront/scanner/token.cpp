#include "exprfront/scanner/token_internal.h"

#include <iterator>

namespace exprfront {

namespace {

using Symbol = Parser::symbol_kind;

struct Terminal {
  Symbol::symbol_kind_type symbol;
  // The name in the form of bison's token table: an alias in double quotes,
  // with its escapes, else the token's own name. The generated parser keeps
  // only the bare names, which cannot tell "\n" from a newline or "end" from
  // a token named end; scanner/tests/terminal_test.cpp checks that the two agree.
  const char* name;
};

constexpr Terminal kTerminals[] = {
    {Symbol::S_YYEOF, "\"end of file\""},
    {Symbol::S_YYerror, "error"},
    {Symbol::S_YYUNDEF, "$undefined"},
    {Symbol::S_FOR, "\"for\""},
    {Symbol::S_TO, "\"to\""},
    {Symbol::S_DOWNTO, "\"downto\""},
    {Symbol::S_WHILE, "\"while\""},
    {Symbol::S_END, "\"end\""},
    {Symbol::S_DO, "\"do\""},
    {Symbol::S_BEGIN_, "\"begin\""},
    {Symbol::S_PLOT, "\"plot\""},
    {Symbol::S_IF, "\"if\""},
    {Symbol::S_THEN, "\"then\""},
    {Symbol::S_ELSE, "\"else\""},
    {Symbol::S_tPROCEDURE_ID, "tPROCEDURE_ID"},
    {Symbol::S_tFUNCTION_ID, "tFUNCTION_ID"},
    {Symbol::S_tSTRFUNC_ID, "tSTRFUNC_ID"},
    {Symbol::S_tSPECIAL_ID, "tSPECIAL_ID"},
    {Symbol::S_tSTRID, "tSTRID"},
    {Symbol::S_tID, "tID"},
    {Symbol::S_tSTRING, "tSTRING"},
    {Symbol::S_tQUOTE, "tQUOTE"},
    {Symbol::S_NUMBER, "\"number\""},
    {Symbol::S_VARIBLE, "\"varible\""},
    {Symbol::S_LBRACKET, "\"[\""},
    {Symbol::S_RBRACKET, "\"]\""},
    {Symbol::S_REFLINE, "\"refline\""},
    {Symbol::S_DATA2, "\"data2\""},
    {Symbol::S_DOT, "\".\""},
    {Symbol::S_COLOR, "\"color\""},
    {Symbol::S_LINETYPE, "\"linetype\""},
    {Symbol::S_LINETHICK, "\"linethick\""},
    {Symbol::S_PRECIS, "\"precis\""},
    {Symbol::S_ALIGN, "\"align\""},
    {Symbol::S_HIDEVAL, "\"hideval\""},
    {Symbol::S_LAYER, "\"layer\""},
    {Symbol::S_MOVE, "\"move\""},
    {Symbol::S_ENTERPOS, "\"enterpos\""},
    {Symbol::S_COMMA, "\",\""},
    {Symbol::S_COLON, "\":\""},
    {Symbol::S_ASSIGN, "\":=\""},
    {Symbol::S_BREAK, "\"break\""},
    {Symbol::S_NEWLINE, "\"\\n\""},
    {Symbol::S_SEMICOLON, "\";\""},
    {Symbol::S_LPAREN, "\"(\""},
    {Symbol::S_RPAREN, "\")\""},
    {Symbol::S_INPUT, "\"input\""},
    {Symbol::S_OR_WORD, "\"or\""},
    {Symbol::S_tOR, "tOR"},
    {Symbol::S_AND_WORD, "\"and\""},
    {Symbol::S_tAND, "tAND"},
    {Symbol::S_EQ_SIGN, "\"=\""},
    {Symbol::S_NE_SIGN, "\"<>\""},
    {Symbol::S_tNE, "tNE"},
    {Symbol::S_tEQU, "tEQU"},
    {Symbol::S_GT_SIGN, "\">\""},
    {Symbol::S_LT_SIGN, "\"<\""},
    {Symbol::S_GE_SIGN, "\">=\""},
    {Symbol::S_LE_SIGN, "\"<=\""},
    {Symbol::S_tLTE, "tLTE"},
    {Symbol::S_tGTE, "tGTE"},
    {Symbol::S_tLT, "tLT"},
    {Symbol::S_tGT, "tGT"},
    {Symbol::S_PLUS_SIGN, "\"+\""},
    {Symbol::S_MINUS_SIGN, "\"-\""},
    {Symbol::S_tMINUS, "tMINUS"},
    {Symbol::S_tPLUS, "tPLUS"},
    {Symbol::S_TIMES_SIGN, "\"*\""},
    {Symbol::S_DIVIDE_SIGN, "\"/\""},
    {Symbol::S_tDIV, "tDIV"},
    {Symbol::S_tMUL, "tMUL"},
    {Symbol::S_PERCENT_SIGN, "\"%\""},
    {Symbol::S_tPERCENT, "tPERCENT"},
    {Symbol::S_tUMINUS, "tUMINUS"},
};

constexpr bool InSymbolOrder() {
  for (size_t i = 0; i < std::size(kTerminals); ++i)
    if (kTerminals[i].symbol != static_cast<int>(i)) return false;
  return true;
}

// A terminal added to or moved in the grammar stops the build here until its
// name is written down.
static_assert(std::size(kTerminals) == kTerminalCount, "one name for each terminal of the parser");
static_assert(InSymbolOrder(), "the names are in the parser's symbol order");
// The last code the scanner knows is the parser's last terminal.
static_assert(Symbol::S_tUMINUS == kTerminalCount - 1, "token::kUminus is the last terminal");

}  // namespace

int TerminalSymbol(int code) {
  if (code <= 0) return Symbol::S_YYEOF;
  if (code > token::kUminus) return Symbol::S_YYUNDEF;
  return Parser::by_kind(static_cast<Parser::token_kind_type>(code)).kind();
}

const char* TerminalName(int symbol) {
  if (symbol < 0 || symbol >= kTerminalCount) return kTerminals[Symbol::S_YYUNDEF].name;
  return kTerminals[symbol].name;
}

}  // namespace exprfront
