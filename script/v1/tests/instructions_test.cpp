// The instruction set: comparisons with their int, float and text rules,
// conditional jumps, indicators, moves, pushes and sub-matrices.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "value_text.h"

namespace qor_script_v1_test {
namespace {

using qor_script_v1::Code;
using qor_script_v1::Operator;
using qor_script_v1::Runtime;

// Runs the instructions of build on a stack holding values (the last on
// top); the stack after, or "!<message>" when the run failed.
template <class Build>
std::vector<std::string> RunOn(const std::vector<Value>& values, Build build) {
  // The code is bound with no arguments, so the stack holds just the given values when the first
  // instruction runs.
  Code code;
  CodeBuilder builder(&code);
  build(builder);
  RecordingClient client;
  Runtime rt(nullptr);
  rt.Reset(1, &code, &client, nullptr, {});
  for (const Value& v : values) rt.Push(v);
  std::vector<std::string> stack;
  if (!rt.Run())
    return {"!" + client.Notices()[1].substr(std::string("output:行1, 错误3101: 运行时错误, ").size())};
  // SP counts from the top, so going down from size - 1 lists the bottom value first. The test
  // before the decrement lets the unsigned counter stop at zero.
  for (size_t i = rt.StackSize(); i-- > 0;) stack.push_back(Describe(rt.SP(static_cast<unsigned>(i))));
  return stack;
}

template <class Op>
std::string Compare(const std::string& left, const std::string& right, bool constant) {
  // The constant form carries the right operand inside the instruction, so left alone is on the
  // stack. The slot form has left at SP(1) and right at SP(0), and writes the result over left.
  const std::vector<std::string> after =
      constant ? RunOn({Make(left)},
                       [&](CodeBuilder& b) { b.Add<qor_script_v1::LogicIR<Value, Op>>(1, Make(right)); })
               : RunOn({Make(left), Make(right)}, [&](CodeBuilder& b) {
                   b.Add<qor_script_v1::LogicIR<unsigned, Op>>(1, 1, 0);
                   b.Add<qor_script_v1::Pop>(1);
                 });
  // Both forms end with one value, and a failed run also gives one entry, so its "!" text passes
  // through here. Another stack height shows as "?".
  return after.size() == 1 ? after[0] : "?";
}

// The operands are in Make's notation: a prefix gives the type, as in i:3, f:0.1 or s:abc, and n
// is null.
struct Comparison {
  const char* left;
  const char* op;
  const char* right;
  const char* expected;  // "i:1", "i:0" or "!<message>"
};

std::string CompareBy(const Comparison& c, bool constant) {
  // Copied to a string so that == compares characters, not pointers.
  const std::string op = c.op;
  if (op == ">") return Compare<Operator::Great>(c.left, c.right, constant);
  if (op == "<") return Compare<Operator::Less>(c.left, c.right, constant);
  if (op == ">=") return Compare<Operator::GreatEqul>(c.left, c.right, constant);
  if (op == "<=") return Compare<Operator::LessEqul>(c.left, c.right, constant);
  if (op == "=") return Compare<Operator::Equl>(c.left, c.right, constant);
  if (op == "<>") return Compare<Operator::NotEqul>(c.left, c.right, constant);
  if (op == "and") return Compare<Operator::And>(c.left, c.right, constant);
  // "or" is the fall-through, so a new operator needs its own test above this line.
  return Compare<Operator::Or>(c.left, c.right, constant);
}

TEST(LogicIR, ComparesAsIntsThenFloatsThenTexts) {
  // 0.1000005 is 5e-7 from 0.1 and counts as equal, so ">" fails and ">=" holds; 0.1000015 is
  // 1.5e-6 away and differs. "2" < "10" would be false as text, so its i:1 shows that ints are
  // tried first. An indicator fails the run even beside a true operand of "or", so both sides are
  // converted before the result is decided.
  const Comparison kCases[] = {
      {"f:0.1000005", "=", "f:0.1", "i:1"},  // within 1e-6
      {"f:0.1000015", "=", "f:0.1", "i:0"},
      {"f:0.1000005", "<>", "f:0.1", "i:0"},
      {"f:0.1000005", ">", "f:0.1", "i:0"},
      {"f:0.1000005", ">=", "f:0.1", "i:1"},
      {"f:0.1000005", "<=", "f:0.1", "i:1"},
      {"f:0.1000015", ">", "f:0.1", "i:1"},
      {"f:0.1", "<", "f:0.1000015", "i:1"},
      {"s:abc", ">", "s:abd", "i:0"},
      {"s:abc", "<", "s:abd", "i:1"},
      {"s:ab", "<", "s:abc", "i:1"},  // a prefix sorts first
      {"s:b", ">", "s:B", "i:1"},
      {"s:行", ">", "s:z", "i:1"},  // UTF-16 units compared unsigned
      {"s:10", ">", "i:9", "i:1"},  // the text converts: ints
      {"s:2", "<", "s:10", "i:1"},
      {"s:2.5", ">", "i:2", "i:1"},
      {"i:3", "<=", "i:3", "i:1"},
      {"i:3", "<>", "i:4", "i:1"},
      {"n", "=", "s:", "i:1"},       // null is the empty text
      {"s:x", "and", "s:0", "i:1"},  // texts are true
      {"s:0", "and", "s:0", "i:0"},  // ints
      {"i:2", "and", "i:0", "i:0"},
      {"i:2", "or", "i:0", "i:1"},
      {"f:0.0000005", "or", "f:0", "i:0"},
      {"f:0.5", "and", "i:1", "i:1"},
      {"s:x", "and", "ind", "!无法转换为string类型"},
      {"ind", "or", "i:1", "!无法转换为string类型"},
      {"m1:i:4", ">", "i:3", "i:1"},  // a one-cell matrix is its cell
      {"m2", "=", "i:1", "!无法转换为string类型"},
  };
  // Each row must give the same result whether the right operand comes from a slot or is held in
  // the instruction.
  for (const Comparison& c : kCases) {
    EXPECT_EQ(CompareBy(c, false), c.expected) << c.left << " " << c.op << " " << c.right << " (slot)";
    if (std::string(c.right) != "m2" && std::string(c.right).rfind("m1", 0) != 0) {
      EXPECT_EQ(CompareBy(c, true), c.expected)
          << c.left << " " << c.op << " " << c.right << " (constant)";
    }
  }
}

TEST(LogicIR, AMatrixDestinationBecomesTheResult) {
  // The matrix has two lines, so it has no single cell to read as text. The other operand is a
  // plain text that "and" accepts, so the failure can only come from the matrix.
  std::vector<Value> stack{MatrixOf({{Value(1)}, {Value(2)}}, 1), Value(u"x")};
  EXPECT_EQ(
      RunOn(stack,
            [](CodeBuilder& b) { b.Add<qor_script_v1::LogicIR<unsigned, Operator::And>>(1, 1, 0); }),
      (std::vector<std::string>{"!无法转换为string类型"}));
  // A matrix released under a one-cell comparison.
  EXPECT_EQ(
      RunOn({MatrixOf({{Value(5)}}, 1)},
            [](CodeBuilder& b) { b.Add<qor_script_v1::LogicIR<Value, Operator::Equl>>(1, Value(5)); }),
      (std::vector<std::string>{"i:1"}));
}

TEST(ArithIR, TheDestinationIsTheLeftOperand) {
  // SP(1) becomes 10 - 3 = 7 and the source at SP(0) stays; swapped operands would give -7.
  EXPECT_EQ(
      RunOn({Value(10), Value(3)},
            [](CodeBuilder& b) { b.Add<qor_script_v1::ArithIR<unsigned, Operator::Sub>>(1, 1, 0); }),
      (std::vector<std::string>{"i:7", "i:3"}));
  // "ab" is not a number, so Add joins the texts instead of summing.
  EXPECT_EQ(
      RunOn({Value(u"ab")},
            [](CodeBuilder& b) { b.Add<qor_script_v1::ArithIR<Value, Operator::Add>>(1, Value(u"12")); }),
      (std::vector<std::string>{"s:ab12"}))
      << "a frozen constant keeps its text";
  // The text "2" converts to an int, so the division is an integer one: 7 / 2 gives 3, not 3.5.
  EXPECT_EQ(
      RunOn({Value(7)},
            [](CodeBuilder& b) { b.Add<qor_script_v1::ArithIR<Value, Operator::Div>>(1, Value(u"2")); }),
      (std::vector<std::string>{"i:3"}));
}

TEST(JumpZero, JumpsWhenTheConditionIsFalse) {
  struct Case {
    const char* condition;
    bool jumps;
  };
  // Text does not follow its number here: s:0 carries on while i:0 jumps, although LogicIR takes
  // "and" of two s:0 as false. A float within the tolerance of zero counts as zero, and a one-cell
  // matrix acts as its cell.
  const Case kCases[] = {{"n", true},    {"f:0.0000001", true}, {"s:abc", true}, {"s:", true},
                         {"s:0", false}, {"i:2", false},        {"i:0", true},   {"m1:s:0", false}};
  for (const Case& c : kCases) {
    const std::vector<std::string> after = RunOn({Make(c.condition)}, [](CodeBuilder& b) {
      // The target, 1, is the Push itself. A jump continues after its target, so a taken jump
      // skips the Push and leaves one value; otherwise there are two. The condition is not popped
      // in either case.
      b.Add<qor_script_v1::JumpZero>(1, 1, 0);
      b.Add<qor_script_v1::Push<Value>>(1, Value(u"not jumped"));
    });
    EXPECT_EQ(after.size(), c.jumps ? 1u : 2u) << c.condition;
  }
  EXPECT_EQ(RunOn({Value(static_cast<const qor_value::IIndicator*>(&SharedIndicator()))},
                  [](CodeBuilder& b) { b.Add<qor_script_v1::JumpZero>(1, 1, 0); }),
            (std::vector<std::string>{"!无法转换为bool类型"}));
}

TEST(BuildIndi, SetsTheParametersFromTheTopDown) {
  Code code;
  CodeBuilder build(&code);
  // The pool of code owns the indicator through HoldIndicator. The raw pointer is kept for the
  // checks and stays valid while code lives.
  auto* indicator = new TestIndicator("t");
  const uint32_t handle = code.MutableObjects().RegistIndicator(qor_script_v1::HoldIndicator(indicator));
  build.Add<qor_script_v1::Push<Value>>(1, Value());      // the result slot
  build.Add<qor_script_v1::Push<Value>>(1, Value(20));    // parameter 1
  build.Add<qor_script_v1::Push<Value>>(1, Value(u"5"));  // parameter 0
  build.Add<qor_script_v1::BuildIndi>(1, handle, 2, 2);
  Runtime rt(nullptr);
  rt.Reset(1, &code, nullptr, nullptr, {});
  ASSERT_TRUE(rt.Run());
  // The pairs are in call order: parameter 0 is read at the top, where the text "5" converts to
  // 5.0f, then parameter 1 below it.
  EXPECT_EQ(indicator->params(), (std::vector<std::pair<int, float>>{{0, 5.0f}, {1, 20.0f}}));
  // Both parameters still lie above the indicator at SP(2), so code that wants it on top must pop
  // them itself.
  EXPECT_EQ(rt.StackSize(), 3u) << "nothing is popped";
  EXPECT_EQ(rt.SP(2).Indicator(), indicator);
}

TEST(Data, MovesAndPushes) {
  EXPECT_EQ(RunOn({Value(1), Value(u"top")},
                  [](CodeBuilder& b) { b.Add<qor_script_v1::Push<unsigned>>(1, 0); }),
            (std::vector<std::string>{"i:1", "s:top", "s:top"}))
      << "Push<unsigned>(0) duplicates the top";
  // A slot moved onto itself must keep its value.
  EXPECT_EQ(
      RunOn({Value(1), Value(2)}, [](CodeBuilder& b) { b.Add<qor_script_v1::Move<unsigned>>(1, 1, 1); }),
      (std::vector<std::string>{"i:1", "i:2"}));
  // The destination comes before the source: SP(1) takes the 2 from SP(0).
  EXPECT_EQ(
      RunOn({Value(1), Value(2)}, [](CodeBuilder& b) { b.Add<qor_script_v1::Move<unsigned>>(1, 1, 0); }),
      (std::vector<std::string>{"i:2", "i:2"}));
  EXPECT_EQ(RunOn({Value(1), Value(2)},
                  [](CodeBuilder& b) { b.Add<qor_script_v1::Move<Value>>(1, 0, Value(u"c")); }),
            (std::vector<std::string>{"i:1", "s:c"}));
  // The empty list also proves success, since a failed run would give one "!" entry.
  EXPECT_EQ(RunOn({}, [](CodeBuilder& b) { b.Add<qor_script_v1::Pop>(1); }), std::vector<std::string>{})
      << "a pop on an empty stack does nothing";
}

TEST(SetSubMatrix, TakesAColumnFromASlotOrAConstant) {
  // One line of three cells; columns count from 0, so column 2 holds 3.
  const Value m = MatrixOf({{Value(1), Value(2), Value(3)}}, 3);
  // The one-cell view then reads as its cell.
  EXPECT_EQ(RunOn({m, Value(u"2"), Value()},
                  [](CodeBuilder& b) {
                    // Reads the matrix at SP(2) and the column at SP(1), and writes the view to
                    // SP(0). The text "2" converts to column 2, whose cell is 3.
                    b.Add<qor_script_v1::SetSubMatrix<unsigned>>(1, 2, 0, 1);
                    // Adding 0 turns the one-cell view into a plain int that Describe can show.
                    b.Add<qor_script_v1::ArithIR<Value, Operator::Add>>(1, Value(0));
                  }),
            (std::vector<std::string>{"m", "i:2", "i:3"}));
  EXPECT_EQ(RunOn({m, Value()},
                  [](CodeBuilder& b) {
                    // Here the column is held in the instruction, so the matrix is one slot nearer
                    // the top; column 1 holds 2.
                    b.Add<qor_script_v1::SetSubMatrix<Value>>(1, 1, 0, Value(u"1"));
                    b.Add<qor_script_v1::ArithIR<Value, Operator::Add>>(1, Value(0));
                  }),
            (std::vector<std::string>{"m", "i:2"}));
  // A column before the first fails the run instead of giving an empty view.
  EXPECT_EQ(RunOn({m, Value()},
                  [](CodeBuilder& b) { b.Add<qor_script_v1::SetSubMatrix<Value>>(1, 1, 0, Value(-1)); }),
            (std::vector<std::string>{"!截取列数范围超出矩阵原有大小"}));
}

}  // namespace
}  // namespace qor_script_v1_test
