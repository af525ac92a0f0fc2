// The parse tree: the walk's order and phases, the argument lists, and deep
// input that must neither overflow the stack in the walk nor when it is
// freed.
#include <gtest/gtest.h>

#include <stdexcept>

#include "counting_visitor.h"
#include "syntax_support.h"

namespace qor_script_v1_test {
namespace {

// Visits as "<what>#<visit number>@<line>", or "<what>" for single visits.
class RecordingVisitor : public TreeVisitor {
 public:
  void VisitFor(ForStatement& n) override { Add("for " + Narrow(n.variable), n); }
  void VisitIndicator(CustomIndicator& n) override { Add("indi " + Narrow(n.name), n); }
  void VisitSelection(Selection& n) override { Add("if", n); }
  void VisitBracketExp(BracketExp& n) override { Add(Narrow(n.call.name) + "()", n); }
  void VisitFunctionCall(FunctionCall& n) override { Add("call " + Narrow(n.DisplayName()), n); }
  void VisitEvaluate(Evaluate& n) override { Add(Narrow(n.name) + ":=", n); }
  void VisitSubmatrix(Submatrix& n) override { Add(Narrow(n.value.StrView()) + "[]", n); }
  void VisitLogic(Logic& n) override { Add("logic" + std::to_string(n.code), n); }
  void VisitArithmetic(Arithmetic& n) override { Add(std::string(1, "+-*/"[n.code]), n); }
  void VisitExp(Exp& n) override { Add(Narrow(n.value.StrView()), n); }

  std::string log;
  int throw_at = -1;

 private:
  void Add(const std::string& what, ParseTree& node) {
    if (throw_at-- == 0) throw std::runtime_error("stop");
    if (!log.empty()) log += " ";
    log += what;
    if (node.self_count > 1) log += "#" + std::to_string(node.visit_number);
    if (CurrentLine() != node.line) log += "(line not set)";
  }
};

std::string Walk(const std::u16string& text) {
  const ParseResult r = ParseText(text);
  EXPECT_EQ(r.errors, 0u) << Narrow(text);
  if (!r.tree) return "(no tree)";
  RecordingVisitor v;
  WalkTree(*r.tree, v);
  return v.log;
}

TEST(ParseTree, WalkOrders) {
  struct Case {
    const char16_t* text;
    const char* visits;
  };
  const Case kCases[] = {
      {u"x := 1 + 2 * 3;", "1 2 3 * + x:="},
      // The first argument is visited last, to end on top of the stack.
      {u"f(a, b, c);", "call f#0 c b a call f#1"},
      {u"sys::f;", "call sys::f#0 call sys::f#1"},
      // Named arguments by name, then from the last name to the first.
      {u"f z = 1, a = 2, m = 3;", "call f#0 1 3 2 call f#1"},
      {u"x := m[i];", "m[]#0 i m[]#1 x:="},
      {u"x := f(a) > 2;", "f()#0 a f()#1 2 logic0 x:="},
      {u"if a then b := 1;", "a if#0 1 b:= if#1 if#2"},
      {u"if a then b; else c;", "a if#0 call b#0 call b#1 if#1 call c#0 call c#1 if#2"},
      {u"for i = 1 to n do s := i;", "1 for i#0 n 1 for i#1 i s:= for i#2"},
      {u"indi k [t] x := 1;", "indi k 1 x:="},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Walk(c.text), c.visits) << Narrow(c.text);
  }
}

TEST(ParseTree, AWalkLeavesTheTreeReadyForTheNext) {
  const ParseResult r = ParseText(u"if a then f(b, c + 1); else g;\nx := m[2];");
  ASSERT_EQ(r.errors, 0u);
  RecordingVisitor first;
  WalkTree(*r.tree, first);
  // A visitor that fails part way leaves no counter behind.
  for (int stop = 0; stop < 12; ++stop) {
    RecordingVisitor failing;
    failing.throw_at = stop;
    EXPECT_THROW(WalkTree(*r.tree, failing), std::runtime_error);
  }
  RecordingVisitor again;
  WalkTree(*r.tree, again);
  EXPECT_EQ(again.log, first.log);
  EXPECT_EQ(r.tree->self_count, 0u);
}

TEST(ParseTree, NodesOfTheActions) {
  const ParseResult r = ParseText(u"f;\nx := \n  d::g.out(1);\nfor i = 1 to 2 do h;");
  ASSERT_EQ(r.errors, 0u);
  auto& list = static_cast<Instructions&>(*r.tree);
  ASSERT_EQ(list.statements.size(), 3u);
  EXPECT_EQ(list.line, -1);
  // A call without arguments has an empty positional list of line -1.
  auto& call = static_cast<FunctionCall&>(*list.statements[0]);
  EXPECT_EQ(call.arguments->line, -1);
  EXPECT_TRUE(call.arguments->positional.empty());
  // A domain gives the call value and its call the domain's line.
  auto& value = static_cast<BracketExp&>(*static_cast<Evaluate&>(*list.statements[1]).value);
  EXPECT_EQ(value.line, 3);
  EXPECT_EQ(value.call.line, 3);
  EXPECT_EQ(Narrow(value.call.DisplayName()), "d::g");
  EXPECT_EQ(Narrow(value.value.StrView()), "out");
  // A for takes the line of "for"; its implied step is a constant of line -1.
  auto& loop = static_cast<ForStatement&>(*list.statements[2]);
  EXPECT_EQ(loop.line, 4);
  EXPECT_EQ(loop.step->line, -1);
  EXPECT_EQ(loop.step->value.Int(), 1);
  EXPECT_EQ(loop.loop_head, -1);
}

TEST(ParseTree, NamedArgumentsBecomePositional) {
  const ParseResult r = ParseText(u"f b = 'x', a = 2;");
  ASSERT_EQ(r.errors, 0u);
  auto& call = static_cast<FunctionCall&>(*static_cast<Instructions&>(*r.tree).statements[0]);
  Arguments& args = *call.arguments;
  EXPECT_FALSE(args.MakePositional({Param{u"a", Value(0)}})) << "more named arguments than records";
  EXPECT_EQ(args.named.size(), 2u);
  ASSERT_TRUE(args.MakePositional({Param{u"a", Value(0)}, Param{u"c", Value(9)}, Param{u"b", Value(0)}}));
  EXPECT_EQ(args.style, Arguments::kPositional);
  EXPECT_TRUE(args.named.empty());
  ASSERT_EQ(args.positional.size(), 3u);
  EXPECT_EQ(Print(args.positional[0].get()), "2");
  EXPECT_EQ(Print(args.positional[1].get()), "9");
  EXPECT_EQ(args.positional[1]->line, args.line) << "a default takes the list's line";
  EXPECT_EQ(Print(args.positional[2].get()), "'x'");
}

std::u16string Repeat(const std::u16string& part, size_t times) {
  std::u16string text;
  text.reserve(part.size() * times);
  for (size_t i = 0; i < times; ++i) text += part;
  return text;
}

TEST(ParseTree, DeepInputNeverExhaustsTheStack) {
  constexpr size_t kDepth = 100000;
  struct Case {
    const char* name;
    std::u16string text;
    size_t visits;
  };
  const Case kCases[] = {
      {"nested parentheses", u"x := " + Repeat(u"(", kDepth) + u"1" + Repeat(u")", kDepth) + u";", 2},
      // A left-leaning chain of 100000 operators.
      {"operator chain", u"x := 1" + Repeat(u" + 1", kDepth) + u";", 2 * kDepth + 2},
      // Branches nested 100000 deep: each if is visited three times.
      {"nested ifs", Repeat(u"if a then ", kDepth) + u"b := 1;", 4 * kDepth + 2},
      {"nested calls", u"x := " + Repeat(u"f(", kDepth) + u"1" + Repeat(u")", kDepth) + u";",
       2 * kDepth + 2},
      // A megabyte of statements.
      {"many statements", Repeat(u"abc := 1;\n", 100000), 200000},
  };
  for (const Case& c : kCases) {
    ParseResult r = ParseText(c.text);
    ASSERT_EQ(r.errors, 0u) << c.name;
    ASSERT_TRUE(r.tree) << c.name;
    CountingVisitor v;
    WalkTree(*r.tree, v);
    EXPECT_EQ(v.visits, c.visits) << c.name;
    r.tree.reset();  // freed without recursion
  }
}

TEST(ParseTree, DeepInputWithAnErrorIsReported) {
  const std::u16string text = Repeat(u"if a then ", 100000) + u"b := 1";
  const ParseResult r = ParseText(text);
  EXPECT_EQ(r.errors, 1u);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], "行1, 错误1103: 错误的标识符\"\", 应为\";\"");
}

}  // namespace
}  // namespace qor_script_v1_test
