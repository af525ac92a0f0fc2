// An empty scripted call into the test plug-in, as a page step makes it:
// the simulator interns the method's identifier, converts the (no)
// arguments, asks the object's class whether it has the method, invokes it,
// turns the void result into the call's JSON record and releases it. The
// floor is a direct virtual call of the same function on the same object
// (the plug-in's Invoke, reached through its vtable from outside the
// library), in the same run. The difference is the simulator's share of any
// round trip measured through it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/testing/scratch_folder.h"
#include "sim/browser/browser.h"
#include "sim/browser/tests/test_plugin_object.h"

namespace {

const char kPage[] = R"json({
  "address": "http://www.example.com/", "plugin": ")json" SIM_BROWSER_TEST_PLUGIN R"json(",
  "type": "application/x-qor-test-plugin",
  "embeds": [{"id": "p1", "rect": [0, 0, 10, 10]}]})json";

// A running page with the test plug-in, for the length of one benchmark.
class Page {
 public:
  Page() {
    std::string error;
    sim_browser::PageDescription page;
    if (!sim_browser::ParsePage(kPage, folder_.path(), &page, &error)) return;
    browser_ = std::make_unique<sim_browser::Browser>(std::move(page), folder_.Path("out"));
    started_ = browser_->Start();
  }
  ~Page() {
    if (browser_) browser_->Finish();
  }
  bool started() const { return started_; }
  sim_browser::Browser& browser() { return *browser_; }

 private:
  qor_test::ScratchFolder folder_{"bench_browser"};
  std::unique_ptr<sim_browser::Browser> browser_;
  bool started_ = false;
};

void EmptyCallThroughTheBrowser(benchmark::State& state) {
  Page page;
  if (!page.started()) return state.SkipWithError("the test plug-in did not start");
  const Json::Value args(Json::arrayValue);
  Json::Value result;
  for (auto _ : state) {
    page.browser().Call("p1", "empty", args, &result);
    benchmark::DoNotOptimize(result);
  }
  if (!result["ok"].asBool() || !page.browser().ok()) state.SkipWithError("the call failed");
  state.SetItemsProcessed(state.iterations());
}

void EmptyCallDirect(benchmark::State& state) {
  Page page;
  if (!page.started()) return state.SkipWithError("the test plug-in did not start");
  auto* object = static_cast<test_plugin::ScriptObject*>(page.browser().ScriptableObject("p1"));
  npapi::NPIdentifier name = page.browser().Identifier("empty");
  npapi::NPVariant result;
  bool ok = false;
  for (auto _ : state) {
    ok = object->Invoke(name, nullptr, 0, &result);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(result);
  }
  if (!ok) state.SkipWithError("the call failed");
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("floor");
}

BENCHMARK(EmptyCallThroughTheBrowser)->Name("EmptyScriptCall/qor");
BENCHMARK(EmptyCallDirect)->Name("EmptyScriptCall/direct_virtual_call");

}  // namespace
