// Scripts of the first language compiled and run end to end through the
// calculation centre's entries, with a recording client.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/scratch_folder.h"
#include "script/calc/calculate_center.h"
#include "script/calc/rcode.h"
#include "script/calc/rcode_cache.h"
#include "script/v1/tests/v1_support.h"

namespace qor_script_v1_test {
namespace {

using qor_calculate::CalculateCenter;
using Notices = std::vector<std::string>;

// One instance serves the whole process, so what a test leaves in it would be seen by the next
// one; the fixture starts and stops it around each test.
CalculateCenter* Center() { return CalculateCenter::GetInstance(); }

// Counts Release besides the notices.
class Client : public RecordingClient {
 public:
  // Only counts and does not delete: the clients here are locals of the tests.
  void Release() override { ++releases; }
  // Atomic because an asynchronous run may release the client from another thread while the test
  // polls the count.
  std::atomic<int> releases{0};
};

// Polls every 2 ms for about 20 s at most. The condition is tested before the clock, so one that
// already holds returns at once, and a run that hangs turns into a failed assertion.
bool Eventually(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Sets a file's last-write time to seconds since 1970.
void SetWriteTime(const std::string& path, long seconds) {
  // Access and modification time are both set. A failed ASSERT leaves only this helper, and the
  // calling test goes on.
  const timeval times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0);
}

class RunTest : public ::testing::Test {
 protected:
  // Started without an indicator factory, which is what the "indi ma [f]" case relies on for its
  // error; a test that needs a factory calls Init again.
  void SetUp() override { ASSERT_TRUE(Center()->Init(nullptr)); }
  void TearDown() override { Center()->UnInit(); }

  // The notices of a synchronous run of text, and whether it succeeded.
  Notices Run(const std::string& text, bool* ok = nullptr, const std::vector<std::string>& names = {},
              const std::vector<std::string>& values = {}) {
    Client client;
    // The client is a local, so the run must be finished with it when this returns; the release
    // count checked below is exactly one, for failed compiles as well.
    const bool done = Center()->RunScriptSync_v1(text.c_str(), names, values, nullptr, &client);
    if (ok) *ok = done;
    EXPECT_EQ(client.releases, 1);
    return client.Notices();
  }
};

TEST_F(RunTest, ForLoopPrints) {
  bool ok = false;
  // Compares the whole list, including the leading "compile" and the closing "end:1" that most
  // other tests cut off through Between.
  EXPECT_EQ(Run("for i = 1 to 3 do Print(i);", &ok),
            (Notices{"compile", "compiled", "begin", "print:1", "print:2", "print:3", "end:1"}));
  EXPECT_TRUE(ok);
}

struct Case {
  const char* script;
  bool ok;
  Notices between;  // the notices after "compile", up to the last
};

std::vector<std::string> Between(const Notices& all) {
  // Too short a list is returned whole, which also keeps the iterator arithmetic below valid. Of
  // compile, compiled, begin, print:1, end:1 the middle three remain.
  if (all.size() < 2) return all;
  return Notices(all.begin() + 1, all.end() - 1);
}

// Names, calls and arguments: a compile error is one report per problem and
// no run; a text that compiles runs.
TEST_F(RunTest, SemanticsAndRuns) {
  // Rows that fail to compile end in "not compiled" and have no "begin". The LineNum,
  // CompareMatrix and MakeIndiFromText rows do compile, so "compiled" and "begin" come before
  // their run-time error, and prints made before the failing line stay in the list. Strcmp(12,
  // '12') giving 0 shows a number compared as its text, and Print(x) with no x shows an unknown
  // identifier taken as text.
  const Case cases[] = {
      {"foo::Print(1);",
       false,
       {"output:行1, 错误2101: 无法找到foo::Print的定义,可能是函数、指标或快捷指令", "not compiled"}},
      {"Strcmp(1, 2, 3);", false, {"output:行1, 错误2105: Strcmp传入参数过多", "not compiled"}},
      {"Strcat(a = 1);", false, {"output:行1, 错误210D: 变参函数Strcat不支持此参数风格", "not compiled"}},
      {"x := Print(1);", false, {"output:行1, 错误2102: Print缺少返回值,不能作为表达式", "not compiled"}},
      {"x := Print.Foo(1);",
       false,
       {"output:行1, 错误2102: Print缺少返回值,不能作为表达式", "not compiled"}},
      {"x := Strcmp.Foo('a', 'a');",
       false,
       {"output:行1, 错误2103: Strcmp的指定返回值Foo不存在", "not compiled"}},
      {"y := x[1];", false, {"output:行1, 错误2303: 非变量类型x无法进行矩阵运算", "not compiled"}},
      {"System(1);",
       false,
       {"output:行1, 错误2101: 无法找到System的定义,可能是函数、指标或快捷指令", "not compiled"}},
      {"foo::Print(1);\nStrcmp(1,2,3);",
       false,
       {"output:行1, 错误2101: 无法找到foo::Print的定义,可能是函数、指标或快捷指令",
        "output:行2, 错误2105: Strcmp传入参数过多", "not compiled"}},
      {"Print(x);", true, {"compiled", "begin", "print:x"}},
      {"x := 1; Print(x);", true, {"compiled", "begin", "print:1"}},
      {"y := null; Print(y); Print(null); if null then Print(1); else Print(2);",
       true,
       {"compiled", "begin", "print:", "print:", "print:2"}},
      {"PRINT(1); print(2); System::Print(3); system::PRINT(4);",
       true,
       {"compiled", "begin", "print:1", "print:2", "print:3", "print:4"}},
      {"x := Strcmp('abc', 'abd'); Print(x); Print(Strcmp('b', 'B')); Print(Strcmp(12, '12'));",
       true,
       {"compiled", "begin", "print:-1", "print:1", "print:0"}},
      {"x := Strcmp(Right = 'b'); Print(x);", true, {"compiled", "begin", "print:-1"}},
      {"x := Strcmp.Result('a', 'a'); Print(x);", true, {"compiled", "begin", "print:0"}},
      {"Print(Strcat('a', 1, 2.5)); Print(Strcat()); Print(Strcat(x, 'b', y));",
       true,
       {"compiled", "begin", "print:a12.5", "print:", "print:xby"}},
      {"Print(1);\nPrint(2);\nx := LineNum(3);",
       false,
       {"compiled", "begin", "print:1", "print:2",
        "output:行3, 错误3101: 运行时错误, 无法转换为Matrix类型"}},
      {"x := CompareMatrix(1, 2);",
       false,
       {"compiled", "begin",
        "output:行1, 错误3102: 函数system::comparematrix运行时错误, 比较参数中至少需要一个为Matrix类型"}},
      {"x := MakeIndiFromText('f');",
       false,
       {"compiled", "begin",
        "output:行1, 错误3102: 函数system::makeindifromtext运行时错误, 公式动态编译失败:"}},
      {"indi ma [f]", false, {"output:行1, 错误1201: 编译公式失败:\r\n没有指标工厂", "not compiled"}},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of what is expected, so a result that was never written cannot pass.
    bool ok = !c.ok;
    const Notices all = Run(c.script, &ok);
    EXPECT_EQ(ok, c.ok) << c.script;
    EXPECT_EQ(Between(all), c.between) << c.script;
    // Between drops the closing notice, so it is checked here; a failed compile and a failed run
    // both close with "end:0".
    EXPECT_EQ(all.back(), c.ok ? "end:1" : "end:0") << c.script;
  }
}

// The shapes the instruction builder folds and patches, checked by running.
TEST_F(RunTest, BuilderShapes) {
  // Loops leave their variable at the first value that fails the test: from 1 to 10 by 3 the body
  // sees 1, 4, 7, 10 and i ends at 13, while 3 to 1 skips the body, so x stays 9 and i is 3. The
  // sum without 2 is 1 + 3 + 4 = 8. In the arithmetic row x is 7, y is (7 - 1) / 2 = 3 and x - y *
  // 2 is 1. The last row calls Strcmp as a statement first: a result left on the stack would shift
  // the distance at which a and b are found afterwards.
  const Case cases[] = {
      {"if 1 > 2 then Print('t'); Print('after');", true, {"compiled", "begin", "print:after"}},
      {"if 1 < 2 then Print('t'); else Print('e'); Print('after');",
       true,
       {"compiled", "begin", "print:t", "print:after"}},
      {"if 0 then Print('t'); else Print('e'); Print('after');",
       true,
       {"compiled", "begin", "print:e", "print:after"}},
      {"x := 9; for i = 3 to 1 do x := i; Print(x); Print(i);",
       true,
       {"compiled", "begin", "print:9", "print:3"}},
      {"for i = 1 to 10 step = 3 do Print(i); Print(i);",
       true,
       {"compiled", "begin", "print:1", "print:4", "print:7", "print:10", "print:13"}},
      {"x := 5; x := x; y := x; Print(y);", true, {"compiled", "begin", "print:5"}},
      {"x := 1 + 2 * 3; Print(x); y := (x - 1) / 2; Print(y); Print(x > y and y > 0); Print(x - y * 2);",
       true,
       {"compiled", "begin", "print:7", "print:3", "print:1", "print:1"}},
      {"s := 0; for i = 1 to 4 do begin if i <> 2 then s := s + i; end Print(s);",
       true,
       {"compiled", "begin", "print:8"}},
      {"a := 1; b := 2; Strcmp(a, b); Print(Strcmp(b, a));", true, {"compiled", "begin", "print:1"}},
  };
  for (const Case& c : cases) {
    bool ok = !c.ok;
    const Notices all = Run(c.script, &ok);
    EXPECT_EQ(ok, c.ok) << c.script;
    // The closing notice is not compared in this test; ok carries the outcome.
    EXPECT_EQ(Between(all), c.between) << c.script;
  }
}

// Arguments are the script's first variables; the Code is compiled for
// their names, so other names compile anew and another count fails.
TEST_F(RunTest, Arguments) {
  // Values go with names by position: a is 1 and b is B, so a + 1 prints 2.
  EXPECT_EQ(Between(Run("x := a + 1; Print(x); Print(b);", nullptr, {"a", "b"}, {"1", "B"})),
            (Notices{"compiled", "begin", "print:2", "print:B"}));
  // The same text with the names swapped is compiled anew, as the missing "No change" shows. Now a
  // is B, and adding 1 to text joins them into B1.
  EXPECT_EQ(Between(Run("x := a + 1; Print(x); Print(b);", nullptr, {"b", "a"}, {"1", "B"})),
            (Notices{"compiled", "begin", "print:B1", "print:1"}));
  // Same text and names as the run before, so the compiled Code is reused; only the values differ,
  // and a is now 2, giving 3.
  EXPECT_EQ(Between(Run("x := a + 1; Print(x); Print(b);", nullptr, {"b", "a"}, {"1", "2"})),
            (Notices{"output:No change", "compiled", "begin", "print:3", "print:1"}));
  // Set to true first, so that the false expected below must come from the run.
  bool ok = true;
  EXPECT_EQ(Between(Run("x := a + 1; Print(x); Print(b);", &ok, {"b", "a"}, {"1"})),
            (Notices{"output:No change", "compiled",
                     "output:行0, 错误3101: 运行时错误, 传入参数个数与脚本的参数不符", "begin"}));
  EXPECT_FALSE(ok);
}

TEST_F(RunTest, TextCache) {
  // The fixture's address makes the text differ from those of the other tests, so the first run
  // has to compile it.
  const std::string text = "Print('cached " + std::to_string(reinterpret_cast<uintptr_t>(this)) + "');";
  EXPECT_EQ(Between(Run(text))[0], "compiled");
  EXPECT_EQ(Between(Run(text))[0], "output:No change") << "the same entry, no parse";
  // A semantic error is not cached: the second compile reports it again.
  const Notices bad{"output:行1, 错误2105: Strcmp传入参数过多", "not compiled"};
  EXPECT_EQ(Between(Run("Strcmp(1, 2, 3);")), bad);
  EXPECT_EQ(Between(Run("Strcmp(1, 2, 3);")), bad);
}

// The second language caches its texts under the same "B:" keys: its entry
// is not a hit for the first, which compiles the text and caches its own.
TEST_F(RunTest, AnotherLanguagesEntryIsNotTaken) {
  const std::string text = "Print('both languages');";
  ASSERT_TRUE(qor_calculate::IsCodeKindRegistered(qor_calculate::kCodeScriptV2));
  // Plants an entry of the other kind under the key this text will use.
  ASSERT_TRUE(Center()->GetCodeCache()->Add(
      "B:" + text, new qor_calculate::IRCode(qor_calculate::kCodeScriptV2, nullptr, nullptr)));
  bool ok = false;
  // No "output:No change" here means that the planted entry was passed over.
  EXPECT_EQ(Between(Run(text, &ok)), (Notices{"compiled", "begin", "print:both languages"}));
  EXPECT_TRUE(ok);
  // The notice now appears, so the first language's own Code was stored under the key by the run
  // above.
  EXPECT_EQ(Between(Run(text)),
            (Notices{"output:No change", "compiled", "begin", "print:both languages"}));
}

TEST_F(RunTest, FileCache) {
  qor_test::ScratchFolder folder("qor_v1_files");
  const std::string path = folder.Path("a.txt");
  folder.Write("a.txt", "Print('one');");
  // The times are set by hand and lie far apart, so the test does not depend on the clock or on
  // how finely the file system records time.
  SetWriteTime(path, 1000000);
  // Each run has a fresh client, so the lists do not add up.
  const auto run = [&](const char* file) {
    Client client;
    Center()->RunScriptSyncbyPath_v1(file, {}, {}, nullptr, &client);
    return Between(client.Notices());
  };
  EXPECT_EQ(run(path.c_str()), (Notices{"compiled", "begin", "print:one"}));
  // Path and write time are unchanged, so the cached Code is used.
  EXPECT_EQ(run(path.c_str()), (Notices{"output:No change", "compiled", "begin", "print:one"}));
  folder.Write("a.txt", "Print('two');");
  // Has to follow the Write, which would otherwise put the current time on the file.
  SetWriteTime(path, 2000000);
  EXPECT_EQ(run(path.c_str()), (Notices{"compiled", "begin", "print:two"})) << "touched: compiled anew";
  // The Code for this path is still cached from the last run; the next check shows that it is not
  // run once the file is gone.
  ASSERT_EQ(std::remove(path.c_str()), 0);
  EXPECT_EQ(run(path.c_str()), (Notices{"not compiled"})) << "deleted: stale, and no message";
  // A null path is answered with a message and a failed compile.
  EXPECT_EQ(run(nullptr), (Notices{"output:Argument invalid", "not compiled"}));
}

// Indicators in the host's role: defined by the script through the factory,
// named without regard to case, and given their parameters.
TEST_F(RunTest, Indicators) {
  TestFactory factory;
  // Init runs a second time on top of the one in SetUp, now with a factory.
  ASSERT_TRUE(Center()->Init(&factory));
  bool ok = false;
  EXPECT_EQ(Between(Run("indi MyMa [f]\nindi myma [g]\nx := MYMA.MA2(1, 2); Print('ok');", &ok)),
            (Notices{"output:行2, 错误2107: 指标myma重定义", "compiled", "begin", "print:ok"}));
  EXPECT_TRUE(ok);
  // The formula is handed to the factory before the name is checked, hence two indicators for one
  // name.
  EXPECT_EQ(factory.made(), 2) << "the second formula is compiled too";
  EXPECT_EQ(Between(Run("indi m [bad]")),
            (Notices{"output:行1, 错误1201: 编译公式失败:\r\n语法错误", "not compiled"}));
  EXPECT_EQ(Between(Run("indi m [f]\nm := 1;")),
            (Notices{"output:行2, 错误210A: 指标变量m不能参与计算", "not compiled"}));
  // Two arguments were accepted in the first script of this test; the third is one too many.
  EXPECT_EQ(Between(Run("indi m [f]\nx := m(1, 2, 3);")),
            (Notices{"output:行2, 错误2105: m传入参数过多", "not compiled"}));
  // The same call fails in SemanticsAndRuns, where there is no factory.
  EXPECT_EQ(Between(Run("x := MakeIndiFromText('f'); Print('made');")),
            (Notices{"compiled", "begin", "print:made"}));
  // The cached codes hold the factory's indicators: stopping empties the cache
  // while the factory still lives.
  Center()->UnInit();
  // Started again so that TearDown, which runs after the local factory is destroyed, stops a
  // centre that no longer refers to it.
  ASSERT_TRUE(Center()->Init(nullptr));
}

TEST_F(RunTest, AsyncRunAndCancel) {
  Client client;
  const unsigned id =
      Center()->RunScriptAsync_v1("for i = 1 to 3 do Print(i);", {}, {}, nullptr, &client);
  ASSERT_NE(id, 0u);
  // The release is awaited before the notices are compared, and before the client, a local, can go
  // out of scope.
  ASSERT_TRUE(Eventually([&] { return client.releases == 1; }));
  EXPECT_EQ(client.Notices(),
            (Notices{"compile", "compiled", "begin", "print:1", "print:2", "print:3", "end:1"}));

  Client endless;
  // A step of 0 keeps i at 1, below the limit of 2, so nothing but Cancel ends this loop.
  const unsigned loop =
      Center()->RunScriptAsync_v1("for i = 1 to 2 step = 0 do x := x;", {}, {}, nullptr, &endless);
  ASSERT_NE(loop, 0u);
  // The three notices are compile, compiled and begin: the run has started, so the cancel meets a
  // running script and not a compile.
  ASSERT_TRUE(Eventually([&] { return endless.Notices().size() >= 3; }));
  EXPECT_TRUE(Center()->Cancel(loop));
  // Cancel is only a request here; the client must outlive the run, so its release is awaited.
  ASSERT_TRUE(Eventually([&] { return endless.releases == 1; }));
  const Notices notices = endless.Notices();
  EXPECT_EQ(notices.back(), "end:0");
  // The cancelled run reports a run-time error just before the closing "end:0".
  EXPECT_EQ(notices[notices.size() - 2], "output:行1, 错误3101: 运行时错误, 运行被取消");
}

TEST_F(RunTest, GrammarCheckRunsNothing) {
  RecordingClient client;
  EXPECT_TRUE(Center()->GrammarCheck("Print(1);", {}, &client));
  EXPECT_FALSE(Center()->GrammarCheck("foo::Print(1);", {}, &client));
  // Both checks write to one client, so the first two notices belong to the good script and the
  // last three to the bad one. Neither has a "begin" or an "end".
  EXPECT_EQ(client.Notices(),
            (Notices{"compile", "compiled", "compile",
                     "output:行1, 错误2101: 无法找到foo::Print的定义,可能是函数、指标或快捷指令",
                     "not compiled"}));
}

}  // namespace
}  // namespace qor_script_v1_test
