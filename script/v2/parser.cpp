/*
 * Turns a token list into a syntax tree in one pass, looking at most one token past the current
 * one. Parse runs Module, which sorts functions and top-level statements into the ModuleSyntax;
 * statements call Expression for their values and Block for their bodies. The first error is
 * thrown as a SyntaxError from whatever depth it occurs at and becomes one diagnostic in Parse.
 * Two separate limits guard depth: Nest counts the live recursion, and Deepen measures the
 * finished tree.
 */
#include <algorithm>
#include <string>
#include <utility>

#include "script/v2/parser_internal.h"

namespace qor_script_v2 {

namespace {

// Unwinds the parse to Parse, which reports it.
struct SyntaxError {
  Diagnostic diagnostic;
};

// Binding strength of a binary operator; 0 for a token that is none.
int Precedence(Tok kind) {
  switch (kind) {
    case Tok::kOr: return 1;
    case Tok::kAnd: return 2;
    // The token that assigns in a statement means equality inside an expression. Statement
    // consumes the first one itself, so a = b = c; stores the result of comparing b with c.
    case Tok::kAssign:
    case Tok::kNe:
    case Tok::kLt:
    case Tok::kGt:
    case Tok::kLe:
    case Tok::kGe: return 3;
    case Tok::kPlus:
    case Tok::kMinus: return 4;
    case Tok::kStar:
    case Tok::kSlash: return 5;
    default: return 0;
  }
}

class Parser {
 public:
  explicit Parser(const std::vector<Token>& tokens) : tokens_(tokens) {}

  void Module(ModuleSyntax* module) {
    // The token list must end in kEof: Take stays on the last token, so without it this loop could
    // keep seeing the same token.
    while (Peek().kind != Tok::kEof) {
      if (Peek().kind == Tok::kFunction) {
        module->functions.push_back(Function());
      } else if (Peek().kind == Tok::kEnd) {
        // Statement would refuse this token as well; the test is here to give a more exact
        // message.
        Fail(Peek(), "多余的'end'：'end'只结束函数");
      } else {
        Statement(&module->top);
      }
    }
  }

 private:
  const Token& Peek(size_t ahead = 0) const {
    // Clamping to the last token lets Peek(1) be asked at the end of input. The list must not be
    // empty, or size() - 1 would wrap around.
    return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
  }
  // The reference points into tokens_, which does not change during the parse, so it stays valid
  // after later calls to Take.
  const Token& Take() {
    const Token& t = Peek();
    if (pos_ < tokens_.size() - 1) ++pos_;
    return t;
  }
  bool Accept(Tok kind) {
    if (Peek().kind != kind) return false;
    Take();
    return true;
  }
  [[noreturn]] void Fail(const Token& at, std::string text) {
    throw SyntaxError{Diagnostic{std::move(text), at.line, at.column}};
  }
  const Token& Expect(Tok kind) {
    if (Peek().kind != kind)
      Fail(Peek(), std::string("应为") + TokenName(kind) + "，却是" + TokenName(Peek().kind));
    return Take();
  }

  // Counts one level of nesting while it lives.
  class Nest {
   public:
    Nest(Parser* parser, const Token& at) : parser_(parser) {
      // If this throws, the destructor does not run and the count stays one too high, which has no
      // effect because Fail abandons the whole parse.
      if (++parser_->nesting_ > kMaxNesting) parser_->Fail(at, "嵌套太深");
    }
    ~Nest() { --parser_->nesting_; }

   private:
    Parser* parser_;
  };

  FunctionSyntax Function() {
    const Token& keyword = Take();
    FunctionSyntax f;
    f.line = keyword.line;
    f.column = keyword.column;
    f.name = Expect(Tok::kName).text;
    Expect(Tok::kLParen);
    if (Peek().kind != Tok::kRParen) {
      do {
        // Tested before the push, so exactly kMaxArguments parameters are still accepted.
        if (f.params.size() >= kMaxArguments) Fail(Peek(), "参数太多");
        f.params.push_back(Expect(Tok::kName).text);
      } while (Accept(Tok::kComma));
    }
    Expect(Tok::kRParen);
    while (Peek().kind != Tok::kEnd) {
      // The function's end is consumed only after the loop, so these two tests name the function
      // that was left open, or the nested one, before Statement gives its general error.
      if (Peek().kind == Tok::kEof) Fail(Peek(), "函数" + f.name + "缺少'end'");
      if (Peek().kind == Tok::kFunction) Fail(Peek(), "函数内不能定义函数");
      Statement(&f.body);
    }
    Take();
    return f;
  }

  std::vector<Stmt> Block() {
    // Held until the block returns, so blocks inside blocks add up while blocks that follow one
    // another do not.
    Nest nest(this, Peek());
    Expect(Tok::kLBrace);
    std::vector<Stmt> body;
    while (!Accept(Tok::kRBrace)) {
      if (Peek().kind == Tok::kEof) Fail(Peek(), "缺少'}'");
      if (Peek().kind == Tok::kEnd) Fail(Peek(), "缺少'}'：'end'只结束函数");
      if (Peek().kind == Tok::kFunction) Fail(Peek(), "块内不能定义函数");
      Statement(&body);
    }
    return body;
  }

  // Appends to out only once the statement is complete. A lone semicolon is consumed and adds
  // nothing.
  void Statement(std::vector<Stmt>* out) {
    const Token& first = Peek();
    Stmt s;
    s.line = first.line;
    s.column = first.column;
    switch (first.kind) {
      case Tok::kSemicolon: Take(); return;
      case Tok::kName:
        // A name can begin three kinds of statement, and the token after it decides which before
        // anything is consumed.
        if (Peek(1).kind == Tok::kAssign) {
          s.kind = StmtKind::kAssign;
          s.name = Take().text;
          Take();
          s.value = Expression();
        } else if (Peek(1).kind == Tok::kLBracket) {
          s.kind = StmtKind::kCellAssign;
          s.name = Take().text;
          Take();
          s.row = Expression();
          Expect(Tok::kComma);
          s.column_expr = Expression();
          Expect(Tok::kRBracket);
          // Only one pair of indices may stand on the left: in m[1,2][3,4] = 5; the second bracket
          // fails here.
          Expect(Tok::kAssign);
          s.value = Expression();
        } else if (Peek(1).kind == Tok::kLParen) {
          s.kind = StmtKind::kCall;
          s.value = Call();
        } else {
          Fail(Peek(1), std::string("名称后应为'='、'['或'('，却是") + TokenName(Peek(1).kind));
        }
        Expect(Tok::kSemicolon);
        break;
      case Tok::kThis:
        s.kind = StmtKind::kCall;
        s.value = ObjectCall();
        Expect(Tok::kSemicolon);
        break;
      case Tok::kReturn:
        Take();
        s.kind = StmtKind::kReturn;
        // A bare return leaves value unset.
        if (Peek().kind != Tok::kSemicolon) s.value = Expression();
        Expect(Tok::kSemicolon);
        break;
      case Tok::kBreak:
        Take();
        s.kind = StmtKind::kBreak;
        Expect(Tok::kSemicolon);
        break;
      case Tok::kIf:
        s.kind = StmtKind::kIf;
        Take();
        // Each else if adds an arm in this loop and does not recurse, so a long chain stays flat
        // and uses up no nesting.
        while (true) {
          IfArm arm;
          Expect(Tok::kLParen);
          arm.condition = Expression();
          Expect(Tok::kRParen);
          arm.body = Block();
          s.arms.push_back(std::move(arm));
          if (!Accept(Tok::kElse)) break;
          if (!Accept(Tok::kIf)) {
            // Tells an empty else block from a missing one.
            s.has_else = true;
            s.else_body = Block();
            break;
          }
        }
        break;
      case Tok::kWhile:
        s.kind = StmtKind::kWhile;
        Take();
        Expect(Tok::kLParen);
        s.value = Expression();
        Expect(Tok::kRParen);
        s.body = Block();
        break;
      default: Fail(first, std::string("此处不能开始语句：") + TokenName(first.kind));
    }
    out->push_back(std::move(s));
  }

  static std::unique_ptr<Expr> Node(ExprKind kind, const Token& at) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->line = at.line;
    e->column = at.column;
    return e;
  }
  // Sets the node's depth from its children's; too deep a tree is an error.
  void Deepen(Expr* e, const Token& at) {
    // Needed besides Nest because a chain such as 1 + 1 + 1 is parsed by a loop, with little
    // recursion, yet builds a tree one level deeper per operator. The children must already be
    // attached and have their own depths.
    int depth = 0;
    for (const auto& a : e->args) depth = std::max(depth, a->depth);
    e->depth = depth + 1;
    if (e->depth > kMaxNesting) Fail(at, "表达式嵌套太深");
  }

  void Arguments(Expr* call) {
    Expect(Tok::kLParen);
    if (Peek().kind != Tok::kRParen) {
      do {
        if (call->args.size() >= kMaxArguments) Fail(Peek(), "参数太多");
        call->args.push_back(Expression());
      } while (Accept(Tok::kComma));
    }
    Expect(Tok::kRParen);
  }

  std::unique_ptr<Expr> Call() {
    const Token& name = Take();
    auto e = Node(ExprKind::kCall, name);
    e->text = name.text;
    Arguments(e.get());
    Deepen(e.get(), name);
    return e;
  }

  std::unique_ptr<Expr> ObjectCall() {
    const Token& keyword = Take();
    Expect(Tok::kDot);
    const Token& method = Expect(Tok::kName);
    auto e = Node(ExprKind::kObjectCall, keyword);
    e->text = method.text;
    Arguments(e.get());
    Deepen(e.get(), keyword);
    return e;
  }

  // Takes operators that bind at least as tightly as min_precedence. In 1 + 2 * 3 the right side
  // is parsed with minimum 5, so it takes the * and yields 2 * 3.
  std::unique_ptr<Expr> Expression(int min_precedence = 1) {
    std::unique_ptr<Expr> left = Unary();
    while (true) {
      const Token& op = Peek();
      const int precedence = Precedence(op.kind);
      if (precedence == 0 || precedence < min_precedence) return left;
      Take();
      // The + 1 makes equal operators group to the left: in 1 - 2 - 3 the right side needs 5,
      // stops at the second minus (4), and the loop builds (1 - 2) - 3.
      std::unique_ptr<Expr> right = Expression(precedence + 1);
      auto e = Node(ExprKind::kBinary, op);
      e->op = op.kind;
      e->args.push_back(std::move(left));
      e->args.push_back(std::move(right));
      Deepen(e.get(), op);
      left = std::move(e);
    }
  }

  std::unique_ptr<Expr> Unary() {
    // Parentheses, indices, arguments and repeated unary signs all come back through Unary, so
    // counting here covers the recursion of expressions.
    Nest nest(this, Peek());
    const Token& op = Peek();
    if (op.kind == Tok::kMinus || op.kind == Tok::kNot) {
      Take();
      auto e = Node(ExprKind::kUnary, op);
      e->op = op.kind;
      // The operand is another Unary, not an Expression, so the sign binds tighter than binary
      // operators: not a = b means (not a) = b. Indexing binds tighter still, so -m[1,2] negates
      // the cell.
      e->args.push_back(Unary());
      Deepen(e.get(), op);
      return e;
    }
    std::unique_ptr<Expr> e = Primary();
    // Looping lets a cell that holds a matrix be indexed again: m[1,2][3,4] becomes a cell of a
    // cell. The arguments are stored as matrix, row, column.
    while (Peek().kind == Tok::kLBracket) {
      const Token& open = Take();
      auto cell = Node(ExprKind::kCell, open);
      // Reported where the matrix is named.
      cell->line = e->line;
      cell->column = e->column;
      cell->args.push_back(std::move(e));
      cell->args.push_back(Expression());
      Expect(Tok::kComma);
      cell->args.push_back(Expression());
      Expect(Tok::kRBracket);
      Deepen(cell.get(), open);
      e = std::move(cell);
    }
    return e;
  }

  std::unique_ptr<Expr> Primary() {
    const Token& t = Peek();
    switch (t.kind) {
      case Tok::kInt: {
        auto e = Node(ExprKind::kInt, Take());
        e->int_value = t.int_value;
        return e;
      }
      case Tok::kFloat: {
        auto e = Node(ExprKind::kFloat, Take());
        e->float_value = t.float_value;
        return e;
      }
      case Tok::kString: {
        auto e = Node(ExprKind::kString, Take());
        e->text = t.text;
        return e;
      }
      case Tok::kNull: return Node(ExprKind::kNull, Take());
      case Tok::kName: {
        if (Peek(1).kind == Tok::kLParen) return Call();
        auto e = Node(ExprKind::kName, Take());
        e->text = t.text;
        return e;
      }
      case Tok::kThis: return ObjectCall();
      case Tok::kLParen: {
        Take();
        // Parentheses leave no node of their own; they matter only through the shape of the tree
        // inside.
        std::unique_ptr<Expr> e = Expression();
        Expect(Tok::kRParen);
        return e;
      }
      default: Fail(t, std::string("应为表达式，却是") + TokenName(t.kind));
    }
  }

  const std::vector<Token>& tokens_;
  size_t pos_ = 0;
  int nesting_ = 0;
};

}  // namespace

bool Parse(const std::vector<Token>& tokens, ModuleSyntax* module, Diagnostics* diagnostics) {
  // An empty list counts as an empty module, and Peek could not handle it.
  if (tokens.empty()) return true;
  try {
    Parser(tokens).Module(module);
    return true;
  } catch (const SyntaxError& e) {
    // What was parsed before the error stays in module, so a caller must go by the return value.
    diagnostics->push_back(e.diagnostic);
    return false;
  }
}

}  // namespace qor_script_v2
