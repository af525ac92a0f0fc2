// A browser function called from another thread than the browser's fails
// the run with a report and changes nothing: the identifier and the memory
// are refused, and the object the thread tried to release stays alive.
#include <gtest/gtest.h>

#include "sim/browser/tests/browser_fixture.h"

namespace {

using browser_test::BrowserTest;

TEST_F(BrowserTest, ABrowserFunctionFromAnotherThreadIsReported) {
  browser_test::PageRun run = RunHere(Describe(R"json({
    "address": "http://www.example.com/", "plugin": "@PLUGIN@", "type": "@MIME@",
    "embeds": [{"id": "p1", "rect": [0, 0, 20, 20]}],
    "steps": [{"call": "p1", "method": "otherThread"}, {"call": "p1", "method": "selfCheck"}]})json"));
  ASSERT_TRUE(run.started);
  EXPECT_TRUE(run.Call(1)["result"].asBool()) << "null identifier and null memory for the other thread";
  EXPECT_EQ(run.Call(2)["result"].asString(), "") << "the scriptable object is still there to answer";
  ASSERT_EQ(run.reports.size(), 3u);
  EXPECT_TRUE(run.Reported("NPN_GetStringIdentifier was called from another thread"));
  EXPECT_TRUE(run.Reported("NPN_MemAlloc was called from another thread"));
  EXPECT_TRUE(run.Reported("NPN_ReleaseObject was called from another thread"));
}

}  // namespace
