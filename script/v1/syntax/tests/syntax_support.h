// Support of the syntax tests: tokens of a text, a parse of a text with its
// messages, and a compact print of a tree.
//
// Tree prints: a name as written, an int constant as its digits, a float
// with "f" after it ("2.5f"), a string in apostrophes, null as "null";
// operators as "(op left right)"; a call value "f(a b)" or "f.out(a)",
// named arguments "f(x=1)"; statements "a := e", "call f(...)",
// "if c then {...} else {...}", "for i = s to l step t do {...}",
// "indi n [formula]"; a statement list "{s1; s2}"; a domain "d::".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "script/v1/syntax/lexer_internal.h"
#include "script/v1/syntax/parser_internal.h"
#include "script/v1/tests/v1_support.h"

namespace qor_script_v1_test {

using namespace qor_script_v1;

inline std::vector<Token> Lex(const std::u16string& text, size_t raw_after = SIZE_MAX) {
  BufferScript source(text);
  Lexer lexer(source);
  std::vector<Token> tokens;
  Token token;
  do {
    lexer.Next(token);
    tokens.push_back(token);
    if (tokens.size() == raw_after) lexer.BeginRawText();
  } while (token.kind != TokenKind::End && tokens.size() < 10000);
  return tokens;
}

struct ParseResult {
  unsigned errors = 0;
  std::shared_ptr<ParseTree> tree;
  std::vector<std::string> messages;  // GBK, as the client got them
};

inline ParseResult ParseText(const std::u16string& text) {
  RecordingClient client;
  ParseContext context;
  context.client = &client;
  context.task_id = 3;
  BufferScript source(text);
  ParseResult result;
  result.errors = Parser().Parse(source, context, result.tree);
  for (const std::string& notice : client.Notices()) result.messages.push_back(notice.substr(7));
  return result;
}

inline std::string Print(const ParseTree* node);

inline std::string PrintArguments(const Arguments& args) {
  std::string out = "(";
  bool first = true;
  for (const auto& e : args.positional) {
    out += (first ? "" : " ") + Print(e.get());
    first = false;
  }
  for (const auto& [name, e] : args.named) {
    out += (first ? "" : " ") + Narrow(name) + "=" + Print(e.get());
    first = false;
  }
  return out + ")";
}

inline std::string PrintCall(const FunctionCall& call) {
  return (call.domain.empty() ? "" : Narrow(call.domain) + "::") + Narrow(call.name);
}

inline std::string Print(const ParseTree* node) {
  if (!node) return "-";
  static const char* const kArith[] = {"+", "-", "*", "/"};
  static const char* const kLogic[] = {">", "<", ">=", "<=", "=", "<>", "and", "or"};
  if (auto* a = dynamic_cast<const Arithmetic*>(node)) {
    return std::string("(") + kArith[a->code] + " " + Print(a->left.get()) + " " + Print(a->right.get()) +
           ")";
  }
  if (auto* l = dynamic_cast<const Logic*>(node)) {
    return std::string("(") + kLogic[l->code] + " " + Print(l->left.get()) + " " + Print(l->right.get()) +
           ")";
  }
  if (auto* m = dynamic_cast<const Submatrix*>(node)) {
    return Narrow(m->value.StrView()) + "[" + Print(m->column.get()) + "]";
  }
  if (auto* b = dynamic_cast<const BracketExp*>(node)) {
    std::string out = PrintCall(b->call);
    if (!b->value.IsNull()) out += "." + Narrow(b->value.StrView());
    return out + PrintArguments(*b->call.arguments);
  }
  if (auto* e = dynamic_cast<const Exp*>(node)) {
    switch (e->kind) {
      case Exp::kNull: return "null";
      case Exp::kIdentifier: return Narrow(e->value.StrView());
      default: break;
    }
    switch (e->value.Type()) {
      case ValueType::Int: return Narrow(e->value.StrView());
      case ValueType::Float: return Narrow(e->value.StrView()) + "f";
      case ValueType::String: return "'" + Narrow(e->value.StrView()) + "'";
      default: return "?";
    }
  }
  if (auto* c = dynamic_cast<const FunctionCall*>(node)) {
    return "call " + PrintCall(*c) + PrintArguments(*c->arguments);
  }
  if (auto* list = dynamic_cast<const Instructions*>(node)) {
    std::string out = "{";
    for (size_t i = 0; i < list->statements.size(); ++i) {
      out += (i ? "; " : "") + Print(list->statements[i].get());
    }
    return out + "}";
  }
  if (auto* v = dynamic_cast<const Evaluate*>(node))
    return Narrow(v->name) + " := " + Print(v->value.get());
  if (auto* s = dynamic_cast<const Selection*>(node)) {
    std::string out = "if " + Print(s->condition.get()) + " then " + Print(s->then_branch.get());
    if (s->else_branch) out += " else " + Print(s->else_branch.get());
    return out;
  }
  if (auto* f = dynamic_cast<const ForStatement*>(node)) {
    return "for " + Narrow(f->variable) + " = " + Print(f->start.get()) + " to " + Print(f->limit.get()) +
           " step " + Print(f->step.get()) + " do " + Print(f->body.get());
  }
  if (auto* i = dynamic_cast<const CustomIndicator*>(node)) {
    return "indi " + Narrow(i->name) + " [" + Narrow(i->formula) + "]";
  }
  return "?";
}

}  // namespace qor_script_v1_test
