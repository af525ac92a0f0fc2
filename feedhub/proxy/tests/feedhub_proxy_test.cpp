/*
 * Exercises the proxy tree inside one process: ids and their lookup, configuration texts, requests
 * passing up from child to parent, caching, the choice of callback thread, and load. A request
 * enters at some proxy, climbs parent by parent to a TestRoot and ends in a TestUpstream, which
 * the tests tell by hand when and what to answer. The answers come back down to small recorders
 * that the tests wait on. The deferred queue has no pump here, so queued events are run by
 * explicit Drain calls. The cache pool, id registry and callback executor are shared by the
 * process, so each test that builds a whole tree also takes them down at its end.
 */
#include "feedhub/proxy/feedhub_proxy_internal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/net/dm_kernel.h"
#include "feedhub/callback/callback_cmd_internal.h"
#include "feedhub/callback/callback_executor_internal.h"
#include "feedhub/callback/callback_message.h"
#include "feedhub/datareq/tests/test_upstream.h"
#include "feedhub/module/feedhub_log_internal.h"
#include "feedhub/module/module_state_internal.h"
#include "feedhub/module/tests/log_capture.h"
#include "feedhub/registry/id_registry_internal.h"
#include "platform/testing/own_process.h"
#include "platform/testing/window_thread.h"
#include "platform/win/event.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "platform/win/window.h"

namespace {

using feedhub::CDMCachePool;
using feedhub::CIDRegistry;
using feedhub::DataRequest;
using feedhub::DeferredEventQueue;
using feedhub::FeedHub;
using feedhub::FeedHubPtr;
using feedhub::MakeService;
using feedhub::ProxyRegistry;
using feedhub::RequestPtr;
using feedhub::ResponsePtr;
using feedhub::ServicePtr;
using feedhub::SessionPtr;
using feedhub_test::TestUpstream;

// The root of the tests' trees: passes what reaches it to the test upstream
// instead of a server.
class TestRoot : public FeedHub {
 public:
  // The null parent makes this proxy the top of its tree, so a request that gets this far has
  // nowhere else to go but upstream_.
  explicit TestRoot(ServicePtr upstream) : FeedHub(nullptr), upstream_(std::move(upstream)) {}
  bool onCSRequest(ResponsePtr& answer, const SessionPtr& session, const RequestPtr& request) override {
    return ForwardRequest(&answer, session, upstream_, request, session->tag);
  }

 private:
  ServicePtr upstream_;
};

// Makes a proxy below parent, or a root when parent is null, and parses its configuration at once.
// The text has to be set before ParseConfig, since a later parse takes in nothing new.
FeedHubPtr Sub(FeedHub* parent, const std::string& config) {
  FeedHubPtr proxy = MakeService<FeedHub>(parent);
  proxy->set_config_text(config);
  proxy->ParseConfig();
  return proxy;
}

// Proxy ids count up across the process from 1.
QOR_OWN_PROCESS("Proxies.IdsCountFromOneAndThe256thLivesInTheMap");

// Needs a process of its own, because a proxy made by an earlier test would shift the numbers.
// made[n] holds id n + 1, so made[254] is the last one in the table and made[255], with id 256, is
// the first one outside it. Lookup has to find both kinds.
TEST(Proxies, IdsCountFromOneAndThe256thLivesInTheMap) {
  std::vector<FeedHubPtr> made;
  for (int i = 0; i < 256; ++i) made.push_back(MakeService<FeedHub>(nullptr));
  EXPECT_EQ(made[0]->proxy_id(), 1);
  EXPECT_EQ(made[255]->proxy_id(), 256);
  EXPECT_TRUE(ProxyRegistry::GetInstance().InTable(255));
  EXPECT_FALSE(ProxyRegistry::GetInstance().InTable(256));
  EXPECT_EQ(ProxyRegistry::GetInstance().Lookup(256), made[255].get());
  EXPECT_EQ(ProxyRegistry::GetInstance().Lookup(1), made[0].get());
  // The vector still owns the proxies when the lookups below fail, so it is Close that takes an id
  // out of the registry, not destruction.
  for (auto& p : made) p->Close();
  EXPECT_EQ(ProxyRegistry::GetInstance().Lookup(256), nullptr);
  EXPECT_EQ(ProxyRegistry::GetInstance().Lookup(1), nullptr);
  EXPECT_EQ(ProxyRegistry::GetInstance().Lookup(9999), nullptr);
}

TEST(Proxies, ConfigurationTextsSetEveryKey) {
  win::WNDCLASS wc{};
  wc.lpfnWndProc = win::DefWindowProc;
  wc.lpszClassName = "feedhub_proxy_test";
  win::RegisterClass(&wc);
  win::HWND window =
      win::CreateWindowEx(0, "feedhub_proxy_test", "", 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr);
  ASSERT_TRUE(window);
  // The configuration carries a window as the decimal text of its handle's id.
  std::string id = std::to_string(qor_platform::HandleIdOf(window));
  FeedHubPtr root = Sub(nullptr, "callback_window=" + id +
                                     "&callback_message=1125&enable_cache=1&max_cache_count=0"
                                     "&max_cache_memory_size=4096&request_code=utf-8&unknown=1&x==y");
  // The unknown key and the odd pair "x==y" at the end of the text do not disturb the keys before
  // them.
  EXPECT_EQ(root->callback_window(), window);
  EXPECT_EQ(root->callback_message(), 1125u);
  EXPECT_TRUE(root->enable_cache());
  EXPECT_TRUE(root->enabled);
  EXPECT_EQ(root->max_cache_count(), 0);
  EXPECT_EQ(root->max_cache_memory_size(), 4096);
  EXPECT_EQ(root->request_code(), 1);
  EXPECT_EQ(CDMCachePool::GetInstance()->temporary().max_count, 2147483647u) << "0 changes no limit";
  // The limit is set on the pool's shared temporary part, not on the proxy alone.
  EXPECT_EQ(CDMCachePool::GetInstance()->temporary().max_bytes, 4096u);

  struct Case {
    const char* config;
    bool own_window;  // GetCallbackWindow answers with the proxy's own
    int32_t code;
  };
  // clang-format off
  const Case cases[] = {
      {"callback_window=123&callback_message=1125", false, 0},  // 123 names no window
      {"callback_message=0",                        false, 0},
      {"request_code=UTF-8",                        false, 0},  // case matters
      {"request_code=parent",                       false, 1},
      {"=x&request_code=parent",                    false, 0},  // the walk stops at once
      {"request_code",                              false, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Each child has no usable window of its own, so window and message are both taken from the
    // root: even the child with "callback_message=0" reports 1125. For the code, "parent" yields
    // the root's 1, while a wrong case, a key without a value or a key never reached leaves 0.
    FeedHubPtr sub = Sub(root.get(), c.config);
    win::HWND got = nullptr;
    uint32_t message = 0;
    ASSERT_TRUE(sub->GetCallbackWindow(&got, &message)) << c.config;
    EXPECT_EQ(got, window) << "the parent's window: " << c.config;
    EXPECT_EQ(message, 1125u);
    EXPECT_EQ(sub->GetRequestCode(), c.code) << c.config;
    sub->Close();
  }
  FeedHubPtr lone = Sub(nullptr, "callback_window=123&callback_message=1125");
  win::HWND got = nullptr;
  uint32_t message = 0;
  // The same text passed above for a child, which could fall back on its parent. Here there is no
  // parent to ask, so the call reports failure.
  EXPECT_FALSE(lone->GetCallbackWindow(&got, &message)) << "a root without a window";
  // Parsing again reads nothing new.
  lone->set_config_text("request_code=utf-8");
  lone->ParseConfig();
  EXPECT_EQ(lone->request_code(), 0);
  lone->Close();
  root->Close();
  win::DestroyWindow(window);
}

TEST(Proxies, CredentialsAreNotKeptOnceParsed) {
  FeedHubPtr proxy = Sub(nullptr, "user_name=alice&user_password=s3cret&enable_cache=1");
  // Only the two values are blanked. Their keys and the rest of the text stay as they were.
  EXPECT_EQ(proxy->config_text(), "user_name=&user_password=&enable_cache=1");
  EXPECT_EQ(proxy->config_text().find("s3cret"), std::string::npos);
  proxy->Close();
}

// Collects the first cell of each answer, in the order the callbacks run, with -1 for an answer
// without rows. Requests hold a raw pointer to it, so it must outlive their callbacks.
struct Recorder {
  static void Callback(DSResponse* r, void* user) {
    auto* self = static_cast<Recorder*>(user);
    std::lock_guard<std::mutex> hold(self->lock);
    self->values.push_back(r->data && table_rows(r->data) ? table_get_int(r->data, 0, 0) : -1);
    self->changed.notify_all();
  }
  // Returns a copy of what has come so far. After 30 s that may be fewer than n values, so callers
  // have to compare the size or the content.
  std::vector<int> WaitFor(size_t n) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait_for(hold, std::chrono::seconds(30), [&] { return values.size() >= n; });
    return values;
  }
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int> values;
};

// The leaf caches and the middle proxy does not, so the number of requests the upstream sees tells
// where each one was stopped. The upstream stays silent until the test answers, which keeps the
// first request open while the second one joins it.
TEST(Proxies, ATreeOfThreeLevelsPassesRequestsUpAndTheCacheJoinsThem) {
  DeferredEventQueue::GetInstance().set_pump(nullptr);
  auto top = MakeService<TestUpstream>();
  top->mode = TestUpstream::kSilent;
  auto root = MakeService<TestRoot>(top);
  root->ParseConfig();
  FeedHubPtr middle = Sub(root.get(), "");
  FeedHubPtr leaf = Sub(middle.get(), "enable_cache=1");
  CIDRegistry& ids = CIDRegistry::GetInstance();
  // The registry repeats the shape of the proxy tree, parents entered before their children.
  ASSERT_TRUE(ids.AddRoot(root->proxy_id()));
  ASSERT_TRUE(ids.Add(middle->proxy_id(), feedhub::ID_KIND_PROXY, root->proxy_id()));
  ASSERT_TRUE(ids.Add(leaf->proxy_id(), feedhub::ID_KIND_PROXY, middle->proxy_id()));
  Recorder recorder;
  // A failed assertion in here leaves only the lambda; the test itself goes on. The id is
  // registered before Start, so the request is known by the time anything can answer it.
  auto send = [&](FeedHub* proxy) {
    DataRequest* request = proxy->CreateRequest("/quote/snap?where=v=1");
    ASSERT_TRUE(request);
    request->SetCallback(&Recorder::Callback, &recorder);
    ids.Add(request->id(), feedhub::ID_KIND_REQUEST, proxy->proxy_id());
    request->Start(nullptr);
    DeferredEventQueue::GetInstance().Drain();
  };
  send(leaf.get());
  send(leaf.get());
  EXPECT_EQ(top->requests, 1) << "the leaf's cache joined the second request";
  send(middle.get());
  EXPECT_EQ(top->requests, 2) << "the middle proxy caches nothing";
  ResponsePtr r = feedhub_test::TableAnswer({7});
  table_col_setkv_value(r->data, 0, 1, 1);
  // open[0] is the one session shared by both leaf requests, and open[1] is the middle proxy's
  // own. One delivery of 7 must therefore give two callbacks.
  ASSERT_TRUE(top->DeliverResponse(top->open[0], r));
  ASSERT_TRUE(top->Answer(1, {8}));
  DeferredEventQueue::GetInstance().Drain();
  std::vector<int> values = recorder.WaitFor(3);
  // The order between the answers of the two sessions is not part of the test, so the values are
  // sorted before they are compared.
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, std::vector<int>({7, 7, 8}));
  EXPECT_TRUE(leaf->requests().empty() && middle->requests().empty());

  // The leaf answers from its cache; cancelling from the root reaches the
  // request still open below it.
  send(leaf.get());
  EXPECT_EQ(recorder.WaitFor(4).size(), 4u);
  send(middle.get());
  send(middle.get());
  // Two requests before, plus the two just sent from the middle proxy, make 4. A leaf request that
  // had missed its cache would have made it 5.
  EXPECT_EQ(top->requests, 4);
  root->CancelAll();
  DeferredEventQueue::GetInstance().Drain();
  EXPECT_TRUE(leaf->requests().empty() && middle->requests().empty());
  // Just the two open requests of the middle proxy are cancelled upstream; those already answered
  // do not count.
  EXPECT_EQ(top->cancels, 2);

  // Children are closed before their parents, and the queue is drained before the executor goes.
  // The executor is destroyed while the recorder is still in scope, because callbacks write to it.
  leaf->Close();
  middle->Close();
  root->Close();
  DeferredEventQueue::GetInstance().Drain();
  feedhub::DestroyCallbackExecutor();
  top->CancelAllSessions();
  top->open.clear();
  top->DropSelf();
  // The next test must start without these cache entries and limits, and with a registry that
  // accepts a new root.
  CDMCachePool::DestroyInstance();
  ids.RemoveRoot();
}

// Tells eviction by last use from eviction by age. After 1, 2, 1 the entry for 1 is the oldest but
// was used last, so 3 must push out 2. If age decided, 1 would go instead and the next request for
// it would bring the upstream count to 4, not 3.
TEST(Proxies, TheConfiguredCacheCountEvictsTheLeastRecentlyUsedEntry) {
  DeferredEventQueue::GetInstance().set_pump(nullptr);
  feedhub_test::LogCapture log;
  auto top = MakeService<TestUpstream>();
  top->mode = TestUpstream::kSilent;
  auto root = MakeService<TestRoot>(top);
  root->ParseConfig();
  FeedHubPtr leaf = Sub(root.get(), "enable_cache=1&max_cache_count=2");
  CIDRegistry& ids = CIDRegistry::GetInstance();
  ASSERT_TRUE(ids.AddRoot(root->proxy_id()));
  ASSERT_TRUE(ids.Add(leaf->proxy_id(), feedhub::ID_KIND_PROXY, root->proxy_id()));
  Recorder recorder;
  // Asks for v; a request that reaches the upstream is answered with v.
  auto ask = [&](int v) {
    DataRequest* request = leaf->CreateRequest(("/quote/snap?where=v=" + std::to_string(v)).c_str());
    ASSERT_TRUE(request);
    request->SetCallback(&Recorder::Callback, &recorder);
    ids.Add(request->id(), feedhub::ID_KIND_REQUEST, leaf->proxy_id());
    // The size is taken before Start, so growth afterwards means the request missed the cache and
    // now waits for an answer. On a hit nothing is added and there is nothing to deliver.
    size_t before = top->open.size();
    request->Start(nullptr);
    DeferredEventQueue::GetInstance().Drain();
    if (top->open.size() == before) return;
    ResponsePtr r = feedhub_test::TableAnswer({v});
    table_col_setkv_value(r->data, 0, 1, 1);
    ASSERT_TRUE(top->DeliverResponse(top->open.back(), r));
    DeferredEventQueue::GetInstance().Drain();
  };
  struct Step {
    int v;
    int upstream;  // requests the upstream has had after it
  };
  // clang-format off
  const Step steps[] = {
      {1, 1}, {2, 2},
      {1, 2},  // a hit, and 1 is now the most recently used
      {3, 3},  // a third complete entry: 2 goes
      {1, 3}, {3, 3},
      {2, 4},  // fetched again, and 1 goes now
      {1, 5},
  };
  // clang-format on
  std::vector<int> answered;
  for (const Step& step : steps) {
    ask(step.v);
    answered.push_back(step.v);
    EXPECT_EQ(top->requests, step.upstream) << "after v=" << step.v;
    // Checked after each step, so a third entry may not linger once a request is done.
    EXPECT_LE(CDMCachePool::GetInstance()->temporary().index.size(), 2u);
  }
  // The values are compared unsorted: each request is answered before the next is sent, so the
  // callbacks must come in the order asked.
  EXPECT_EQ(recorder.WaitFor(answered.size()), answered) << "every request answered with its own v";
  EXPECT_TRUE(log.Has("缓存淘汰(数量达到上限)"));

  leaf->Close();
  root->Close();
  DeferredEventQueue::GetInstance().Drain();
  feedhub::DestroyCallbackExecutor();
  top->CancelAllSessions();
  top->open.clear();
  top->DropSelf();
  CDMCachePool::DestroyInstance();
  ids.RemoveRoot();
}

// A caller's UI thread: a window that hands the callback messages 1125 and
// 1200 to feedhub.
class UiThread : public qor_test::WindowThread {
 public:
  explicit UiThread(const char* class_name)
      : WindowThread(class_name,
                     [](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
                       // Both message numbers lead to the same handler, so a proxy may be
                       // configured with either one; everything else gets the default treatment.
                       if (m == 1125 || m == 1200) return proxyProcCallbackMessage(w, l);
                       return win::DefWindowProc(h, m, w, l);
                     }) {}
  std::string IdText() const { return std::to_string(qor_platform::HandleIdOf(hwnd())); }
};

// The thread each request's callbacks ran on, by request id.
struct ThreadRecorder {
  // Notes the thread from inside the callback itself, which is the only place where it can be
  // seen.
  static void Callback(DSResponse* r, void* user) {
    auto* self = static_cast<ThreadRecorder*>(user);
    std::lock_guard<std::mutex> hold(self->lock);
    self->threads[r->id].push_back(win::GetCurrentThreadId());
    ++self->total;
    self->changed.notify_all();
  }
  // Counts callbacks over all requests, not per request. After 30 s it returns whatever there is,
  // so the caller has to check the content.
  std::map<int32_t, std::vector<win::DWORD>> WaitFor(int n) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait_for(hold, std::chrono::seconds(30), [&] { return total >= n; });
    return threads;
  }
  std::mutex lock;
  std::condition_variable changed;
  std::map<int32_t, std::vector<win::DWORD>> threads;
  int total = 0;
};

// Five proxies cover the ways to a callback window: the root's own, inherited from the root, a
// child's own, inherited from that child, and a number that names no window. Each window lives on
// its own thread, so the thread id of a callback shows which window was chosen.
TEST(Proxies, EachRequestsAnswersRunOnTheThreadOfItsProxysCallbackWindow) {
  DeferredEventQueue::GetInstance().set_pump(nullptr);
  // Declared ahead of the proxies, so the windows are destroyed after them.
  UiThread first("feedhub_proxy_first"), second("feedhub_proxy_second");
  auto top = MakeService<TestUpstream>();
  top->mode = TestUpstream::kSilent;
  auto root = MakeService<TestRoot>(top);
  root->set_config_text("callback_window=" + first.IdText() + "&callback_message=1125");
  root->ParseConfig();
  CIDRegistry& ids = CIDRegistry::GetInstance();
  ASSERT_TRUE(ids.AddRoot(root->proxy_id()));
  FeedHubPtr plain = Sub(root.get(), "");
  FeedHubPtr own = Sub(root.get(), "callback_window=" + second.IdText() + "&callback_message=1200");
  FeedHubPtr below_own = Sub(own.get(), "callback_message=0");
  // A number that names no window: the parent's window.
  FeedHubPtr dead = Sub(root.get(), "callback_window=99999&callback_message=1200");
  const std::pair<FeedHub*, win::DWORD> proxies[] = {
      {root.get(), first.id()},       {plain.get(), first.id()}, {own.get(), second.id()},
      {below_own.get(), second.id()}, {dead.get(), first.id()},
  };
  // The array lists own before below_own, so a parent is registered before its child. The root has
  // no parent and was entered by AddRoot already.
  for (const auto& p : proxies) {
    FeedHub* parent = p.first->parent_proxy();
    if (!parent) continue;
    ASSERT_TRUE(ids.Add(p.first->proxy_id(), feedhub::ID_KIND_PROXY, parent->proxy_id()));
  }
  ThreadRecorder recorder;
  std::map<int32_t, win::DWORD> expected;
  for (const auto& p : proxies) {
    DataRequest* request = p.first->CreateRequest("/quote/kline?response_times=3");
    ASSERT_TRUE(request);
    request->SetCallback(&ThreadRecorder::Callback, &recorder);
    ids.Add(request->id(), feedhub::ID_KIND_REQUEST, p.first->proxy_id());
    request->Start(nullptr);
    // The expected thread is kept by request id, since the callback knows the request only by
    // that.
    expected[request->id()] = p.second;
  }
  DeferredEventQueue::GetInstance().Drain();
  // The five request texts are identical, but no proxy here turns its cache on, so none of them
  // are joined.
  ASSERT_EQ(top->open.size(), std::size(proxies));
  // Answers go round by round, mixing the requests, so that callbacks for both windows are under
  // way together. Three rounds for five requests make 15 callbacks.
  for (int round = 0; round < 3; ++round)
    for (size_t n = 0; n < top->open.size(); ++n) ASSERT_TRUE(top->Answer(n, {round}));
  DeferredEventQueue::GetInstance().Drain();
  std::map<int32_t, std::vector<win::DWORD>> threads = recorder.WaitFor(3 * std::size(proxies));
  ASSERT_EQ(threads.size(), expected.size());
  for (const auto& e : expected)
    EXPECT_EQ(threads[e.first], std::vector<win::DWORD>(3, e.second)) << "request " << e.first;

  for (FeedHubPtr p : {below_own, own, plain, dead}) p->Close();
  root->Close();
  DeferredEventQueue::GetInstance().Drain();
  feedhub::DestroyCallbackExecutor();
  top->CancelAllSessions();
  top->open.clear();
  top->DropSelf();
  CDMCachePool::DestroyInstance();
  ids.RemoveRoot();
}

}  // namespace

namespace {

// A command that runs a function on the kernel's command thread.
class FnCmd : public CmdBase {
 public:
  // The function's result comes back to the caller through DMSyncCommand; the functions below
  // return 1 for success.
  explicit FnCmd(std::function<int()> fn) : fn_(std::move(fn)) {}
  int Execute() override { return fn_(); }

 private:
  std::function<int()> fn_;
};

// Counts callbacks per request id. An id without an entry in calls has had none yet.
struct Tally {
  static void Callback(DSResponse* r, void* user) {
    auto* self = static_cast<Tally*>(user);
    std::lock_guard<std::mutex> hold(self->lock);
    ++self->calls[r->id];
    ++self->total;
    self->changed.notify_all();
  }
  std::mutex lock;
  std::condition_variable changed;
  std::map<int32_t, int> calls;
  int total = 0;
};

// 1,000 requests from 8 threads, each run on the kernel's command thread as
// the exports run them: every one-answer request is answered exactly once,
// every repeating one that is cancelled after its first answer at most once.
TEST(ProxiesUnderLoad, ThousandRequestsFromEightThreadsAreAnsweredOnceOrCancelled) {
  void* kernel = qor_base::DMInitKernel(&feedhub::FeedHubLogger(), 0);
  ASSERT_TRUE(kernel);
  // Library code finds the kernel through the module state, so it is set before the first command
  // and cleared again before the kernel is uninitialised.
  feedhub::GetModuleState().kernel = kernel;
  std::shared_ptr<TestUpstream> top;
  std::shared_ptr<TestRoot> root;
  // The tree is built, used and taken down only in commands on the kernel's thread. That is why
  // top and root need no lock, although eight threads send requests.
  FnCmd setup([&] {
    DeferredEventQueue::GetInstance().set_pump(nullptr);
    top = MakeService<TestUpstream>();
    top->mode = TestUpstream::kSilent;
    root = MakeService<TestRoot>(top);
    root->ParseConfig();
    return CIDRegistry::GetInstance().AddRoot(root->proxy_id()) ? 1 : 0;
  });
  ASSERT_EQ(qor_base::DMSyncCommand(kernel, &setup), 1);

  Tally tally;
  std::mutex ids_lock;
  std::vector<int32_t> once_ids, cancelled_ids;
  constexpr int kThreads = 8, kEach = 125;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // Odd numbers repeat. Of the 125 requests of a thread, 63 are answered once and 62 are
        // cancelled, which makes 504 and 496 over all threads.
        bool repeating = (i % 2) == 1;
        int32_t id = 0;
        FnCmd ask([&] {
          // The number is different for every request, from 0 to 7 * 125 + 124 = 999, so no two
          // texts are alike.
          std::string text = "/quote/snap?where=v=" + std::to_string(t * kEach + i) +
                             (repeating ? "&response_times=-1" : "");
          DataRequest* request = root->CreateRequest(text.c_str());
          if (!request) return 0;
          id = request->id();
          request->SetCallback(&Tally::Callback, &tally);
          CIDRegistry::GetInstance().Add(id, feedhub::ID_KIND_REQUEST, root->proxy_id());
          request->Start(nullptr);
          // The newest open session is the one just started, because the whole command runs
          // without another one in between.
          top->Answer(top->open.size() - 1, {i});
          DeferredEventQueue::GetInstance().Drain();
          if (repeating) {
            // The id leaves the registry before the request is cancelled. The request may be gone
            // by then, hence the check of what FindRequest returns.
            CIDRegistry::GetInstance().Remove(id, feedhub::ID_KIND_REQUEST);
            if (DataRequest* still = feedhub::FindRequest(id)) still->Cancel();
            DeferredEventQueue::GetInstance().Drain();
          }
          return 1;
        });
        // A command that fails adds no id to either list, so the sum checked after the joins falls
        // short of 1000.
        if (qor_base::DMSyncCommand(kernel, &ask) != 1) continue;
        // As the cancel export does: no callback for the id runs after this.
        if (repeating) {
          // Nothing is done under the lock. Entering it waits for a callback that is just running
          // to finish.
          feedhub::CallbackLock().Enter();
          feedhub::CallbackLock().Leave();
        }
        std::lock_guard<std::mutex> hold(ids_lock);
        (repeating ? cancelled_ids : once_ids).push_back(id);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_EQ(once_ids.size() + cancelled_ids.size(), 1000u);
  {
    std::unique_lock<std::mutex> hold(tally.lock);
    // Waits only for the one-answer requests, since a cancelled one may never get a callback. The
    // lookup uses count, which adds no entry to the map. If the time runs out, the exact checks at
    // the end fail.
    tally.changed.wait_for(hold, std::chrono::seconds(60), [&] {
      int answered = 0;
      for (int32_t id : once_ids) answered += tally.calls.count(id) ? 1 : 0;
      return answered == static_cast<int>(once_ids.size());
    });
  }
  // Both pointers are reset inside the command, so the test's references to the tree are let go on
  // the thread that used it.
  FnCmd teardown([&] {
    root->Close();
    DeferredEventQueue::GetInstance().Drain();
    top->CancelAllSessions();
    DeferredEventQueue::GetInstance().Drain();
    top->open.clear();
    top->DropSelf();
    root.reset();
    top.reset();
    CDMCachePool::DestroyInstance();
    CIDRegistry::GetInstance().RemoveRoot();
    return 1;
  });
  ASSERT_EQ(qor_base::DMSyncCommand(kernel, &teardown), 1);
  // The executor is destroyed before the counts are read, so that a late second callback would
  // still be counted.
  feedhub::DestroyCallbackExecutor();
  feedhub::GetModuleState().kernel = nullptr;
  qor_base::DMUninitKernel(kernel);
  std::lock_guard<std::mutex> hold(tally.lock);
  for (int32_t id : once_ids) EXPECT_EQ(tally.calls[id], 1) << id;
  // Reading a missing id yields 0, which is allowed here: the cancel may have come before the
  // first answer was handed over. For the one-answer requests a 0 is a failure.
  for (int32_t id : cancelled_ids) EXPECT_LE(tally.calls[id], 1) << id;
}

}  // namespace
