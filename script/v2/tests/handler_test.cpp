// A layout's event handlers: the host cuts "function NAME" up to the first
// "end" out of the layout's scripts text, serves it as a host source for
// the layout's path, and runs a call text NAME('v1','v2'); as a module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event_target_source.h"
#include "v2_support.h"

namespace qor_script_v2_test {
namespace {

const char kScripts[] =
    "function OnPick(kind, code, extra)\n"
    "  n = 0;\n"
    "  if (kind = 'a') {\n"
    "    while (n < 3) { n = n + 1; if (n = 2) { break; } }\n"
    "  } else {\n"
    "    n = 10;\n"
    "  }\n"
    "  this.Notify(kind, code, extra, n);\n"
    "end\n"
    "function OnFail(x)\n"
    "  y = 1;\n"
    "  z = y / 0;\n"
    "end\n";

TEST_F(V2Test, AHandlerCutFromALayoutRuns) {
  const std::string layout = "/layouts/page.xml";
  EventTargetSource pick("OnPick", kScripts, layout);
  EventTargetSource fail("OnFail", kScripts, layout);
  ASSERT_EQ(pick.script().substr(pick.script().size() - 14), "extra, n);\nend");
  ASSERT_TRUE(sources_.Add(&pick));
  ASSERT_TRUE(sources_.Add(&fail));
  RecordingObject object;
  object_ = &object;

  qor_script_v2::Engine engine(&cache_, sources_);
  EXPECT_TRUE(engine.RunModuleText(pick.CallText({"a", "$1", "$2"}, {"x", "y"}), layout, Context()))
      << (client_.Reports().empty() ? "" : client_.Reports()[0]);
  EXPECT_TRUE(engine.RunModuleText(pick.CallText({"b", "$", "$"}, {"1", "", "3"}), layout, Context()));
  EXPECT_EQ(object.calls, (std::vector<std::string>{"Notify(a,y,$2,2)", "Notify(b,,3,10)"}));

  // Two targets on one path each resolve only their own function; a run-time
  // error reports its line in the handler's text.
  client_.Clear();
  EXPECT_FALSE(engine.RunModuleText(fail.CallText({"1"}, {}), layout, Context()));
  ASSERT_EQ(client_.Reports().size(), 1u);
  EXPECT_NE(client_.Reports()[0].find("函数OnFail：除数为零@3,9"), std::string::npos)
      << client_.Reports()[0];

  // A function that the scripts text lacks: the target serves an empty text,
  // and the run fails with a report.
  EventTargetSource missing("OnGone", kScripts, layout);
  sources_.Add(&missing);
  client_.Clear();
  EXPECT_FALSE(engine.RunModuleText(missing.CallText({}, {}), layout, Context()));
  ASSERT_EQ(client_.Reports().size(), 1u);
  EXPECT_NE(client_.Reports()[0].find("没有函数OnGone"), std::string::npos) << client_.Reports()[0];
  sources_.Remove(&missing);
  sources_.Remove(&fail);
  sources_.Remove(&pick);
}

}  // namespace
}  // namespace qor_script_v2_test
