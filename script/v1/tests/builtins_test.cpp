// The eight built-ins, called as a compiled script calls them: outputs
// pushed as nulls, then the arguments from the last to the first, then
// CallAPI.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "value_text.h"

namespace qor_script_v1_test {
namespace {

using qor_script_v1::Code;
using qor_script_v1::Runtime;

// What one call left behind. After a failed run the result stays empty and the last notice is the
// error message.
struct Call {
  std::string result;                // Describe of output 0, or "" without outputs
  std::vector<std::string> notices;  // between begin and end
  bool ok = true;
};

// Builds a Code holding just this call and runs it with a recording client. The factory may be
// null, which the built-ins that need none do not notice.
Call CallBuiltin(const char16_t* name, const std::vector<Value>& arguments,
                 TestFactory* factory = nullptr) {
  Code code;
  CodeBuilder build(&code);
  const uint32_t handle = build.API(name);
  const int outputs = code.Objects().GetAPI(handle)->OutputNum();
  for (int i = 0; i < outputs; ++i) build.Add<qor_script_v1::Push<Value>>(1, Value());
  for (size_t i = arguments.size(); i-- > 0;) build.Add<qor_script_v1::Push<Value>>(1, arguments[i]);
  build.Add<qor_script_v1::CallAPI>(2, handle, static_cast<unsigned>(arguments.size()));
  RecordingClient client;
  Runtime rt(nullptr);
  rt.Reset(1, &code, &client, factory, {});
  Call call;
  call.ok = rt.Run();
  std::vector<std::string> notices = client.Notices();
  // Drops the first and last notice, begin and end, so the client must have received both.
  call.notices.assign(notices.begin() + 1, notices.end() - 1);
  // The output lies just under the arguments. It is read only after a successful run, since a
  // failed one promises no result there.
  if (outputs > 0 && call.ok) call.result = Describe(rt.SP(static_cast<unsigned>(arguments.size())));
  return call;
}

// Numbers the cells line by line: Grid(2, 3) is 1 2 3 over 4 5 6, and Grid(1, 2, 2) is 2 3.
Value Grid(unsigned lines, unsigned columns, int first = 1) {
  std::vector<std::vector<Value>> cells(lines);
  for (unsigned l = 0; l < lines; ++l) {
    for (unsigned c = 0; c < columns; ++c) cells[l].push_back(Value(first++));
  }
  return MatrixOf(cells, columns);
}

TEST(Builtins, PrintSendsTexts) {
  EXPECT_EQ(CallBuiltin(u"Print", {Value(5)}).notices, std::vector<std::string>{"print:5"});
  EXPECT_EQ(CallBuiltin(u"print", {}).notices, std::vector<std::string>{"print:"}) << "the null default";
  EXPECT_EQ(CallBuiltin(u"Print", {Value(2.5f)}).notices, std::vector<std::string>{"print:2.5"});
  // A matrix is sent as one notice per cell, line by line, not as one text.
  EXPECT_EQ(CallBuiltin(u"Print", {Grid(2, 3)}).notices,
            (std::vector<std::string>{"print:1", "print:2", "print:3", "print:4", "print:5", "print:6"}));
  // The cell after 1 is itself a matrix and has no text. The 1 has already been sent when the call
  // fails, and 3 and 4 are never reached.
  const Value nested = MatrixOf({{Value(1), Grid(2, 2)}, {Value(3), Value(4)}}, 2);
  const Call failed = CallBuiltin(u"Print", {nested});
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.notices, (std::vector<std::string>{
                                "print:1", "output:行2, 错误3101: 运行时错误, 无法转换为string类型"}));
}

// One row of a table of calls; whether expected is a result or a message follows from whether the
// run succeeds.
struct Case {
  const char16_t* name;
  std::vector<Value> arguments;
  const char* expected;  // Describe of the result, or the failure's message
};

TEST(Builtins, TextsAndSizes) {
  // Strcmp compares texts with regard to case and turns numbers into text first, so 12 equals
  // "12". Strcat joins the texts of its arguments, and a null adds nothing: "a", null and "b" give
  // "ab". A value that cannot become a text or a matrix fails the run.
  const Case kCases[] = {
      {u"Strcmp", {Value(u"abc"), Value(u"abd")}, "i:-1"},
      {u"Strcmp", {Value(u"b"), Value(u"B")}, "i:1"},
      {u"Strcmp", {Value(12), Value(u"12")}, "i:0"},
      {u"Strcmp", {Value(u"x")}, "i:1"},  // Right is the empty default
      {u"Strcat", {Value(u"a"), Value(1), Value(2.5f)}, "s:a12.5"},
      {u"Strcat", {}, "s:"},
      {u"Strcat", {Value(u"a"), Value(), Value(u"b")}, "s:ab"},
      {u"Strcat", {Value(u"a"), Make("ind")}, "行2, 错误3101: 运行时错误, 无法转换为string类型"},
      {u"LineNum", {Make("m1:i:5")}, "i:1"},
      {u"LineNum", {Grid(2, 3)}, "i:2"},
      {u"ColNum", {Grid(2, 3)}, "i:3"},
      {u"Size", {Grid(2, 3)}, "i:6"},
      {u"LineNum", {Value(3)}, "行2, 错误3101: 运行时错误, 无法转换为Matrix类型"},
  };
  for (const Case& c : kCases) {
    const Call call = CallBuiltin(c.name, c.arguments);
    // A failure's message is the last notice left after the end was dropped; substr(7) cuts the
    // seven characters of "output:".
    const std::string outcome = call.ok ? call.result : call.notices.back().substr(7);
    EXPECT_EQ(outcome, c.expected) << Narrow(c.name);
  }
}

// Needs a matrix whose cells can be read as ints, as the results of CompareMatrix can.
std::vector<std::vector<int>> Cells(const Value& v) {
  const qor_script_v1::MatrixRO& m = v.Matrix();
  std::vector<std::vector<int>> cells(m.LineNum());
  for (unsigned l = 0; l < m.LineNum(); ++l) {
    for (unsigned c = 0; c < m.ColumnNum(); ++c) cells[l].push_back(m.Get(l, c).Int());
  }
  return cells;
}

// Separate from CallBuiltin because the matrix has to be read while the run still exists. Here b
// is pushed before a, so a is argument 0.
std::vector<std::vector<int>> CompareMatrixCells(const Value& a, const Value& b) {
  Code code;
  CodeBuilder build(&code);
  const uint32_t handle = build.API(u"CompareMatrix");
  build.Add<qor_script_v1::Push<Value>>(1, Value());
  build.Add<qor_script_v1::Push<Value>>(1, b);
  build.Add<qor_script_v1::Push<Value>>(1, a);
  build.Add<qor_script_v1::CallAPI>(1, handle, 2);
  Runtime rt(nullptr);
  rt.Reset(1, &code, nullptr, nullptr, {});
  // A failed run gives no lines at all, which differs from every grid the test expects.
  if (!rt.Run()) return {};
  return Cells(rt.SP(2));
}

TEST(Builtins, CompareMatrixComparesCellByCell) {
  const Value m = MatrixOf({{Value(3), Value(5)}, {Value(u"7"), Value(u"abc")}}, 2);
  // 3 is below 5, 5 equals it, "7" is above it; "abc" is no number and is compared as text, where
  // it comes after "5".
  const std::vector<std::vector<int>> against_5 = {{-1, 0}, {1, 1}};  // abc against the text 5
  EXPECT_EQ(CompareMatrixCells(m, Value(5)), against_5);
  // With the scalar given first the signs do not flip: the cell 3 against 5 still gives -1.
  EXPECT_EQ(CompareMatrixCells(Value(5), m), against_5) << "the cell stays the left side";

  // 1.0000001f differs from 1.0f by about one step of a float and must count as equal, while 1.1f
  // counts as greater.
  const Value floats = MatrixOf({{Value(1.0000001f), Value(1.1f)}}, 2);
  EXPECT_EQ(CompareMatrixCells(floats, Value(1.0f)), (std::vector<std::vector<int>>{{0, 1}}));
  EXPECT_EQ(CompareMatrixCells(Grid(1, 2), Grid(1, 2, 2)), (std::vector<std::vector<int>>{{-1, -1}}));

  // The first two pairs differ in one dimension only, so each must bring the message for that
  // dimension. The third has no matrix on either side, and in the last a cell meets a value
  // without a text.
  const Case kFailures[] = {
      {u"CompareMatrix",
       {Grid(2, 2), Grid(2, 3)},
       "行2, 错误3102: 函数system::comparematrix运行时错误, 比较的Matrix列数不同"},
      {u"CompareMatrix",
       {Grid(2, 2), Grid(3, 2)},
       "行2, 错误3102: 函数system::comparematrix运行时错误, 比较的Matrix行数不同"},
      {u"CompareMatrix",
       {Value(1), Value(2)},
       "行2, 错误3102: 函数system::comparematrix运行时错误, 比较参数中至少需要一个为Matrix类型"},
      {u"CompareMatrix", {Grid(1, 1), Make("ind")}, "行2, 错误3101: 运行时错误, 无法转换为string类型"},
  };
  for (const Case& c : kFailures) {
    const Call call = CallBuiltin(c.name, c.arguments);
    ASSERT_FALSE(call.ok);
    EXPECT_EQ(call.notices.back().substr(7), c.expected);
  }
}

TEST(Builtins, MakeIndiFromTextBuildsThroughTheFactory) {
  TestFactory factory;
  EXPECT_EQ(CallBuiltin(u"MakeIndiFromText", {Value(u"MA(C,5)")}, &factory).result, "ind");
  // Both counts are read right after the first call, before later calls on the same factory could
  // change them. The run is local to CallBuiltin and gone when it returns, so the release must
  // have happened by now.
  EXPECT_EQ(factory.made(), 1);
  EXPECT_EQ(factory.released(), 1) << "released when the run is destroyed";
  // An indicator passed as the formula is refused for its type; the next call fails on the formula
  // itself and carries the factory's reason.
  EXPECT_EQ(CallBuiltin(u"MakeIndiFromText", {Make("ind")}, &factory).notices.back().substr(7),
            "行2, 错误3102: 函数system::makeindifromtext运行时错误, 不支持该类型公式动态编译:");
  EXPECT_EQ(CallBuiltin(u"MakeIndiFromText", {Value(u"bad")}, &factory).notices.back().substr(7),
            "行2, 错误3102: 函数system::makeindifromtext运行时错误, 公式动态编译失败:语法错误");
  // Without a factory the call must fail with a message that has no reason after the colon.
  EXPECT_EQ(CallBuiltin(u"MakeIndiFromText", {Value(u"MA(C,5)")}, nullptr).notices.back().substr(7),
            "行2, 错误3102: 函数system::makeindifromtext运行时错误, 公式动态编译失败:");
}

}  // namespace
}  // namespace qor_script_v1_test
