// The parser of the second script language, by hand: recursive descent for
// statements and blocks, precedence climbing for expressions.
//
//   module    { "function" NAME "(" [NAME {"," NAME}] ")" {statement} "end"
//             | statement }
//   statement NAME "=" expr ";" | NAME "[" expr "," expr "]" "=" expr ";"
//             | call ";" | "return" [expr] ";" | "break" ";" | ";"
//             | "if" "(" expr ")" block {"else" "if" "(" expr ")" block}
//               ["else" block]
//             | "while" "(" expr ")" block
//   block     "{" {statement} "}"
//   call      NAME "(" [args] ")" | "this" "." NAME "(" [args] ")"
//   expr      binary operators, loosest first: "or"; "and"; "=" "<>" "<"
//             ">" "<=" ">=" ; "+" "-"; "*" "/"; all left-associative; then
//             unary "-" and "not"; then primary {"[" expr "," expr "]"}
//   primary   NUMBER | STRING | "null" | NAME | call | "(" expr ")"
//
// "end" closes only a function. Parse stops at the first syntax error,
// appended to diagnostics, and returns false. Nesting deeper than
// kMaxNesting, counted over blocks and expressions, and an expression tree
// deeper than it are errors, so no input runs the parser (or the stages
// after it) out of stack.
#pragma once

#include <vector>

#include "script/v2/diagnostic_internal.h"
#include "script/v2/syntax_internal.h"
#include "script/v2/token_internal.h"

namespace qor_script_v2 {

bool Parse(const std::vector<Token>& tokens, ModuleSyntax* module, Diagnostics* diagnostics);

}  // namespace qor_script_v2
