// The tokens of the second script language, as the lexer makes them.
#pragma once

#include <cstdint>
#include <string>

namespace qor_script_v2 {

enum class Tok : uint8_t {
  kEof,
  kName,
  kInt,
  kFloat,
  kString,
  // Keywords. None but "end" holds the letters "end": a host cuts a function
  // out of its text at the first "end".
  kFunction,
  kEnd,
  kIf,
  kElse,
  kWhile,
  kBreak,
  kReturn,
  kAnd,
  kOr,
  kNot,
  kNull,
  kThis,
  // Punctuation.
  kLParen,
  kRParen,
  kLBrace,
  kRBrace,
  kLBracket,
  kRBracket,
  kComma,
  kSemicolon,
  kDot,
  kAssign,  // "=": assignment in a statement, equality in an expression
  kNe,
  kLt,
  kGt,
  kLe,
  kGe,
  kPlus,
  kMinus,
  kStar,
  kSlash,
};

struct Token {
  Tok kind = Tok::kEof;
  std::string text;  // a name, or a string's characters after its escapes
  int64_t int_value = 0;
  float float_value = 0;
  int line = 0;
  int column = 0;
};

// How a token kind reads in a message ("')'", "名称" ...); GBK.
const char* TokenName(Tok kind);

}  // namespace qor_script_v2
