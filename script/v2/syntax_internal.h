// The parse tree of one module of the second script language, as the parser
// builds it and the semantic check and the IR builder read it. Every node
// keeps the line and column of its first token (an operator's for a binary
// node), where its errors are reported. Depths are bounded by the parser
// (kMaxNesting), so walking a tree recursively is safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/v2/token_internal.h"

namespace qor_script_v2 {

// Nesting of blocks and expressions, and the depth of an expression tree,
// beyond which a text is refused.
constexpr int kMaxNesting = 200;
// Arguments of one call, parameters of one function.
constexpr size_t kMaxArguments = 255;

enum class ExprKind : uint8_t {
  kInt,
  kFloat,
  kString,
  kNull,
  kName,
  kCall,        // text: the function; args
  kObjectCall,  // this.text(args)
  kCell,        // args: matrix, row, column
  kUnary,       // op: kMinus or kNot; args[0]
  kBinary,      // op; args[0], args[1]; kAnd and kOr short-circuit
};

struct Expr {
  ExprKind kind = ExprKind::kNull;
  Tok op = Tok::kEof;
  int line = 0;
  int column = 0;
  int depth = 1;  // of the tree below and including this node
  int64_t int_value = 0;
  float float_value = 0;
  std::string text;
  std::vector<std::unique_ptr<Expr>> args;
};

enum class StmtKind : uint8_t {
  kAssign,      // name = value
  kCellAssign,  // name[row, column] = value
  kCall,        // call (a kCall or kObjectCall), its value dropped
  kReturn,      // value may be null: return;
  kIf,          // arms, then else_body when has_else
  kWhile,       // value: the condition; body
  kBreak,
};

struct Stmt;

struct IfArm {
  std::unique_ptr<Expr> condition;
  std::vector<Stmt> body;
};

struct Stmt {
  StmtKind kind = StmtKind::kBreak;
  int line = 0;
  int column = 0;
  std::string name;
  std::unique_ptr<Expr> value;
  std::unique_ptr<Expr> row;
  std::unique_ptr<Expr> column_expr;
  std::vector<IfArm> arms;
  bool has_else = false;
  std::vector<Stmt> else_body;
  std::vector<Stmt> body;
};

struct FunctionSyntax {
  std::string name;
  std::vector<std::string> params;
  int line = 0;
  int column = 0;
  std::vector<Stmt> body;
};

struct ModuleSyntax {
  std::vector<FunctionSyntax> functions;
  std::vector<Stmt> top;  // the top-level statements, in order
};

}  // namespace qor_script_v2
