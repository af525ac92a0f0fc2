/*
 * Turns one grammar alternative, with the stack entries of its symbols, into a tree. Reduce finds
 * those entries on top of the stack, lets Build make a node from their tokens and trees or pass a
 * tree on, and only then pops them. Growing trees such as lists and argument sets are changed in
 * place and passed on as the same object. Some nodes are finished by a later reduction: a call
 * gets its domain, and a loop its body and step, after it was made. The indices into the entries
 * therefore have to match the order of symbols in the grammar.
 */
#include "script/v1/syntax/tree_builder_internal.h"

#include <utility>

#include "platform/debug/check.h"
#include "script/v1/syntax/grammar_internal.h"

namespace qor_script_v1 {

namespace {

// The longest alternative read below is "if" with "else", whose last entry is e[5].
constexpr int kMaxAlternativeLength = 6;

// The cast itself is unchecked; the check before it is the only test of the type. An entry without
// a tree passes as a null pointer, which the arguments of "( )" rely on.
template <class T>
std::shared_ptr<T> As(const ParseStackEntry& entry) {
  QOR_DCHECK(!entry.tree || std::dynamic_pointer_cast<T>(entry.tree));
  return std::static_pointer_cast<T>(entry.tree);
}

// The top entries of the stack, e[0] the deepest, read in place.
class Entries {
 public:
  // Nothing is copied, so an Entries must not be used once the stack is popped.
  Entries(const ParseStack& stack, size_t first) : stack_(stack), first_(first) {}
  const ParseStackEntry& operator[](size_t i) const { return stack_[first_ + i]; }

 private:
  const ParseStack& stack_;
  size_t first_;
};

// The operator is the middle entry, and the node takes its line, so an expression spread over
// several lines reports the line of the operator.
std::shared_ptr<ParseTree> Binary(const Entries& e, bool arithmetic, int32_t code) {
  auto left = As<Exp>(e[0]);
  auto right = As<Exp>(e[2]);
  const int32_t line = e[1].token.line;
  if (arithmetic) return std::make_shared<Arithmetic>(std::move(left), std::move(right), code, line);
  return std::make_shared<Logic>(std::move(left), std::move(right), code, line);
}

// The tree of alternative (n, a) over its entries.
std::shared_ptr<ParseTree> Build(int32_t n, int32_t a, const Entries& e) {
  switch (n) {
    case kScript: return e[0].tree;
    case kStatementList:
      if (a == 0) return std::make_shared<Instructions>(e[0].tree);
      // The list grows in place and the same object becomes the result, so a list of many
      // statements is not rebuilt for each one.
      As<Instructions>(e[0])->Append(e[1].tree);
      return e[0].tree;
    case kStatement:
      switch (a) {
        case 0: return std::make_shared<Evaluate>(As<Exp>(e[2]), e[0].token);
        // The call was already built by its own reduction, without a domain. The name comes from
        // the value of the prefix's Exp, and the line moves back to where the prefix starts.
        case 2: {
          auto domain = As<Exp>(e[0]);
          auto call = As<FunctionCall>(e[1]);
          call->domain = std::u16string(domain->value.StrView());
          call->line = domain->line;
          return call;
        }
        default:  // 2.1, 2.3 to 2.5
          return e[0].tree;
      }
    case kNumberLiteral: {
      if (a == 0) return e[0].tree;
      auto integer = As<Exp>(e[0]);
      // The float is joined as text, so digits keep their places: "-2", "." and "05" make "-2.05".
      // The sign is already in the integer's text.
      std::u16string text(integer->value.StrView());
      text += u'.';
      text += e[2].token.text;
      return Exp::Constant(Value(std::u16string_view(text), ValueType::Float), integer->line);
    }
    case kIntegerLiteral:
      if (a == 0) return Exp::Literal(e[0].token, ValueType::Int);
      {
        // The stack entry is read-only, so the sign goes into a copy of the digits' token; "-" and
        // "5" become the one constant "-5", on the line of the digits.
        Token negative = e[1].token;
        negative.text.insert(negative.text.begin(), u'-');
        return Exp::Literal(negative, ValueType::Int);
      }
    case kExpression: return a == 0 ? Exp::Null(e[0].token.line) : e[0].tree;
    case kPrimary:
      switch (a) {
        case 0: return Exp::Name(e[0].token, Exp::kIdentifier);
        case 3: {
          auto domain = As<Exp>(e[0]);
          auto value = As<BracketExp>(e[1]);
          value->call.domain = std::u16string(domain->value.StrView());
          // Both the value and the call inside it carry a line; they are moved together to the
          // start of the domain.
          value->line = value->call.line = domain->line;
          return value;
        }
        case 4: return e[1].tree;
        case 5: return Exp::Literal(e[0].token, ValueType::String);
        case 6: return std::make_shared<Submatrix>(As<Exp>(e[2]), e[0].token);
        default:  // 6.1, 6.2
          return e[0].tree;
      }
    case kTerm:
      // Alternative 0 of each operator level hands its tree up unchanged, so a lone name passes
      // through all of them without gaining a node.
      if (a == 0) return e[0].tree;
      return Binary(e, true, a == 1 ? Arithmetic::kMul : Arithmetic::kDiv);
    case kSum:
      if (a == 0) return e[0].tree;
      return Binary(e, true, a == 1 ? Arithmetic::kAdd : Arithmetic::kSub);
    case kComparison: {
      // Indexed by the alternative's number; the 0 in front only fills the place of alternative 0,
      // which never looks it up.
      static constexpr int32_t kCodes[] = {0, Logic::kLess, Logic::kGreat, Logic::kLessEqul,
                                           Logic::kGreatEqul};
      return a == 0 ? e[0].tree : Binary(e, false, kCodes[a]);
    }
    case kEquality:
      if (a == 0) return e[0].tree;
      return Binary(e, false, a == 1 ? Logic::kEqul : Logic::kNotEqul);
    case kConjunction: return a == 0 ? e[0].tree : Binary(e, false, Logic::kAnd);
    case kDisjunction: return a == 0 ? e[0].tree : Binary(e, false, Logic::kOr);
    case kParenArguments: return a == 0 ? nullptr : e[1].tree;
    case kArgumentList: return e[0].tree;
    case kPositionalArguments:
      if (a == 0) return Arguments::MakePositional(As<Exp>(e[0]));
      // As with statements, the existing Arguments object is extended and passed on.
      As<Arguments>(e[0])->AppendPositional(As<Exp>(e[2]));
      return e[0].tree;
    case kNamedArguments:
      if (a == 0) return Arguments::MakeNamed(e[0].token, As<Exp>(e[2]));
      As<Arguments>(e[0])->AddNamed(e[2].token.text, As<Exp>(e[4]));
      return e[0].tree;
    // The name is kept as a constant's value, where the two domain actions above read it back with
    // StrView.
    case kDomainPrefix: return Exp::Name(e[0].token, Exp::kConstant);
    case kCallStatement:
      switch (a) {
        case 0:
        case 1: return std::make_shared<FunctionCall>(e[0].token, nullptr);
        default:  // 18.2, 18.3
          return std::make_shared<FunctionCall>(e[0].token, As<Arguments>(e[1]));
      }
    case kCallValue: {
      if (a == 0) return std::make_shared<BracketExp>(e[0].token, As<Arguments>(e[1]));
      auto value = std::make_shared<BracketExp>(e[0].token, As<Arguments>(e[3]));
      // In "f.out(a)" e[2] is "out"; it goes into the value, while e[0] names the function.
      value->value = Value(std::u16string_view(e[2].token.text));
      return value;
    }
    case kIfStatement:
      return std::make_shared<Selection>(As<Exp>(e[1]), As<Instructions>(e[3]),
                                         a == 1 ? As<Instructions>(e[5]) : nullptr, e[0].token.line);
    case kForLoop: {
      // The range has already made the loop with its variable, start and limit; this reduction
      // adds what was still open.
      auto loop = As<ForStatement>(e[1]);
      if (a == 0) {
        loop->body = As<Instructions>(e[3]);
        // Without a step the loop counts by 1. No token stands for that constant, so its line is
        // -1.
        loop->step = Exp::Constant(Value(1), -1);
      } else {
        loop->body = As<Instructions>(e[4]);
        loop->step = As<Exp>(e[2]);
      }
      loop->line = e[0].token.line;
      return loop;
    }
    case kForRange: return std::make_shared<ForStatement>(e[0].token.text, As<Exp>(e[2]), As<Exp>(e[4]));
    case kForStep: return e[2].tree;
    // A single statement is wrapped in a list of its own, which is why branches and loop bodies
    // can be cast to Instructions above.
    case kBlock: return a == 0 ? std::make_shared<Instructions>(e[0].tree) : e[1].tree;
    case kIndicatorDefinition: As<CustomIndicator>(e[0])->formula = e[2].token.text; return e[0].tree;
    case kIndicatorHeader: return std::make_shared<CustomIndicator>(e[1].token);
    default: QOR_DCHECK_MSG(false, "no such nonterminal"); return nullptr;
  }
}

}  // namespace

void TreeBuilder::Reduce(int32_t nonterminal, int32_t alternative) {
  result_.reset();
  const Alternative& rhs = BuildGrammar().alternatives[nonterminal][alternative];
  const size_t length = rhs.size();
  // The comparison is strict: at least one entry must remain under those of the alternative.
  QOR_DCHECK(length <= kMaxAlternativeLength && stack_.size() > length);
  // With 10 entries and 3 symbols, e[0] is stack entry 7. Build has to run before the pops because
  // it reads the entries in place; the new tree shares ownership of the subtrees it keeps.
  result_ = Build(nonterminal, alternative, Entries(stack_, stack_.size() - length));
  for (size_t i = 0; i < length; ++i) stack_.pop_back();
}

}  // namespace qor_script_v1
