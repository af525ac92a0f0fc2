// The simulator's component side driving the test component: a library
// loaded through NSGetModule, an object created by contract id, operations
// called by name with UTF-16, UTF-8 and plain arguments both ways, page
// callbacks dispatched from the component's worker thread and recorded while
// the page pumps, page_check.js over the records; what creation refuses; and
// the reports a misbehaving component earns.
#include <gtest/gtest.h>

#include <string>

#include "sim/browser/tests/browser_fixture.h"
#include "sim/browser/tests/test_component.h"

namespace {

using browser_test::BrowserTest;
using browser_test::PageRun;
using browser_test::ParseJson;

const std::string kComponent = std::string(QOR_TEST_DIR) + "/libsim_browser_test_component.so";
const std::string kPageCheck = std::string(QOR_SOURCE_DIR) + "/sim/browser/page_check.js";

class ComponentTest : public BrowserTest {
 protected:
  // A page of components only: the test component loaded and made as "tc",
  // then the given steps.
  std::string Page(const std::string& steps, const std::string& functions = "{}") const {
    return browser_test::Fill(
        u8R"json({
      "address": "http://www.example.com/pages/components.html",
      "page_functions": @FUNCTIONS@,
      "steps": [
        {"load": "@COMPONENT@"},
        {"create": "tc", "contract": "sim-test-component;1", "interface": "ISimTestComponent"},
        @STEPS@]})json",
        {{"FUNCTIONS", functions}, {"COMPONENT", kComponent}, {"STEPS", steps}});
  }

  // The record of step n in results.json's "components".
  static Json::Value Step(const Json::Value& results, int n) {
    for (const Json::Value& c : results["components"])
      if (c["step"].asInt() == n) return c;
    return Json::Value();
  }
};

TEST_F(ComponentTest, APageCallsTheComponentAndGetsItsCallbacksWhilePumping) {
  const std::string echo = u8"沪深300 𠮷野家 🀄";  // two characters outside the BMP
  const std::string json = u8"{\"名称\":\"平安银行\",\"代码\":\"SZ000001\"}";
  Write("page.json", Page(u8R"json(
        {"invoke": "tc", "method": "Echo", "args": [)json" +
                              Json::valueToQuotedString(echo.c_str()) + u8R"json(]},
        {"invoke": "tc", "method": "Greeting"},
        {"invoke": "tc", "method": "MakeVariant", "args": [)json" +
                              Json::valueToQuotedString(json.c_str()) + u8R"json(], "json": [0]},
        {"invoke": "tc", "method": "Mix", "args": [21, true, "中文"]},
        {"invoke": "tc", "method": "Mix", "args": [-5, false, null]},
        {"invoke": "tc", "method": "StartWorker", "args": [5, {"callback": "onAnswer"}, 77]},
        {"pump": {"callbacks": 5}},
        {"release": "tc"})json",
                          u8R"({"onAnswer": {"json": [2]}})"));
  std::string errors;
  ASSERT_EQ(
      Command(std::string(SIM_BROWSER_PROGRAM) + " " + Path("page.json") + " " + Path("out") + " 2>&1",
              &errors),
      0)
      << errors;

  Json::Value results = ParseJson(Read("out/results.json"));
  EXPECT_TRUE(results["ok"].asBool());
  const Json::Value load = Step(results, 1);
  EXPECT_EQ(load["result"].asString(), "0x00000000");
  EXPECT_EQ(load["version"].asInt(), 27);
  ASSERT_EQ(load["contracts"].size(), 1u);
  EXPECT_EQ(load["contracts"][0].asString(), test_component::kContractId);
  EXPECT_EQ(Step(results, 2)["result"].asString(), "0x00000000");
  EXPECT_EQ(Step(results, 2)["contract"].asString(), test_component::kContractId)
      << "under the maker's domain";

  // Chinese text both ways, surrogate pairs intact: 13 UTF-16 units.
  const Json::Value echoed = Step(results, 3);
  EXPECT_EQ(echoed["result"].asString(), "0x00000000");
  EXPECT_EQ(echoed["out"][0].asString(), echo);
  EXPECT_EQ(echoed["out"][1].asInt(), 13);
  const std::string greeting = u8"你好，行情 𠮷";  // outside a macro: 𠮷 has no GBK form
  EXPECT_EQ(Step(results, 4)["out"][0].asString(), greeting);
  EXPECT_EQ(Step(results, 5)["out"][0].asString(), json) << "the variant's text, byte for byte";
  EXPECT_EQ(Step(results, 6)["out"], ParseJson(u8R"([42, false, "text:中文"])"));
  EXPECT_EQ(Step(results, 7)["out"], ParseJson(R"([-10, true, "null"])"))
      << "a null string arrives as null";
  EXPECT_EQ(Step(results, 8)["result"].asString(), "0x00000000");
  EXPECT_EQ(Step(results, 10)["references_left"].asInt(), 0);

  // The worker's callbacks, in its order, on the main thread (else reported).
  Json::Value callbacks = ParseJson(Read("out/callbacks.json"));
  ASSERT_EQ(callbacks.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const Json::Value& c = callbacks[i];
    EXPECT_EQ(c["callback"].asString(), "onAnswer");
    EXPECT_EQ(c["object"].asString(), "tc");
    EXPECT_EQ(c["args"][0].asInt(), 0);
    EXPECT_EQ(c["args"][1].asInt(), 0) << "message type";
    const std::string text = u8"{\"n\":" + std::to_string(i) + u8",\"text\":\"中文𠮷\"}\n";
    EXPECT_EQ(c["args"][2].asString(), text);
    EXPECT_EQ(c["args"][3].asInt(), 77) << "the user value";
    EXPECT_TRUE(c["delivered"].asBool());
  }

  // node parses what the page got.
  std::string checked;
  ASSERT_EQ(
      Command(std::string(QOR_NODE) + " " + kPageCheck + " " + Path("page.json") + " " + Path("out"),
              &checked),
      0)
      << checked;
  Json::Value check = ParseJson(checked);
  ASSERT_EQ(check["calls"].size(), 5u);
  const Json::Value last = ParseJson(u8R"({"n": 4, "text": "中文𠮷"})");
  EXPECT_EQ(check["calls"][4]["args"][2], last);
  ASSERT_EQ(check["outs"].size(), 1u);
  EXPECT_EQ(check["outs"][0]["value"][u8"名称"].asString(), u8"平安银行");
}

TEST_F(ComponentTest, CreationRefusalsAreRecorded) {
  PageRun run =
      RunHere(Page(u8R"json(
      {"create": "aggregated", "contract": "sim-test-component;1", "interface": "ISimTestComponent", "outer": true},
      {"create": "unknown", "contract": "no-such-component;1", "interface": "ISimTestComponent"},
      {"create": "runnable", "contract": "sim-test-component;1", "interface": "nsIRunnable"},
      {"invoke": "tc", "method": "FailNextCreation"},
      {"create": "starved", "contract": "sim-test-component;1", "interface": "ISimTestComponent"},
      {"create": "fed", "contract": "sim-test-component;1", "interface": "nsISupports"},
      {"invoke": "aggregated", "method": "Greeting"})json"));
  ASSERT_TRUE(run.started);
  // clang-format off
  struct { int step; const char* result; } cases[] = {
      {3, "0x80040110"},  // aggregation refused
      {4, "0x80040154"},  // no class under the contract
      {5, "0x80004002"},  // an interface the object lacks
      {6, "0x00000000"},
      {7, "0x8007000E"},  // the forced allocation failure
      {8, "0x00000000"},  // once only
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(Step(run.results, c.step)["result"].asString(), c.result) << c.step;
  ASSERT_EQ(run.reports.size(), 1u)
      << "refusals are the component's answers, not the simulator's reports";
  EXPECT_TRUE(run.Reported("step 9: component object \"aggregated\" was not made"));
}

TEST_F(ComponentTest, AMisbehavingComponentIsReportedAndReclaimed) {
  // clang-format off
  struct { std::string steps; const char* report; } cases[] = {
      {R"({"invoke": "tc", "method": "Misbehave", "args": [1, {"callback": "cb"}]})",
       "the page callback cb (given to \"tc\") was called from another thread than the browser's"},
      {R"({"invoke": "tc", "method": "Misbehave", "args": [2, {"callback": "cb"}]}, {"pump": {"ms": 0}})",
       "the page callback cb (given to \"tc\") was handed a variant whose text is not UTF-8"},
      {R"({"invoke": "tc", "method": "Misbehave", "args": [3, null]})",
       "component object \"tc\" still has 1 references at the end"},
      {R"({"invoke": "tc", "method": "Misbehave", "args": [4, {"callback": "cb"}]})",
       "the page callback cb (given to \"tc\") is still held 1 times by components at the end"},
  };
  // clang-format on
  for (const auto& c : cases) {
    PageRun run = RunHere(Page(c.steps), {}, "out" + std::to_string(&c - cases));
    ASSERT_TRUE(run.started) << c.steps;
    EXPECT_EQ(run.reports.size(), 1u) << c.steps;
    EXPECT_TRUE(run.Reported(c.report)) << c.steps << "\n  reports: " << run.results["reports"];
    EXPECT_TRUE(run.callbacks.empty()) << c.steps;
  }
}

}  // namespace
