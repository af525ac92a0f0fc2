// The driver's own cases: no text, no file, a file, and containers that a
// second translation adds to.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/testing/scratch_folder.h"
#include "translate_support.h"

namespace exprfront_test {
namespace {

struct Containers {
  std::set<const exprfront::APIInfo*> used;
  std::vector<OutputInfo> outputs;
  std::map<int, _DrawInfo> draws;
  ReportList errors;
  exprfront::Driver driver{Catalogue(), used, outputs, draws, &errors, false, false};
  exprfront::Code code;
  std::vector<std::string> params;
};

TEST(Driver, NoTextAndNoFileFailWithoutReport) {
  Containers c;
  EXPECT_FALSE(c.driver.ParseText(nullptr, c.code, c.params));
  EXPECT_FALSE(c.driver.ParseFile(QOR_TEST_DIR "/no/such/formula.txt", c.code, c.params));
  EXPECT_FALSE(c.driver.ParseFile(nullptr, c.code, c.params));
  EXPECT_TRUE(c.errors.reports.empty());
  EXPECT_EQ(c.driver.lexer, nullptr);
}

TEST(Driver, FileReportsCarryItsPath) {
  std::string path = std::string(QOR_TEST_DIR) + "/driver_formula_" + std::to_string(::getpid()) + ".txt";
  {
    std::ofstream file(path);
    file << "X: C;\nY: Z;\n";
  }
  Containers c;
  EXPECT_FALSE(c.driver.ParseFile(path.c_str(), c.code, c.params));
  ASSERT_EQ(c.errors.reports.size(), 1u);
  EXPECT_EQ(c.errors.reports[0].code, 0x0306);
  EXPECT_EQ(c.errors.reports[0].line, 2);
  EXPECT_EQ(c.code.GetDestCode(), "");  // a failed translation leaves the code alone
  {
    std::ofstream file(path);
    file << "X: C;\nY: X * 2;\n";
  }
  EXPECT_TRUE(c.driver.ParseFile(path.c_str(), c.code, c.params));
  EXPECT_NE(c.code.GetDestCode().find("qor_formula.Output(__QOR_FENV, V_Y, 'Y')"), std::string::npos);
  std::remove(path.c_str());
}

// A file's name is GBK: it reaches the system converted, so that Chinese names
// are found and a "\" trail byte (謀 is D6 5C) neither splits the name nor
// stops "\" from separating folders.
TEST(Driver, FilesNamedInChineseAreRead) {
  ASSERT_EQ(std::string("謀"), "\xD6\\");
  struct Row {
    const char* native;  // UTF-8, as the file lies on disk
    const char* name;    // GBK, as the caller names it
  };
  const Row rows[] = {
      {u8"指标公式.txt", "指标公式.txt"},
      {u8"謀.txt", "謀.txt"},
      {u8"公式/謀略.txt", "公式\\謀略.txt"},
  };
  qor_test::ScratchFolder scratch("qor_exprfront");
  for (const Row& row : rows) {
    scratch.Write(row.native, "X: C;\nY: X * 2;\n");
    Containers c;
    std::string path = scratch.path() + "/" + row.name;
    EXPECT_TRUE(c.driver.ParseFile(path.c_str(), c.code, c.params)) << row.native;
    EXPECT_NE(c.code.GetDestCode().find("qor_formula.Output(__QOR_FENV, V_Y, 'Y')"), std::string::npos)
        << row.native;
    EXPECT_TRUE(c.errors.reports.empty()) << row.native;
  }
}

TEST(Driver, ContainersAreAddedToNeverCleared) {
  Containers c;
  ASSERT_TRUE(c.driver.ParseText("A: C; B: DRAWTEXT(1, 2, 'T');", c.code, c.params));
  exprfront::Code second;
  ASSERT_TRUE(c.driver.ParseText("D: H; E: STICKLINE(1, 2, 3, 4, 5);", second, c.params));
  ASSERT_EQ(c.outputs.size(), 4u);
  EXPECT_STREQ(c.outputs[3].name, "E");
  // Drawing keys start again at 0 and find the first translation's entry.
  EXPECT_EQ(c.draws.size(), 1u);
  EXPECT_EQ(c.used.size(), 2u);
}

TEST(Driver, GeneratedScriptLoadsTheRuntimeByName) {
  Translation t = Translate("X: MA(C, 3);");
  ASSERT_TRUE(t.ok);
  BarRun env;
  env.close = {1, 2, 3, 4};
  env.open = env.high = env.low = env.volume = env.close;
  ASSERT_EQ(RunScript(t, env), "");
  EXPECT_EQ(env.outputs["X"], (std::vector<double>{DBL_MAX, DBL_MAX, 2, 3}));
}

}  // namespace
}  // namespace exprfront_test
