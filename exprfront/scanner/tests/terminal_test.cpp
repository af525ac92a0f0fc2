// The scanner's terminals against the generated parser: each name is the
// parser's own, each code translates to the parser's symbol.
#include <gtest/gtest.h>

#include <string>

#include "exprfront/scanner/token_internal.h"

namespace exprfront_test {
namespace {

using exprfront::Parser;
using exprfront::TerminalName;
using exprfront::TerminalSymbol;
namespace token = exprfront::token;

// A name of bison's token table as the parser's bare name: the quotes of an
// alias dropped and its escapes read.
std::string BareName(const std::string& name) {
  if (name.size() < 2 || name.front() != '"' || name.back() != '"') return name;
  std::string out;
  for (size_t i = 1; i + 1 < name.size(); ++i) {
    if (name[i] == '\\' && i + 2 < name.size()) {
      char next = name[++i];
      out += next == 'n' ? '\n' : next;
    } else {
      out += name[i];
    }
  }
  return out;
}

TEST(TerminalTest, NamesAreTheParsersOwn) {
  for (int symbol = 0; symbol < exprfront::kTerminalCount; ++symbol) {
    std::string parsers = Parser::symbol_name(static_cast<Parser::symbol_kind_type>(symbol));
    if (symbol == Parser::symbol_kind::S_YYUNDEF) {
      // The parser calls it "invalid token"; our messages name it "$undefined".
      EXPECT_EQ(parsers, "invalid token");
      EXPECT_STREQ(TerminalName(symbol), "$undefined");
      continue;
    }
    EXPECT_EQ(BareName(TerminalName(symbol)), parsers) << "symbol " << symbol;
  }
}

TEST(TerminalTest, CodesTranslateAsTheParserTranslatesThem) {
  struct Row {
    int code;
    int symbol;
  };
  const Row rows[] = {
      {token::kEnd, 0},
      {-5, 0},
      {1, 2},
      {255, 2},
      {256, 1},
      {257, 2},
      {token::kFor, 3},
      {token::kUminus, exprfront::kTerminalCount - 1},
      {token::kUminus + 1, 2},
      {100000, 2},
  };
  for (const Row& row : rows) EXPECT_EQ(TerminalSymbol(row.code), row.symbol) << row.code;
  EXPECT_STREQ(TerminalName(TerminalSymbol(token::kNewLine)), "\"\\n\"");
  EXPECT_STREQ(TerminalName(TerminalSymbol(token::kVariable)), "\"varible\"");
  EXPECT_STREQ(TerminalName(TerminalSymbol(token::kId)), "tID");
  EXPECT_STREQ(TerminalName(-1), "$undefined");
  EXPECT_STREQ(TerminalName(exprfront::kTerminalCount), "$undefined");
}

}  // namespace
}  // namespace exprfront_test
