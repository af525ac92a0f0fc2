// The runtime and the compiled code: binding and arguments, runs and their
// reports, the stack limit, jumps, indicators built while running, and the
// object pool's handles.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "sum_loop.h"
#include "value_text.h"

namespace qor_script_v1_test {
namespace {

using qor_script_v1::Code;
using qor_script_v1::ObjectPool;
using qor_script_v1::Operator;
using qor_script_v1::Runtime;

// Drives Runtime with hand-made instruction lists and checks the stack and the notices left
// behind. CodeBuilder appends instructions to a Code, Reset binds it with a client and a factory
// and pushes the arguments, and Run then executes it; the tests read values through SP, counted
// from the top. Other tests take ValueStack, ObjectPool and Code alone, for stable addresses,
// handles and what copies share. Throws is an instruction that fails with an exception other than
// a script error.
class Throws : public qor_script_v1::IR {
 public:
  explicit Throws(int32_t line) : IR(line) {}
  void Execute(Runtime&) const override { throw std::bad_alloc(); }
};

TEST(Runtime, ResetPushesTheArgumentsLastToFirst) {
  Runtime rt(nullptr);
  Code code;
  // C is pushed first and A last, so argument i is found at SP(i) when the run starts.
  rt.Reset(1, &code, nullptr, nullptr, {u"A", u"B", u"C"});
  ASSERT_EQ(rt.StackSize(), 3u);
  EXPECT_EQ(Narrow(rt.SP(0).Str()), "A");
  EXPECT_EQ(Narrow(rt.SP(1).Str()), "B");
  EXPECT_EQ(Narrow(rt.SP(2).Str()), "C");
  EXPECT_EQ(rt.SP(2).Type(), ValueType::String);
  rt.Reset(2, &code, nullptr, nullptr, {u"D"});
  EXPECT_EQ(rt.StackSize(), 1u) << "the stack is emptied first";
  EXPECT_EQ(rt.Id(), 2u);
}

TEST(ValueStack, ValuesStayWhereTheyAreAcrossChunks) {
  qor_script_v1::ValueStack stack;
  // Three full chunks and seven more values, so the pushes cross chunk borders and end inside a
  // partly filled chunk.
  const size_t n = 3 * qor_script_v1::ValueStack::kChunk + 7;
  // The second round fills the same stack again after it was emptied.
  for (int round = 0; round < 2; ++round) {
    stack.push_back(Value(0));
    Value* bottom = &stack.FromTop(0);
    // The argument refers to a value inside the stack, so push_back must still read it correctly
    // when the push needs a new chunk.
    for (size_t i = 1; i < n; ++i) stack.push_back(stack.FromTop(0));  // a copy of the top
    for (size_t i = 0; i < n; ++i) stack.FromBottom(i) = Value(static_cast<int>(i));
    EXPECT_EQ(&stack.FromBottom(0), bottom) << "never moved";
    // The values were numbered from the bottom, so the top holds n - 1 and FromTop(i) holds n - 1
    // - i.
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(stack.FromTop(i).Int(), static_cast<int>(n - 1 - i));
    while (stack.size() > 1) stack.pop_back();
    EXPECT_EQ(stack.FromTop(0).Int(), 0);
    stack.pop_back();
    EXPECT_TRUE(stack.empty());
  }
  // Both stacks are destroyed at the end of the test, so the copy must not leave two owners
  // freeing one matrix.
  stack.push_back(MatrixOf({{Value(1)}}, 1));
  const qor_script_v1::ValueStack copy(stack);
  EXPECT_EQ(copy.size(), 1u);
}

TEST(Runtime, AnEmptyCodeRunsAndSucceeds) {
  RecordingClient client;
  Runtime rt(nullptr);
  Code code;
  rt.Reset(1, &code, &client, nullptr, {});
  EXPECT_TRUE(rt.Run());
  EXPECT_EQ(client.Notices(), (std::vector<std::string>{"begin", "end:1"}));
}

TEST(Runtime, TheStackLimitCountsValues) {
  // 100 * 1024 * 1024, counted in Values and not in bytes.
  EXPECT_EQ(Runtime::max_stack_size_k, 104857600u);
  // The two arguments count towards the limit of 5: three pushes reach 2 + 3 = 5 and pass, while
  // the fourth makes 6 and fails. The check follows the push, so the sixth value is still there
  // afterwards.
  for (const int pushes : {3, 4}) {
    RecordingClient client;
    Runtime rt(nullptr);
    rt.SetStackLimit(5);
    Code code;
    CodeBuilder build(&code);
    // Each push has its own line, so the report must name 13, the line of the fourth.
    for (int i = 0; i < pushes; ++i) build.Add<qor_script_v1::Push<Value>>(10 + i, Value(i));
    rt.Reset(1, &code, &client, nullptr, {u"a", u"b"});
    const bool ok = rt.Run();
    if (pushes == 3) {
      EXPECT_TRUE(ok) << "the limit itself";
      EXPECT_EQ(rt.StackSize(), 5u);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(client.Notices(), (std::vector<std::string>{
                                      "begin", "output:行13, 错误3101: 运行时错误, 栈溢出", "end:0"}));
      EXPECT_EQ(rt.StackSize(), 6u) << "the Value pushed stays";
    }
  }
  // The arguments are not held to the limit.
  Runtime rt(nullptr);
  rt.SetStackLimit(1);
  Code code;
  rt.Reset(1, &code, nullptr, nullptr, {u"1", u"2", u"3"});
  EXPECT_EQ(rt.StackSize(), 3u);
}

TEST(Runtime, FailuresAreReportedWithTheLineOfTheInstruction) {
  struct Case {
    bool env;  // a conversion, else a failure of another kind
    const char* expected;
  };
  for (const Case& c : {Case{true, "output:行7, 错误3101: 运行时错误, 无法转换为int类型"},
                        Case{false, "output:行7, 未知错误: 未知错误"}}) {
    RecordingClient client;
    Runtime rt(nullptr);
    Code code;
    CodeBuilder build(&code);
    build.Add<qor_script_v1::Push<Value>>(3, Value(u"abc"));
    if (c.env) {
      // Slot 0 serves as matrix, destination and column at once. The expected message is about an
      // int, so the column is converted before the matrix is checked.
      build.Add<qor_script_v1::SetSubMatrix<unsigned>>(7, 0, 0, 0);  // the column "abc"
    } else {
      build.Add<Throws>(7);
    }
    build.Add<qor_script_v1::Push<Value>>(9, Value(1));
    rt.Reset(4, &code, &client, nullptr, {});
    EXPECT_FALSE(rt.Run());
    EXPECT_EQ(client.Notices(), (std::vector<std::string>{"begin", c.expected, "end:0"}));
  }
}

TEST(Runtime, AJumpToAnInstructionContinuesAfterIt) {
  // counter := 0; do counter := counter + 1 while counter < 3, jumping back
  // to instruction 0, which therefore runs once.
  Code code;
  CodeBuilder build(&code);
  build.Add<qor_script_v1::Push<Value>>(1, Value(0));
  build.Add<qor_script_v1::ArithIR<Value, Operator::Add>>(1, Value(1));
  // LogicIR writes its result over its destination, so the test works on a copy and the counter
  // survives.
  build.Add<qor_script_v1::Push<unsigned>>(1, 0);
  build.Add<qor_script_v1::LogicIR<Value, Operator::Less>>(1, Value(3));
  // Instruction 6 is the Jump, so leaving the loop continues at 7, the last Pop. Each way out of
  // the test thus has its own Pop for the test's result.
  build.Add<qor_script_v1::JumpZero>(1, 6, 0);
  build.Add<qor_script_v1::Pop>(1);
  // Execution resumes at instruction 1, so the counter is not pushed again. It goes 1, 2, 3, and 3
  // < 3 ends the loop.
  build.Add<qor_script_v1::Jump>(1, 0);
  build.Add<qor_script_v1::Pop>(1);
  Runtime rt(nullptr);
  rt.Reset(1, &code, nullptr, nullptr, {});
  ASSERT_TRUE(rt.Run());
  ASSERT_EQ(rt.StackSize(), 1u);
  EXPECT_EQ(rt.SP(0).Int(), 3);
}

TEST(Runtime, TheBuildersForLoopShape) {
  Code code;
  BuildSumLoop(&code, 100);
  Runtime rt(nullptr);
  rt.Reset(1, &code, nullptr, nullptr, {});
  ASSERT_TRUE(rt.Run());
  ASSERT_EQ(rt.StackSize(), 2u);
  // 100 * 101 / 2 = 5050.
  EXPECT_EQ(Describe(rt.SP(0)), "i:5050");
  EXPECT_EQ(Describe(rt.SP(1)), "i:101") << "the first value that failed the test";
  // Checks the helper alone, without running the loop: the sum is 5000050000, and less 2^32
  // (4294967296) that leaves 705082704.
  EXPECT_EQ(SumLoopResult(100000), 705082704) << "wrapped";
}

TEST(Runtime, IndicatorsBuiltFromTextStayWithTheRun) {
  // Declared before the runtimes because each indicator it makes counts its release in the
  // factory, which must therefore outlive them.
  TestFactory factory;
  Code code;
  {
    Runtime rt(nullptr);
    rt.Reset(1, &code, nullptr, &factory, {});
    const qor_value::IIndicator* made = rt.DynamicRegistIndi(Value(42));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<const TestIndicator*>(made)->formula(), "42")
        << "an int gives its decimal text";
    // The factory is given an empty name, not a null one, which it would have recorded as
    // "(null)".
    EXPECT_EQ(factory.names(), std::vector<std::string>{""});
    // A one-cell matrix serves as its cell's text. This is the second indicator of the two counted
    // as released below.
    rt.DynamicRegistIndi(MatrixOf({{Value(u"MA(C,5)")}}, 1));
    EXPECT_EQ(code.Objects().IndicatorCount(), 0u) << "never in the shared Code";
    EXPECT_EQ(factory.released(), 0);
  }
  EXPECT_EQ(factory.released(), 2) << "released with the run";

  struct Case {
    Value text;
    bool with_factory;
    const char* message;
  };
  // An indicator and a two-line matrix have no formula text, so their type is refused. For "bad"
  // the factory's reason follows the colon; without a factory nothing follows it.
  const Case kCases[] = {
      {Value(static_cast<const qor_value::IIndicator*>(&SharedIndicator())), true,
       "不支持该类型公式动态编译:"},
      {MatrixOf({{Value(1)}, {Value(2)}}, 1), true, "不支持该类型公式动态编译:"},
      {Value(u"bad"), true, "公式动态编译失败:语法错误"},
      {Value(u"MA(C,5)"), false, "公式动态编译失败:"},
  };
  for (const Case& c : kCases) {
    Runtime rt(nullptr);
    rt.Reset(1, &code, nullptr, c.with_factory ? &factory : nullptr, {});
    try {
      rt.DynamicRegistIndi(c.text);
      // Reached only when no exception was thrown.
      ADD_FAILURE() << c.message;
    } catch (const qor_script_v1::APIRuntimeError& e) {
      EXPECT_EQ(Narrow(e.Message()), c.message);
      EXPECT_TRUE(e.Domain().empty() && e.Name().empty());
    }
  }
}

TEST(Runtime, ACopyKeepsTheStackAndThePosition) {
  Code code;
  CodeBuilder build(&code);
  build.Add<qor_script_v1::Push<Value>>(1, Value(5));
  build.Add<qor_script_v1::SetSubMatrix<unsigned>>(2, 0, 0, 0);  // fails: 5 is no matrix
  RecordingClient client;
  Runtime rt(nullptr);
  rt.Reset(3, &code, &client, nullptr, {u"arg"});
  // The copy is taken from a run that stopped midway, with the argument and the failed destination
  // still on its stack.
  EXPECT_FALSE(rt.Run());
  Runtime copy(rt);
  ASSERT_EQ(copy.StackSize(), 2u);
  EXPECT_EQ(Describe(copy.SP(0)), "n") << "the failed destination is left null";
  EXPECT_EQ(Narrow(copy.SP(1).Str()), "arg");
  EXPECT_EQ(copy.Id(), 3u);
  // Writing to the copy must leave the original's argument alone, so the two stacks are separate.
  copy.SP(1) = Value(1);
  EXPECT_EQ(Narrow(rt.SP(1).Str()), "arg");
}

TEST(ObjectPool, HandlesNameOneEntryOfTheirKind) {
  ObjectPool pool;
  std::vector<uint32_t> apis;
  // The same built-in is registered five times and gets a new handle each time; the pool does not
  // merge equal names.
  for (int i = 0; i < 5; ++i)
    apis.push_back(pool.RegistAPI(qor_script_v1::SystemDomain().CreateAPI(u"Print")));
  // The high bits give the kind and the low bits the index in that kind's list. With five entries
  // the valid indexes are 0 to 4, so 0x2000000 | 5 finds nothing.
  EXPECT_EQ(apis[0], 0x2000000u);
  EXPECT_EQ(apis[1], 0x2000001u);
  // The pool is declared earlier and so outlives this counter; it must give up the indicator
  // through Reset before the test ends.
  std::atomic<int> released{0};
  const uint32_t indicator =
      pool.RegistIndicator(qor_script_v1::HoldIndicator(new TestIndicator("t", &released)));
  // Indicators have their own count: the first gets index 0 although five built-ins came before
  // it.
  EXPECT_EQ(indicator, 0x4000000u);

  EXPECT_NE(pool.GetAPI(0x2000000), nullptr);
  EXPECT_EQ(pool.GetAPI(0x4000000), nullptr) << "the wrong kind bit";
  EXPECT_EQ(pool.GetAPI(0x2000000 | 5), nullptr) << "past the list";
  EXPECT_EQ(pool.GetAPI(ObjectPool::kNoHandle), nullptr);
  EXPECT_NE(pool.GetIndicator(0x4000000), nullptr);
  EXPECT_EQ(pool.GetIndicator(0x2000000), nullptr);

  ObjectPool copy(pool);
  pool.Reset();
  EXPECT_EQ(pool.GetAPI(0x2000000), nullptr);
  EXPECT_EQ(pool.GetIndicator(0x4000000), nullptr);
  EXPECT_EQ(released, 0) << "the copy still holds it";
  EXPECT_NE(copy.GetIndicator(0x4000000), nullptr);
  copy.Reset();
  EXPECT_EQ(released, 1) << "the last reference releases the indicator";
}

TEST(Code, ACopySharesTheInstructionsAndResetsAlone) {
  Code code;
  CodeBuilder build(&code);
  build.Add<qor_script_v1::Push<Value>>(1, Value(u"x"));
  // This fills the pool but appends no instruction, so the list keeps a size of 1.
  build.API(u"Print");
  Code copy(code);
  // The copy holds the same instruction objects, not clones. Execute is const, so a run through
  // one Code does not alter the other's instructions.
  EXPECT_EQ(copy.GetIR_k()[0].get(), code.GetIR_k()[0].get());
  Runtime rt(nullptr);
  rt.Reset(1, &copy, nullptr, nullptr, {});
  EXPECT_TRUE(rt.Run());
  EXPECT_EQ(Narrow(rt.SP(0).Str()), "x");
  // Empties only the copy's list and pool; rt is still bound to the copy, so it is not run again.
  copy.Reset();
  EXPECT_TRUE(copy.GetIR_k().empty());
  EXPECT_EQ(code.GetIR_k().size(), 1u);
  EXPECT_NE(code.Objects().GetAPI(0x2000000), nullptr);
}

}  // namespace
}  // namespace qor_script_v1_test
