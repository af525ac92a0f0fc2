// The parse tree of the first script language: the nodes the parser's tree
// actions build (tree_builder_internal.h), the visitor that the semantic
// check and the instruction builder implement, and the walk that drives it.
//
// Nodes are shared: a parent holds its children through shared pointers, the
// parser's tree stack holds subtrees while it runs, and the caller finally
// holds the root. Freeing a tree never recurses, however deep it is: each
// node hands its children to an explicit work list when it dies.
//
// The walk (WalkTree) keeps its own stack of node pointers and never
// recurses. Every node lists its children in visiting order (Children),
// naming itself at the points where it wants to be visited; a node named k
// times is visited k times, and reads which visit this is from
// visit_number (0 to k - 1). Both counters are 0 outside a walk, so a tree
// can be walked again; a visitor that throws leaves them at 0 too. A node
// that does not name itself (Instructions, Arguments) is never visited.
//
//   node          children (visiting order)               visitor slot
//   Exp           itself                                  VisitExp
//   Arithmetic    left, right, itself                     VisitArithmetic
//   Logic         left, right, itself                     VisitLogic
//   Submatrix     itself, column, itself                  VisitSubmatrix
//   BracketExp    itself, the call's arguments, itself    VisitBracketExp
//   Arguments     its expressions from the last to the first
//   FunctionCall  itself, arguments, itself               VisitFunctionCall
//   Instructions  its statements in order
//   Evaluate      value, itself                           VisitEvaluate
//   Selection     condition, itself, then, itself, else, itself   VisitSelection
//   ForStatement  start, itself, limit, step, itself, body, itself VisitFor
//   CustomIndicator  itself                               VisitIndicator
// Empty children (an absent else-branch) are skipped.
//
// A tree belongs to one thread at a time: the walk writes its counters.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/v1/api/api.h"
#include "script/v1/syntax/token_internal.h"
#include "script/v1/value/value.h"

namespace qor_script_v1 {

class TreeVisitor;
class ParseTree;

using TreeList = std::vector<std::shared_ptr<ParseTree>>;

class ParseTree {
 public:
  explicit ParseTree(int32_t line) : line(line) {}
  ParseTree(const ParseTree&) = delete;
  ParseTree& operator=(const ParseTree&) = delete;
  virtual ~ParseTree();

  // Appends the children list to out (the base: the node itself).
  virtual void Children(std::vector<ParseTree*>& out);
  // Sets visitor's current line to line, then calls the node's slot.
  virtual void Accept(TreeVisitor& visitor) = 0;

  int32_t line;
  uint32_t visit_number = 0;
  uint32_t self_count = 0;

 protected:
  // Moves the node's shared children into out (called as the node dies).
  virtual void DetachChildren(TreeList& out);
  // For the destructor of every node that has children: frees them without
  // recursion.
  void FreeChildren();
};

// A simple expression, and the base of the compound ones.
class Exp : public ParseTree {
 public:
  enum Kind : int32_t { kCompound = 0, kConstant = 1, kVariable = 2, kIdentifier = 3, kNull = 4 };

  Exp(int32_t line, Kind kind, Value value) : ParseTree(line), kind(kind), value(std::move(value)) {}
  // A name (kIdentifier, a domain carrier kConstant, a sub-matrix kCompound):
  // the token's text as a string value, its line.
  static std::shared_ptr<Exp> Name(const Token& token, Kind kind);
  // A literal: Value(text, type) (Int for digits, String for a string).
  static std::shared_ptr<Exp> Literal(const Token& token, ValueType type);
  // A constant holding a copy of value.
  static std::shared_ptr<Exp> Constant(const Value& value, int32_t line);
  static std::shared_ptr<Exp> Null(int32_t line);

  void Accept(TreeVisitor& visitor) override;

  Kind kind;
  Value value;
};

// Arithmetic and Logic: two operands and an operator code.
class BinaryExp : public Exp {
 public:
  BinaryExp(std::shared_ptr<Exp> left, std::shared_ptr<Exp> right, int32_t code, int32_t line)
      : Exp(line, kCompound, Value()), left(std::move(left)), right(std::move(right)), code(code) {}
  ~BinaryExp() override { FreeChildren(); }
  void Children(std::vector<ParseTree*>& out) override;

  std::shared_ptr<Exp> left;
  std::shared_ptr<Exp> right;
  int32_t code;

 protected:
  void DetachChildren(TreeList& out) override;
};

class Arithmetic : public BinaryExp {
 public:
  enum Code : int32_t { kAdd = 0, kSub = 1, kMul = 2, kDiv = 3 };
  using BinaryExp::BinaryExp;
  void Accept(TreeVisitor& visitor) override;
};

class Logic : public BinaryExp {
 public:
  enum Code : int32_t {
    kGreat = 0,
    kLess = 1,
    kGreatEqul = 2,
    kLessEqul = 3,
    kEqul = 4,
    kNotEqul = 5,
    kAnd = 6,
    kOr = 7,
  };
  using BinaryExp::BinaryExp;
  void Accept(TreeVisitor& visitor) override;
};

// name[column]: value holds the matrix variable's name.
class Submatrix : public Exp {
 public:
  Submatrix(std::shared_ptr<Exp> column, const Token& name);
  ~Submatrix() override { FreeChildren(); }
  void Children(std::vector<ParseTree*>& out) override;
  void Accept(TreeVisitor& visitor) override;

  std::shared_ptr<Exp> column;

 protected:
  void DetachChildren(TreeList& out) override;
};

class Arguments : public ParseTree {
 public:
  enum Style : uint8_t { kPositional = 0, kNamed = 1 };

  Arguments(int32_t line, Style style) : ParseTree(line), style(style) {}
  // A positional list holding first; a named list holding name = first.
  static std::shared_ptr<Arguments> MakePositional(std::shared_ptr<Exp> first);
  static std::shared_ptr<Arguments> MakeNamed(const Token& name, std::shared_ptr<Exp> first);
  ~Arguments() override { FreeChildren(); }

  void AppendPositional(std::shared_ptr<Exp> expression) { positional.push_back(std::move(expression)); }
  // False, keeping the first expression, when the name is present.
  bool AddNamed(const std::u16string& name, std::shared_ptr<Exp> expression);
  // Turns named arguments into positional ones in the order of a
  // built-in's parameter records: the argument named exactly as each record,
  // or a constant of the record's default with this list's line. False, with
  // nothing changed, when there are fewer records than named arguments.
  bool MakePositional(const std::vector<Param>& records);

  void Children(std::vector<ParseTree*>& out) override;
  void Accept(TreeVisitor& visitor) override;

  std::vector<std::shared_ptr<Exp>> positional;
  // By the names' code units.
  std::map<std::u16string, std::shared_ptr<Exp>> named;
  Style style;

 protected:
  void DetachChildren(TreeList& out) override;
};

class FunctionCall : public ParseTree {
 public:
  // The token's line and text; arguments null gives an empty positional
  // list with line -1.
  FunctionCall(const Token& name, std::shared_ptr<Arguments> arguments);
  ~FunctionCall() override { FreeChildren(); }
  // "domain::name", or the name when there is no domain.
  std::u16string DisplayName() const;

  void Children(std::vector<ParseTree*>& out) override;
  void Accept(TreeVisitor& visitor) override;

  std::u16string domain;
  std::u16string name;
  std::shared_ptr<Arguments> arguments;  // never null

 protected:
  void DetachChildren(TreeList& out) override;
};

// A call whose value is used; value holds the output name, or null.
class BracketExp : public Exp {
 public:
  BracketExp(const Token& name, std::shared_ptr<Arguments> arguments);
  ~BracketExp() override { FreeChildren(); }
  void Children(std::vector<ParseTree*>& out) override;
  void Accept(TreeVisitor& visitor) override;

  FunctionCall call;

 protected:
  void DetachChildren(TreeList& out) override;
};

class Instructions : public ParseTree {
 public:
  explicit Instructions(std::shared_ptr<ParseTree> first) : ParseTree(-1) {
    statements.push_back(std::move(first));
  }
  ~Instructions() override { FreeChildren(); }
  void Append(std::shared_ptr<ParseTree> statement) { statements.push_back(std::move(statement)); }

  void Children(std::vector<ParseTree*>& out) override;
  void Accept(TreeVisitor& visitor) override;

  std::deque<std::shared_ptr<ParseTree>> statements;

 protected:
  void DetachChildren(TreeList& out) override;
};

// name := value.
class Evaluate : public ParseTree {
 public:
  Evaluate(std::shared_ptr<Exp> value, const Token& name)
      : ParseTree(name.line), name(name.text), value(std::move(value)) {}
  ~Evaluate() override { FreeChildren(); }
  void Children(std::vector<ParseTree*>& out) override;
  void Accept(TreeVisitor& visitor) override;

  std::u16string name;
  std::shared_ptr<Exp> value;

 protected:
  void DetachChildren(TreeList& out) override;
};

// if condition then ... else ...; the two words are the instruction
// builder's.
class Selection : public ParseTree {
 public:
  Selection(std::shared_ptr<Exp> condition, std::shared_ptr<Instructions> then_branch,
            std::shared_ptr<Instructions> else_branch, int32_t line)
      : ParseTree(line),
        condition(std::move(condition)),
        then_branch(std::move(then_branch)),
        else_branch(std::move(else_branch)) {}
  ~Selection() override { FreeChildren(); }
  void Children(std::vector<ParseTree*>& out) override;
  void Accept(TreeVisitor& visitor) override;

  std::shared_ptr<Exp> condition;
  std::shared_ptr<Instructions> then_branch;
  std::shared_ptr<Instructions> else_branch;  // null without else
  int32_t scratch[2] = {0, 0};

 protected:
  void DetachChildren(TreeList& out) override;
};

// for variable = start to limit step = step do body; loop_head and the two
// words are the instruction builder's.
class ForStatement : public ParseTree {
 public:
  ForStatement(const std::u16string& variable, std::shared_ptr<Exp> start, std::shared_ptr<Exp> limit)
      : ParseTree(-1), variable(variable), start(std::move(start)), limit(std::move(limit)) {}
  ~ForStatement() override { FreeChildren(); }
  void Children(std::vector<ParseTree*>& out) override;
  void Accept(TreeVisitor& visitor) override;

  std::u16string variable;
  std::shared_ptr<Instructions> body;
  std::shared_ptr<Exp> start;
  std::shared_ptr<Exp> limit;
  std::shared_ptr<Exp> step;
  int32_t loop_head = -1;
  int32_t scratch[2] = {0, 0};

 protected:
  void DetachChildren(TreeList& out) override;
};

// indi name [formula].
class CustomIndicator : public ParseTree {
 public:
  explicit CustomIndicator(const Token& name) : ParseTree(name.line), name(name.text) {}
  void Accept(TreeVisitor& visitor) override;

  std::u16string name;
  std::u16string formula;
};

// The visitor's slots, in this order. The current line is set by every
// Accept to the node's line before its slot runs.
class TreeVisitor {
 public:
  virtual ~TreeVisitor() = default;
  virtual void VisitFor(ForStatement& node) = 0;
  virtual void VisitIndicator(CustomIndicator& node) = 0;
  virtual void VisitSelection(Selection& node) = 0;
  virtual void VisitBracketExp(BracketExp& node) = 0;
  virtual void VisitFunctionCall(FunctionCall& node) = 0;
  virtual void VisitEvaluate(Evaluate& node) = 0;
  virtual void VisitSubmatrix(Submatrix& node) = 0;
  virtual void VisitLogic(Logic& node) = 0;
  virtual void VisitArithmetic(Arithmetic& node) = 0;
  virtual void VisitExp(Exp& node) = 0;
  // Arguments and Instructions; never called by the walk.
  virtual void VisitList(ParseTree& node) { (void)node; }

  int32_t CurrentLine() const { return current_line_; }
  void SetCurrentLine(int32_t line) { current_line_ = line; }

 private:
  int32_t current_line_ = -1;
};

// Walks the tree under root with visitor, as the header says. Rethrows what
// the visitor throws.
void WalkTree(ParseTree& root, TreeVisitor& visitor);

}  // namespace qor_script_v1
