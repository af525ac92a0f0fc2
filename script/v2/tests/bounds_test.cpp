// Runs that would not end: an endless loop ends through the task's cancel
// flag, an endless recursion at the call-depth bound, a frame too large for
// the value stack at its bound, and any run under a step budget; each with
// one report and no crash.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "script/calc/cancel_flag.h"
#include "v2_support.h"

namespace qor_script_v2_test {
namespace {

TEST_F(V2Test, AnEndlessLoopEndsOnCancel) {
  qor_calculate::CancelFlag cancel;
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancel.Cancel();
  });
  qor_script_v2::RunContext context = Context();
  context.cancel = &cancel;
  const bool ok = qor_script_v2::Engine(&cache_, sources_)
                      .RunModuleText("i = 0;\nwhile (1) { i = i + 1; }", "loop", context);
  canceller.join();
  EXPECT_FALSE(ok);
  ASSERT_EQ(client_.Reports().size(), 1u);
  EXPECT_NE(client_.Reports()[0].find("运行被取消@2,1"), std::string::npos) << client_.Reports()[0];

  // A recursion is cancelled at its calls as well.
  client_.Clear();
  const bool again = qor_script_v2::Engine(&cache_, sources_)
                         .RunModuleText("function r(n) x = 0; return r(n); end r(0);", "loop", context);
  EXPECT_FALSE(again);
  EXPECT_NE(client_.Reports().at(0).find("运行被取消"), std::string::npos);
}

TEST_F(V2Test, AnEndlessRecursionEndsAtTheDepthBound) {
  EXPECT_FALSE(RunText("function r(n)\n  return r(n + 1);\nend\nr(0);"));
  ASSERT_EQ(client_.Reports().size(), 1u);
  EXPECT_NE(client_.Reports()[0].find("函数r：调用层次太深@2,10"), std::string::npos)
      << client_.Reports()[0];

  // Just inside the bound is fine.
  client_.Clear();
  EXPECT_TRUE(RunText("function r(n) if (n = 0) { return 0; } return r(n - 1) + 1; end Print(r(" +
                      std::to_string(qor_script_v2::kMaxCallDepth - 2) + "));"));
  EXPECT_EQ(client_.Prints(), std::vector<std::string>{std::to_string(qor_script_v2::kMaxCallDepth - 2)});
}

TEST_F(V2Test, AFrameTooLargeForTheValueStackEndsTheRun) {
  // 400 locals a frame, 200 frames: more values than the stack holds.
  std::string body;
  for (int i = 0; i < 400; ++i) body += "v" + std::to_string(i) + " = " + std::to_string(i) + ";";
  EXPECT_FALSE(RunText("function r(n) " + body + " return r(n); end r(0);"));
  ASSERT_EQ(client_.Reports().size(), 1u);
  EXPECT_NE(client_.Reports()[0].find("值栈溢出"), std::string::npos) << client_.Reports()[0];
}

TEST_F(V2Test, AStepBudgetEndsARun) {
  qor_script_v2::RunContext context = Context();
  context.step_budget = 1000;
  EXPECT_FALSE(qor_script_v2::Engine(&cache_, sources_).RunModuleText("while (1) { }", "loop", context));
  EXPECT_NE(client_.Reports().at(0).find("运行步数超出限制"), std::string::npos);
  client_.Clear();
  EXPECT_TRUE(qor_script_v2::Engine(&cache_, sources_)
                  .RunModuleText("i = 0; while (i < 900) { i = i + 1; }", "loop", context));
}

TEST_F(V2Test, TextsAndMatricesDoNotGrowWithoutBound) {
  EXPECT_FALSE(RunText("s = 'ab'; while (1) { s = s + s; }"));
  EXPECT_NE(client_.Reports().at(0).find("字符串太长"), std::string::npos) << client_.Reports().at(0);
  client_.Clear();
  // Each matrix within its bound, together beyond the run's.
  EXPECT_FALSE(
      RunText("a = Matrix(1024, 1024); b = Matrix(1024, 1024); c = Matrix(1024, 1024);"
              " d = Matrix(1024, 1024); e = Matrix(1, 1);"));
  EXPECT_NE(client_.Reports().at(0).find("本次运行的矩阵单元太多@1,"), std::string::npos)
      << client_.Reports().at(0);
}

}  // namespace
}  // namespace qor_script_v2_test
