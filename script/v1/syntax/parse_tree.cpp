/*
 * Implements the nodes of the parse tree and two loops that run over them with explicit stacks, so
 * deep nesting does not deepen the call stack. Children lists what the walk meets, in order, and a
 * node puts itself in the list at each point where it wants a visit; WalkTree turns those entries
 * into Accept calls. DetachChildren hands over the children a node owns, which FreeChildren uses
 * to take a tree apart. The counters of a walk live in the nodes, so a tree can serve one walk at
 * a time.
 */
#include "script/v1/syntax/parse_tree_internal.h"

namespace qor_script_v1 {

ParseTree::~ParseTree() = default;

void ParseTree::Children(std::vector<ParseTree*>& out) { out.push_back(this); }

void ParseTree::DetachChildren(TreeList& out) { (void)out; }

void ParseTree::FreeChildren() {
  TreeList work;
  DetachChildren(work);
  // A chain of 1000 nested nodes is released in 1000 passes and not by 1000 destructors inside one
  // another. A node with another owner keeps its children, which that owner still needs.
  while (!work.empty()) {
    std::shared_ptr<ParseTree> node = std::move(work.back());
    work.pop_back();
    // The last owner takes the children first, so that the node's own
    // destructor finds none left to free.
    if (node && node.use_count() == 1) node->DetachChildren(work);
  }
}

namespace {

template <class T>
void Take(std::shared_ptr<T>& child, TreeList& out) {
  // The move leaves the member null, so detaching a second time hands nothing over, and null
  // children stay out of the list.
  if (child) out.push_back(std::move(child));
}

}  // namespace

// Exp

std::shared_ptr<Exp> Exp::Name(const Token& token, Kind kind) {
  return std::make_shared<Exp>(token.line, kind, Value(std::u16string_view(token.text)));
}

std::shared_ptr<Exp> Exp::Literal(const Token& token, ValueType type) {
  return std::make_shared<Exp>(token.line, kConstant, Value(std::u16string_view(token.text), type));
}

std::shared_ptr<Exp> Exp::Constant(const Value& value, int32_t line) {
  return std::make_shared<Exp>(line, kConstant, value);
}

std::shared_ptr<Exp> Exp::Null(int32_t line) { return std::make_shared<Exp>(line, kNull, Value()); }

void Exp::Accept(TreeVisitor& visitor) {
  visitor.SetCurrentLine(line);
  visitor.VisitExp(*this);
}

// BinaryExp, Arithmetic, Logic

void BinaryExp::Children(std::vector<ParseTree*>& out) {
  // The node comes after its operands: for a + b the walk visits a, then b, then the sum.
  out.push_back(left.get());
  out.push_back(right.get());
  out.push_back(this);
}

void BinaryExp::DetachChildren(TreeList& out) {
  Take(left, out);
  Take(right, out);
}

void Arithmetic::Accept(TreeVisitor& visitor) {
  visitor.SetCurrentLine(line);
  visitor.VisitArithmetic(*this);
}

void Logic::Accept(TreeVisitor& visitor) {
  visitor.SetCurrentLine(line);
  visitor.VisitLogic(*this);
}

// Submatrix

Submatrix::Submatrix(std::shared_ptr<Exp> column, const Token& name)
    : Exp(name.line, kCompound, Value(std::u16string_view(name.text))), column(std::move(column)) {}

void Submatrix::Children(std::vector<ParseTree*>& out) {
  // The node is visited twice, with visit_number 0 before the column and 1 after it.
  out.push_back(this);
  out.push_back(column.get());
  out.push_back(this);
}

void Submatrix::DetachChildren(TreeList& out) { Take(column, out); }

void Submatrix::Accept(TreeVisitor& visitor) {
  visitor.SetCurrentLine(line);
  visitor.VisitSubmatrix(*this);
}

// Arguments

std::shared_ptr<Arguments> Arguments::MakePositional(std::shared_ptr<Exp> first) {
  // A null first gives the list line -1 and still fills position 0.
  auto list = std::make_shared<Arguments>(first ? first->line : -1, kPositional);
  list->positional.push_back(std::move(first));
  return list;
}

std::shared_ptr<Arguments> Arguments::MakeNamed(const Token& name, std::shared_ptr<Exp> first) {
  auto list = std::make_shared<Arguments>(name.line, kNamed);
  list->named.emplace(name.text, std::move(first));
  return list;
}

bool Arguments::AddNamed(const std::u16string& name, std::shared_ptr<Exp> expression) {
  // emplace keeps the expression already stored under a name, so a repeated name returns false and
  // the first one stands.
  return named.emplace(name, std::move(expression)).second;
}

bool Arguments::MakePositional(const std::vector<Param>& records) {
  // Tested before anything moves, so a refusal leaves the list as it was. More names than records
  // means that some name has no record.
  if (records.size() < named.size()) return false;
  // Positions follow the records and not the call: with records a, b, c and the single argument b
  // = 5, the result is the default of a, then 5, then the default of c.
  for (const Param& record : records) {
    auto found = named.find(record.name);
    if (found != named.end()) {
      positional.push_back(std::move(found->second));
    } else {
      positional.push_back(Exp::Constant(record.default_value, line));
    }
  }
  named.clear();
  // Children picks its container by style, so the switch must go with the emptied map.
  style = kPositional;
  return true;
}

void Arguments::Children(std::vector<ParseTree*>& out) {
  // The last argument is listed first, so three positional arguments are visited as 3, 2, 1. The
  // list does not name itself, so WalkTree passes through it without calling Accept.
  if (style == kPositional) {
    for (auto it = positional.rbegin(); it != positional.rend(); ++it) out.push_back(it->get());
  } else {
    for (auto it = named.rbegin(); it != named.rend(); ++it) out.push_back(it->second.get());
  }
}

void Arguments::DetachChildren(TreeList& out) {
  for (auto& e : positional) Take(e, out);
  positional.clear();
  for (auto& [name, e] : named) Take(e, out);
  named.clear();
}

void Arguments::Accept(TreeVisitor& visitor) {
  visitor.SetCurrentLine(line);
  visitor.VisitList(*this);
}

// FunctionCall, BracketExp

FunctionCall::FunctionCall(const Token& name, std::shared_ptr<Arguments> arguments)
    : ParseTree(name.line),
      name(name.text),
      arguments(arguments ? std::move(arguments)
                          : std::make_shared<Arguments>(-1, Arguments::kPositional)) {}

std::u16string FunctionCall::DisplayName() const { return domain.empty() ? name : domain + u"::" + name; }

void FunctionCall::Children(std::vector<ParseTree*>& out) {
  out.push_back(this);
  out.push_back(arguments.get());
  out.push_back(this);
}

void FunctionCall::DetachChildren(TreeList& out) { Take(arguments, out); }

void FunctionCall::Accept(TreeVisitor& visitor) {
  visitor.SetCurrentLine(line);
  visitor.VisitFunctionCall(*this);
}

BracketExp::BracketExp(const Token& name, std::shared_ptr<Arguments> arguments)
    : Exp(name.line, kCompound, Value()), call(name, std::move(arguments)) {}

void BracketExp::Children(std::vector<ParseTree*>& out) {
  out.push_back(this);
  // call is a plain member and not an entry of the walk; its arguments are listed directly, and
  // this node is visited in its place, before and after them.
  out.push_back(call.arguments.get());
  out.push_back(this);
}

void BracketExp::DetachChildren(TreeList& out) { Take(call.arguments, out); }

void BracketExp::Accept(TreeVisitor& visitor) {
  visitor.SetCurrentLine(line);
  visitor.VisitBracketExp(*this);
}

// Statements

void Instructions::Children(std::vector<ParseTree*>& out) {
  for (auto& statement : statements) out.push_back(statement.get());
}

void Instructions::DetachChildren(TreeList& out) {
  for (auto& statement : statements) Take(statement, out);
  statements.clear();
}

void Instructions::Accept(TreeVisitor& visitor) {
  visitor.SetCurrentLine(line);
  visitor.VisitList(*this);
}

void Evaluate::Children(std::vector<ParseTree*>& out) {
  out.push_back(value.get());
  out.push_back(this);
}

void Evaluate::DetachChildren(TreeList& out) { Take(value, out); }

void Evaluate::Accept(TreeVisitor& visitor) {
  visitor.SetCurrentLine(line);
  visitor.VisitEvaluate(*this);
}

void Selection::Children(std::vector<ParseTree*>& out) {
  // Visit 0 comes after the condition, 1 after the then branch and 2 after the else branch. The
  // walk skips a null else branch, but visit 2 still comes, straight after visit 1.
  out.push_back(condition.get());
  out.push_back(this);
  out.push_back(then_branch.get());
  out.push_back(this);
  out.push_back(else_branch.get());
  out.push_back(this);
}

void Selection::DetachChildren(TreeList& out) {
  Take(condition, out);
  Take(then_branch, out);
  Take(else_branch, out);
}

void Selection::Accept(TreeVisitor& visitor) {
  visitor.SetCurrentLine(line);
  visitor.VisitSelection(*this);
}

void ForStatement::Children(std::vector<ParseTree*>& out) {
  // Visit 0 follows start, visit 1 follows limit and step, and visit 2 follows the body; a null
  // step drops out without shifting these numbers.
  out.push_back(start.get());
  out.push_back(this);
  out.push_back(limit.get());
  out.push_back(step.get());
  out.push_back(this);
  out.push_back(body.get());
  out.push_back(this);
}

void ForStatement::DetachChildren(TreeList& out) {
  Take(body, out);
  Take(start, out);
  Take(limit, out);
  Take(step, out);
}

void ForStatement::Accept(TreeVisitor& visitor) {
  visitor.SetCurrentLine(line);
  visitor.VisitFor(*this);
}

void CustomIndicator::Accept(TreeVisitor& visitor) {
  visitor.SetCurrentLine(line);
  visitor.VisitIndicator(*this);
}

// The walk

void WalkTree(ParseTree& root, TreeVisitor& visitor) {
  std::vector<ParseTree*> stack{&root};
  std::vector<ParseTree*> children;
  ParseTree* visiting = nullptr;
  try {
    while (!stack.empty()) {
      ParseTree* node = stack.back();
      stack.pop_back();
      // Zero means the node is not expanded yet. Its entries are pushed in reverse so that the
      // first one listed is popped first; a later pop finds a count above zero and is a visit.
      if (node->self_count == 0) {
        children.clear();
        node->Children(children);
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
          if (!*it) continue;
          if (*it == node) ++node->self_count;
          stack.push_back(*it);
        }
      } else {
        visiting = node;
        node->Accept(visitor);
        visiting = nullptr;
        // The number rises after Accept, so the visitor sees 0 on the first visit. Clearing both
        // after the last one makes the node ready for another walk.
        if (++node->visit_number == node->self_count) node->visit_number = node->self_count = 0;
      }
    }
  } catch (...) {
    // Every node part way through its visits still has an entry here.
    for (ParseTree* node : stack) node->visit_number = node->self_count = 0;
    // The node being visited has been popped, and on its last visit no entry of it is left on the
    // stack for the loop above to find.
    if (visiting) visiting->visit_number = visiting->self_count = 0;
    throw;
  }
}

}  // namespace qor_script_v1
