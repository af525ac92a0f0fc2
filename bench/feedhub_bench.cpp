// A cache hit, from making and starting the request to its callback on the
// callback window's thread, against the floor of that delivery: a message
// posted to the same window whose procedure signals the same event. And
// answers through a proxy with its cache on (cache stage, response table
// update, a cut per waiting session) against the same test upstream whose
// answers reach the caller directly; both drain the same event queue.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/ui_window_thread.h"
#include "feedhub/callback/callback_executor_internal.h"
#include "feedhub/datareq/tests/test_upstream.h"
#include "feedhub/proxy/feedhub_proxy_internal.h"
#include "feedhub/registry/id_registry_internal.h"
#include "platform/win/event.h"
#include "platform/win/message_queue.h"

namespace {

using feedhub::DeferredEventQueue;
using feedhub::MakeService;
using feedhub::RequestPtr;
using feedhub::ResponsePtr;
using feedhub::ServicePtr;
using feedhub::SessionPtr;
using feedhub_test::TestUpstream;

using qor_bench::kPlainMessage;
using qor_bench::UiWindowThread;

// Points at the local event of the running benchmark, so it must be set before the first request
// starts and is valid only until that benchmark returns.
win::Event* g_done = nullptr;

void OnAnswer(DSResponse*, void*) { g_done->Set(); }

// A root that hands what reaches it to the test upstream.
class BenchRoot : public feedhub::FeedHub {
 public:
  explicit BenchRoot(ServicePtr upstream) : FeedHub(nullptr), upstream_(std::move(upstream)) {}
  bool onCSRequest(ResponsePtr& answer, const SessionPtr& session, const RequestPtr& request) override {
    return ForwardRequest(&answer, session, upstream_, request, session->tag);
  }

 private:
  ServicePtr upstream_;
};

// Builds one row per value, so rows = 3 gives 1, 2, 3. Repeated calls with the same count carry
// the same values, which keeps the deliveries of a run alike.
ResponsePtr Keyed(int rows) {
  std::vector<int> values;
  for (int i = 0; i < rows; ++i) values.push_back(i + 1);
  ResponsePtr r = feedhub_test::TableAnswer(values);
  table_col_setkv_value(r->data, 0, 1, 1);
  return r;
}

void CacheHitDelivery_qor(benchmark::State& state) {
  UiWindowThread ui("feedhub_bench");
  // Auto-reset and initially unsignalled: each Wait consumes one Set, so a round cannot pass on
  // the signal of the round before it.
  win::Event done(false, false);
  g_done = &done;
  UiWindowThread::SetPlainDone(&done);
  // With no pump set, queued events run when this thread calls Drain.
  DeferredEventQueue::GetInstance().set_pump(nullptr);
  auto top = MakeService<TestUpstream>();
  // The same values that the request's where clause names.
  top->values = {1, 2, 3};
  auto root = MakeService<BenchRoot>(top);
  // The window handle travels in the config text as a number. ParseConfig has to follow, and both
  // come before the first request.
  root->set_config_text("enable_cache=1&callback_message=1125&callback_window=" +
                        std::to_string(qor_platform::HandleIdOf(ui.hwnd())));
  root->ParseConfig();
  feedhub::CIDRegistry& ids = feedhub::CIDRegistry::GetInstance();
  ids.AddRoot(root->proxy_id());
  // One full round. The callback and the id are in place before Start, so an answer has somewhere
  // to go as soon as it exists. Drain comes before Wait because this thread runs the queue:
  // waiting first would leave the queued events unrun and block forever.
  auto ask = [&] {
    feedhub::DataRequest* request = root->CreateRequest("/quote/snap?where=v=1,2,3");
    request->SetCallback(&OnAnswer, nullptr);
    ids.Add(request->id(), feedhub::ID_KIND_REQUEST, root->proxy_id());
    request->Start(nullptr);
    DeferredEventQueue::GetInstance().Drain();
    done.Wait(win::INFINITE);
  };
  ask();  // fills the cache
  for (auto _ : state) ask();
  // The root closes first and the drain runs what closing queued. The callback executor goes
  // before the function returns, because the window and the event it leads to are locals. The
  // cache pool is destroyed so that cached answers do not carry over into a later benchmark.
  root->Close();
  DeferredEventQueue::GetInstance().Drain();
  feedhub::DestroyCallbackExecutor();
  top->open.clear();
  top->DropSelf();
  feedhub::CDMCachePool::DestroyInstance();
  ids.RemoveRoot();
}
// The round ends on another thread, and this thread's CPU time would leave out the wait for it.
BENCHMARK(CacheHitDelivery_qor)->Name("CacheHitDelivery/qor")->UseRealTime();

void CacheHitDelivery_post_message(benchmark::State& state) {
  UiWindowThread ui("feedhub_bench");
  win::Event done(false, false);
  g_done = &done;
  UiWindowThread::SetPlainDone(&done);
  for (auto _ : state) {
    // One message is in flight at a time, as in the request benchmark, so this measures latency
    // and not queue throughput.
    win::PostMessage(ui.hwnd(), kPlainMessage, 0, 0);
    done.Wait(win::INFINITE);
  }
  state.SetLabel("wrapper overhead check");
}
BENCHMARK(CacheHitDelivery_post_message)->Name("CacheHitDelivery/post_message")->UseRealTime();

// The first service of a request: counts what comes back.
class Counter : public feedhub::Service {
 public:
  explicit Counter(ServicePtr target) : target_(std::move(target)) {}
  bool onRequest(ResponsePtr& answer, const SessionPtr& session, const RequestPtr& request) override {
    return ForwardRequest(&answer, session, target_, request, 0);
  }
  bool onResponse(const SessionPtr&, const SessionPtr&, const RequestPtr&, const ResponsePtr&,
                  int32_t) override {
    // Counts the answers that really arrive; this total, not the iteration count, becomes the
    // items processed.
    ++answers;
    return true;
  }
  int64_t answers = 0;

 private:
  ServicePtr target_;
};

// Both variants share the caller, the upstream and the loop. The flag only decides whether a
// caching root stands between them, so the difference in time is the proxy's share.
void Answers(benchmark::State& state, bool through_proxy) {
  DeferredEventQueue::GetInstance().set_pump(nullptr);
  auto top = MakeService<TestUpstream>();
  top->mode = TestUpstream::kSilent;
  std::shared_ptr<BenchRoot> root;
  ServicePtr target = top;
  if (through_proxy) {
    root = MakeService<BenchRoot>(top);
    root->set_config_text("enable_cache=1");
    root->ParseConfig();
    target = root;
  }
  auto caller = MakeService<Counter>(target);
  // Opens the one session that the whole loop feeds. It must start before the loop, which takes it
  // from top->open[0].
  caller->StartSession(nullptr, 0, std::make_shared<feedhub::Request>("/quote/snap?response_times=-1"));
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // The table is built inside the timed loop in both variants, so its cost is part of the direct
    // figure as well.
    top->DeliverResponse(top->open[0], Keyed(rows));
    DeferredEventQueue::GetInstance().Drain();
  }
  state.SetItemsProcessed(caller->answers);
  // Teardown goes from the caller towards the upstream, with a drain after the caller's cancel and
  // after the root's close, so queued events run while the services they may concern still exist.
  // In the direct variant root is null and is skipped.
  caller->CancelAllSessions();
  DeferredEventQueue::GetInstance().Drain();
  caller->DropSelf();
  if (root) root->Close();
  DeferredEventQueue::GetInstance().Drain();
  top->CancelAllSessions();
  top->open.clear();
  top->DropSelf();
  feedhub::CDMCachePool::DestroyInstance();
  if (!through_proxy) state.SetLabel("check: the same upstream without the proxy, no competitor");
}

void Answers_qor(benchmark::State& state) { Answers(state, true); }
void Answers_direct(benchmark::State& state) { Answers(state, false); }
// The argument is the number of rows in each answer.
BENCHMARK(Answers_qor)->Name("AnswersThroughProxy/qor")->Arg(10)->Arg(200);
BENCHMARK(Answers_direct)->Name("AnswersThroughProxy/direct")->Arg(10)->Arg(200);

}  // namespace
