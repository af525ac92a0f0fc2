#include "feedhub/cachesvc/cache_service_internal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "feedhub/datareq/tests/test_upstream.h"
#include "feedhub/module/tests/log_capture.h"
#include "feedhub/util/timing_internal.h"

namespace {

using feedhub::CacheService;
using feedhub::CDMCache;
using feedhub::CDMCachePool;
using feedhub::DeferredEventQueue;
using feedhub::MakeService;
using feedhub::Request;
using feedhub::RequestPtr;
using feedhub::ResponsePtr;
using feedhub::Service;
using feedhub::ServicePtr;
using feedhub::SessionPtr;
using feedhub_test::TestUpstream;

// A proxy's own handling as the tests need it: pass the request to the
// parent, relay its answers.
class TestProxy : public CacheService {
 public:
  explicit TestProxy(ServicePtr parent) : parent_(std::move(parent)) {}
  bool onCSRequest(ResponsePtr& answer, const SessionPtr& session, const RequestPtr& request) override {
    return ForwardRequest(&answer, session, parent_, request, session->tag);
  }
  bool onCSResponse(const SessionPtr& session, const SessionPtr&, const RequestPtr&, const ResponsePtr& r,
                    int32_t) override {
    return DeliverResponse(session, r ? std::make_shared<DSResponse>(*r) : nullptr);
  }
  bool onCSException(const SessionPtr& session, const SessionPtr&, const RequestPtr&,
                     const ResponsePtr& r, int32_t) override {
    return DeliverException(session, r ? std::make_shared<DSResponse>(*r) : nullptr);
  }

 private:
  ServicePtr parent_;
};

std::vector<int> Values(const ResponsePtr& r) {
  std::vector<int> out;
  for (int row = 0; r && r->data && row < table_rows(r->data); ++row)
    out.push_back(table_get_int(r->data, row, 0));
  return out;
}

// A caller: the first service of a request, recording what comes back.
class Caller : public Service {
 public:
  explicit Caller(ServicePtr target) : target_(std::move(target)) {}
  bool onRequest(ResponsePtr& answer, const SessionPtr& session, const RequestPtr& request) override {
    first = session;
    return ForwardRequest(&answer, session, target_, request, 0);
  }
  bool onResponse(const SessionPtr&, const SessionPtr&, const RequestPtr&, const ResponsePtr& r,
                  int32_t) override {
    answers.push_back(Values(r));
    if (order) order->push_back(this);
    return true;
  }
  std::vector<std::vector<int>> answers;
  SessionPtr first;
  std::vector<const Caller*>* order = nullptr;  // every answer's caller, when set

 private:
  ServicePtr target_;
};

// "v:i" rows keyed on v, every one in the row window.
ResponsePtr Keyed(std::vector<int> values) {
  ResponsePtr r = feedhub_test::TableAnswer(std::move(values));
  table_col_setkv_value(r->data, 0, 1, 1);
  table_setkv_string(r->data, "limited", ".");
  return r;
}

class CacheStage : public ::testing::Test {
 protected:
  void SetUp() override {
    DeferredEventQueue::GetInstance().set_pump(nullptr);
    proxy->enabled = true;
    top->mode = TestUpstream::kSilent;
  }
  // Ends every request and empties the pool, for the next case of a table.
  void Reset() {
    for (auto& c : callers) c->CancelAllSessions();
    DeferredEventQueue::GetInstance().Drain();
    proxy->CancelAllSessions();
    top->CancelAllSessions();
    DeferredEventQueue::GetInstance().Drain();
    top->open.clear();
    top->requests = top->cancels = 0;
    CDMCachePool::DestroyInstance();
  }
  void TearDown() override {
    for (auto& c : callers) {
      c->CancelAllSessions();
      c->first.reset();
      c->DropSelf();
    }
    DeferredEventQueue::GetInstance().Drain();
    proxy->CancelAllSessions();
    top->CancelAllSessions();
    DeferredEventQueue::GetInstance().Drain();
    top->open.clear();
    proxy->DropSelf();
    top->DropSelf();
    CDMCachePool::DestroyInstance();
  }
  // Starts a request from a caller of its own; the caller's result.
  Caller* Ask(const std::string& text, ResponsePtr* answer = nullptr, bool* started = nullptr) {
    callers.push_back(MakeService<Caller>(proxy));
    bool ok = callers.back()->StartSession(answer, 0, std::make_shared<Request>(text));
    if (started) *started = ok;
    DeferredEventQueue::GetInstance().Drain();
    return callers.back().get();
  }
  void Answer(size_t n, std::vector<int> values) {
    ASSERT_LT(n, top->open.size());
    ASSERT_TRUE(top->DeliverResponse(top->open[n], Keyed(std::move(values))));
    DeferredEventQueue::GetInstance().Drain();
  }

  std::shared_ptr<TestUpstream> top = MakeService<TestUpstream>();
  std::shared_ptr<TestProxy> proxy = MakeService<TestProxy>(top);
  std::vector<std::shared_ptr<Caller>> callers;
};

TEST_F(CacheStage, IdenticalRequestsShareOneFetchAndALaterOneIsAnsweredAtOnce) {
  feedhub_test::LogCapture log;
  Caller* a = Ask("/quote/snap?where=v=1,2");
  Caller* b = Ask("/quote/snap?where=v=1,2");
  EXPECT_EQ(top->requests, 1) << "one request upstream";
  EXPECT_TRUE(log.Has("当前请求添加到缓存的请求队列中"));
  Answer(0, {1, 2});
  EXPECT_EQ(a->answers, std::vector<std::vector<int>>({{1, 2}}));
  EXPECT_EQ(b->answers, std::vector<std::vector<int>>({{1, 2}}));
  EXPECT_TRUE(a->first->ended && b->first->ended);

  // Covered by the complete entry: answered inside the request.
  ResponsePtr record = std::make_shared<DSResponse>();
  Caller* c = Ask("/quote/snap?where=v=1,2", &record);
  EXPECT_EQ(top->requests, 1);
  EXPECT_TRUE(log.Has("丢弃请求"));
  EXPECT_EQ(Values(record), std::vector<int>({1, 2}));
  EXPECT_EQ(c->answers, std::vector<std::vector<int>>({{1, 2}}));
  EXPECT_TRUE(c->first->ended);

  // dc_wait_sync=2 asks the server again.
  Caller* d = Ask("/quote/snap?where=v=1,2&dc_wait_sync=2");
  EXPECT_EQ(top->requests, 2);
  EXPECT_TRUE(log.Has("当前请求需要获取服务器最新数据"));
  Answer(1, {1, 2});
  EXPECT_EQ(d->answers.size(), 1u);
}

// A hit's answer goes up while the request still runs, ahead of the
// session's end; the session ends all the same, and answers stay in order.
TEST_F(CacheStage, AHitsAnswerReachesTheAskerBeforeItsRequestReturns) {
  Ask("/quote/snap?where=v=1,2");
  Answer(0, {1, 2});
  std::vector<std::shared_ptr<Caller>> hits;
  for (int i = 0; i < 3; ++i) {
    hits.push_back(MakeService<Caller>(proxy));
    ASSERT_TRUE(hits.back()->StartSession(nullptr, 0, std::make_shared<Request>("/quote/snap?where=v=1,2")));
    // Nothing drained the queue since the request began.
    EXPECT_EQ(hits.back()->answers, std::vector<std::vector<int>>({{1, 2}})) << i;
  }
  DeferredEventQueue::GetInstance().Drain();
  EXPECT_EQ(top->requests, 1);
  for (auto& hit : hits) {
    EXPECT_EQ(hit->answers.size(), 1u);
    EXPECT_TRUE(hit->first->ended);
    callers.push_back(hit);
  }
  EXPECT_TRUE(proxy->sessions().empty());
}

// A hit's answer goes up at once only when nothing waits in the queue before
// it: answers reach their callers in the order they were given.
TEST_F(CacheStage, AHitsAnswerNeverOvertakesOneAlreadyQueued) {
  Ask("/quote/snap?where=v=1,2");
  Answer(0, {1, 2});
  std::vector<const Caller*> order;
  Caller* x = Ask("/quote/snap?where=v=3");  // waits on a fetch of its own
  x->order = &order;
  SessionPtr waiting;
  for (const auto& e : proxy->sessions())
    if (e.second->up_session == x->first) waiting = e.second;
  ASSERT_TRUE(waiting);
  ASSERT_TRUE(proxy->DeliverResponse(waiting, Keyed({3})));  // queued, not yet dispatched
  callers.push_back(MakeService<Caller>(proxy));
  Caller* y = callers.back().get();
  y->order = &order;
  ASSERT_TRUE(y->StartSession(nullptr, 0, std::make_shared<Request>("/quote/snap?where=v=1")));
  EXPECT_EQ(order, (std::vector<const Caller*>{x, y}));
  EXPECT_EQ(y->answers, std::vector<std::vector<int>>({{1, 2}}));
}

// A request of another response_mode is matched as mode 0 against the
// pending ones, then keeps the key of its own mode.
TEST_F(CacheStage, ARequestOfAnotherModeIsCoveredByAModeZeroEntryAndKeepsItsOwnKey) {
  Ask("/quote/snap?where=v=1,2");
  Answer(0, {1, 2});
  auto q = std::make_shared<Request>("/quote/snap?where=v=1&response_mode=1");
  ASSERT_TRUE(q->Parse());
  std::vector<feedhub::ParsedPtr> related;
  feedhub::ParsedPtr to_send, own;
  EXPECT_EQ(proxy->FindRelated(related, to_send, own, q), CacheService::kCovered);
  ASSERT_EQ(related.size(), 1u);
  ASSERT_TRUE(own);
  EXPECT_EQ(q->response_mode, 1);
  EXPECT_EQ(own->conditions().service().key, feedhub::RequestKey(*q));
  Request mode_zero("/quote/snap?where=v=1");
  ASSERT_TRUE(mode_zero.Parse());
  EXPECT_NE(own->conditions().service().key, feedhub::RequestKey(mode_zero));

  Caller* c = Ask("/quote/snap?where=v=1&response_mode=1");
  EXPECT_EQ(top->requests, 1) << "answered from the entry";
  EXPECT_EQ(c->answers.size(), 1u);
}

// The stage times its steps for the debug lines alone: with the debug level
// off or on, a request and an answer leave nothing on the thread's timer
// stack, which would otherwise grow by one point per request for ever.
TEST_F(CacheStage, TimingLeavesNothingBehindWithDebugOffOrOn) {
  for (bool debug : {false, true}) {
    std::unique_ptr<feedhub_test::LogCapture> log;
    if (debug) log = std::make_unique<feedhub_test::LogCapture>();
    const int before = datamodule_util::OpenTimings();
    Ask("/quote/snap?where=v=1");
    Answer(0, {1});
    Ask("/quote/snap?where=v=1");  // answered from the entry
    bool started = true;
    Ask("/quote/kline?where=time>=20;time<=10", nullptr, &started);
    EXPECT_FALSE(started) << "an inverted range is refused";
    EXPECT_EQ(datamodule_util::OpenTimings(), before) << (debug ? "debug on" : "debug off");
    Reset();
  }
}

TEST_F(CacheStage, AnExpiredEntryIsReplacedAndAShorterTimeoutLowersThePeriod) {
  feedhub_test::LogCapture log;
  Ask("/quote/snap?where=v=1&cache_timeout=30");
  Answer(0, {1});
  CDMCache* entry = nullptr;
  for (auto& e : CDMCachePool::GetInstance()->temporary().index) entry = static_cast<CDMCache*>(e.second);
  ASSERT_TRUE(entry) << "a complete entry nobody waits for is temporary";
  EXPECT_EQ(entry->period(), 30);
  Ask("/quote/snap?where=v=1&cache_timeout=10");
  EXPECT_EQ(entry->period(), 10);
  EXPECT_EQ(top->requests, 1);
  entry->SetTimesForTest(entry->created() - 100, entry->updated() - 100);
  ResponsePtr record = std::make_shared<DSResponse>();
  Ask("/quote/snap?where=v=1", &record);
  EXPECT_TRUE(log.Has("缓存过期"));
  EXPECT_EQ(top->requests, 2) << "refetched";
  EXPECT_EQ(Values(record), std::vector<int>({1})) << "the old data at once";
}

TEST_F(CacheStage, WithoutTheCacheOrWithTimeoutZeroRequestsPassStraightThrough) {
  Ask("/quote/snap?where=v=1&cache_timeout=0");
  Ask("/quote/snap?where=v=1&cache_timeout=0");
  EXPECT_EQ(top->requests, 2);
  proxy->enabled = false;
  Ask("/quote/snap?where=v=1");
  EXPECT_EQ(top->requests, 3);
  EXPECT_EQ(CDMCachePool::GetInstance()->total_count(), 0u);
}

TEST_F(CacheStage, ARangeExpandedRequestFetchesEverythingAndGetsItsWindow) {
  Caller* a = Ask("/quote/kline?where=v=1,2,3,4&start=-2&count=2&cache_range_expand=1");
  ASSERT_EQ(top->open.size(), 1u);
  EXPECT_EQ(top->open[0]->request->start, 1);
  EXPECT_EQ(top->open[0]->request->count, 0);
  Answer(0, {1, 2, 3, 4});
  EXPECT_EQ(a->answers, std::vector<std::vector<int>>({{3, 4}}));
}

TEST_F(CacheStage, AnInvertedRangeIsRefusedWithItsName) {
  feedhub_test::LogCapture log;
  bool started = true;
  Ask("/quote/kline?where=time>=20;time<=10", nullptr, &started);
  EXPECT_FALSE(started);
  EXPECT_TRUE(log.Has("请求的time范围有误，请检查请求字符串."));
  EXPECT_EQ(top->requests, 0);
}

TEST_F(CacheStage, TheLastWaiterLeavingCancelsTheFetchAndDropsTheEmptyEntry) {
  Caller* a = Ask("/quote/snap?where=v=1");
  Caller* b = Ask("/quote/snap?where=v=1");
  EXPECT_EQ(CDMCachePool::GetInstance()->total_count(), 1u);
  a->CancelAllSessions();
  DeferredEventQueue::GetInstance().Drain();
  EXPECT_EQ(top->cancels, 0) << "another caller still waits";
  b->CancelAllSessions();
  DeferredEventQueue::GetInstance().Drain();
  EXPECT_EQ(top->cancels, 1);
  EXPECT_EQ(CDMCachePool::GetInstance()->total_count(), 0u);
}

TEST_F(CacheStage, ARepeatingRequestGetsLaterAnswersCutFromThemAlone) {
  Caller* a = Ask("/quote/snap?where=v=1,2,3&response_times=3");
  Answer(0, {1, 2, 3});
  Answer(0, {2});
  EXPECT_EQ(a->answers, std::vector<std::vector<int>>({{1, 2, 3}, {2}}));
}

}  // namespace

namespace {

using Answers = std::vector<std::vector<int>>;

// Entries of the pool: permanent and temporary.
size_t Permanent() { return CDMCachePool::GetInstance()->permanent().index.size(); }
size_t Temporary() { return CDMCachePool::GetInstance()->temporary().index.size(); }

TEST_F(CacheStage, ARepeatingRequestOverACompleteOneAnswerEntryGetsTheOldDataAndRefetches) {
  feedhub_test::LogCapture log;
  Caller* once = Ask("/quote/snap?where=v=1,2");
  Answer(0, {1, 2});
  ASSERT_TRUE(once->first->ended);
  ASSERT_EQ(Temporary(), 1u);

  ResponsePtr record = std::make_shared<DSResponse>();
  Caller* repeating = Ask("/quote/snap?where=v=1&response_times=-1", &record);
  EXPECT_TRUE(log.Has("更新缓存的请求"));
  EXPECT_TRUE(log.Has("添加当前请求响应为子集缓存"));
  EXPECT_EQ(Values(record), std::vector<int>({1, 2})) << "the old data at once";
  EXPECT_EQ(repeating->answers, Answers({{1, 2}}));
  ASSERT_EQ(top->requests, 2) << "refetched";
  EXPECT_EQ(top->open[1]->request->response_times, -1);
  // The old entry is gone; the new one and the subset holding the old data
  // stay permanent until the first new answer.
  EXPECT_EQ(Temporary(), 0u);
  EXPECT_EQ(Permanent(), 2u);

  Answer(1, {1, 2});
  EXPECT_TRUE(log.Has("删除所有子集请求对应的缓存"));
  EXPECT_EQ(Permanent(), 1u) << "the subset entry is deleted";
  // Later answers are cut from the new response alone.
  Answer(1, {1});
  EXPECT_EQ(repeating->answers, Answers({{1, 2}, {1, 2}, {1}}));
  EXPECT_FALSE(repeating->first->ended);
  EXPECT_EQ(once->answers, Answers({{1, 2}}));
}

TEST_F(CacheStage, ARepeatingRequestThatMustRefreshGetsNoOldAnswerFromTheRefetch) {
  Ask("/quote/snap?where=v=1,2");
  Answer(0, {1, 2});
  Caller* repeating = Ask("/quote/snap?where=v=1&response_times=-1&dc_wait_sync=2");
  ASSERT_EQ(top->requests, 2);
  EXPECT_TRUE(repeating->answers.empty()) << "the old data is not delivered";
  Answer(1, {1, 2, 3});
  EXPECT_EQ(repeating->answers, Answers({{1, 2, 3}}));
}

TEST_F(CacheStage, ARepeatingRequestOverAPendingOneAnswerFetchTakesItsWaitersAlong) {
  Caller* once = Ask("/quote/snap?where=v=1,2");
  Caller* repeating = Ask("/quote/snap?where=v=1&response_times=-1");
  ASSERT_EQ(top->requests, 2);
  EXPECT_EQ(top->cancels, 1) << "the one-answer fetch is replaced";
  // The new fetch asks for the old entry's data with every answer.
  EXPECT_EQ(top->open[1]->request->response_times, -1);
  EXPECT_EQ(Permanent(), 1u);

  Answer(1, {1, 2});
  EXPECT_EQ(once->answers, Answers({{1, 2}}));
  EXPECT_TRUE(once->first->ended);
  EXPECT_EQ(repeating->answers, Answers({{1, 2}}));
  Answer(1, {2});
  EXPECT_EQ(repeating->answers, Answers({{1, 2}, {2}}));
  EXPECT_EQ(once->answers.size(), 1u);
  EXPECT_FALSE(top->DeliverResponse(top->open[0], Keyed({9}))) << "the replaced fetch has ended";
  DeferredEventQueue::GetInstance().Drain();
  EXPECT_EQ(repeating->answers.size(), 2u);
}

struct MergeCase {
  std::vector<const char*> pending;  // requests fetching when the new one comes
  const char* merging;
  std::vector<bool> merged;  // per pending request: replaced by the merged one
};

TEST_F(CacheStage, ARequestMergingPendingOnesReplacesTheirFetches) {
  const MergeCase cases[] = {
      {{"/quote/snap?where=v=1,2"}, "/quote/snap?where=v=2,3", {true}},
      {{"/quote/snap?where=v=1", "/quote/snap?where=v=2"}, "/quote/snap?where=v=2,3", {false, true}},
      {{"/quote/snap?where=v=1", "/quote/snap?where=v=3"}, "/quote/snap?where=v=1,2,3", {true, true}},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.merging);
    Reset();
    feedhub_test::LogCapture log;
    std::vector<Caller*> waiting;
    for (const char* text : c.pending) waiting.push_back(Ask(text));
    ResponsePtr record = std::make_shared<DSResponse>();
    Caller* merging = Ask(c.merging, &record);
    EXPECT_TRUE(log.Has("合并请求"));
    size_t replaced = 0;
    for (bool m : c.merged) replaced += m;
    EXPECT_EQ(top->cancels, static_cast<int>(replaced)) << "only the merged request stays upstream";
    ASSERT_EQ(top->open.size(), c.pending.size() + 1);
    EXPECT_EQ(Values(record), std::vector<int>()) << "the subsets hold no data yet";
    EXPECT_EQ(Permanent(), 1u + c.pending.size());
    Answer(top->open.size() - 1, {1, 2, 3});
    for (size_t i = 0; i < waiting.size(); ++i) {
      SCOPED_TRACE(c.pending[i]);
      if (c.merged[i]) {
        EXPECT_EQ(waiting[i]->answers, Answers({{1, 2, 3}}));
        EXPECT_TRUE(waiting[i]->first->ended);
      } else {
        EXPECT_TRUE(waiting[i]->answers.empty()) << "its own fetch still runs";
      }
    }
    EXPECT_EQ(merging->answers, Answers({{1, 2, 3}}));
    EXPECT_TRUE(merging->first->ended);
    EXPECT_EQ(Permanent(), c.pending.size() - replaced) << "subsets deleted, the merged entry complete";
  }
}

TEST_F(CacheStage, AKeptEntryMergedAwayStillAnswersTheRequestsItCoversUntilTheFirstAnswer) {
  Ask("/quote/snap?where=v=1,2");
  Answer(0, {1, 2});
  ASSERT_EQ(Temporary(), 1u);
  ResponsePtr record = std::make_shared<DSResponse>();
  Caller* merging = Ask("/quote/snap?where=v=2,3", &record);
  EXPECT_EQ(Values(record), std::vector<int>()) << "the kept entry does not cover v=3";
  ASSERT_EQ(top->requests, 2);
  EXPECT_EQ(Temporary(), 0u) << "the kept entry is a permanent subset now";
  EXPECT_EQ(Permanent(), 2u);

  // Covered by the pending merged entry: joins it, answered from the subset.
  ResponsePtr covered = std::make_shared<DSResponse>();
  Caller* joining = Ask("/quote/snap?where=v=1", &covered);
  EXPECT_EQ(Values(covered), std::vector<int>({1, 2}));
  EXPECT_EQ(top->requests, 2);

  Answer(1, {1, 2, 3});
  EXPECT_EQ(merging->answers, Answers({{1, 2, 3}}));
  EXPECT_EQ(joining->answers, Answers({{1, 2, 3}}));
  EXPECT_EQ(Temporary(), 1u) << "only the merged entry is left";
  EXPECT_EQ(Permanent(), 0u);
  ResponsePtr again = std::make_shared<DSResponse>();
  Ask("/quote/snap?where=v=1", &again);
  EXPECT_EQ(Values(again), std::vector<int>({1, 2, 3}));
  EXPECT_EQ(top->requests, 2);
}

}  // namespace

namespace {

// A request asked again is recalled from the stage's recent findings while
// the pending requests stay as they were; these cases would go wrong if a
// finding outlived a change of them, or stood for a request that differs.
TEST_F(CacheStage, ARecalledFindingGoesWhenThePendingRequestsChange) {
  Ask("/quote/snap?where=v=1,2");
  Answer(0, {1, 2});
  for (int i = 0; i < 2; ++i) {
    Caller* hit = Ask("/quote/snap?where=v=1");
    EXPECT_EQ(hit->answers, Answers({{1, 2}}));
    EXPECT_TRUE(hit->first->ended);
  }
  // A merge replaces the covering request: the next ask joins the merged
  // fetch and waits for its data.
  Ask("/quote/snap?where=v=2,3");
  ASSERT_EQ(top->requests, 2);
  Caller* joining = Ask("/quote/snap?where=v=1");
  EXPECT_TRUE(joining->answers.empty());
  EXPECT_FALSE(joining->first->ended) << "it waits on the merged entry";
  Answer(1, {1, 2, 3});
  EXPECT_EQ(joining->answers, Answers({{1, 2, 3}}));
  EXPECT_EQ(top->requests, 2);
}

TEST_F(CacheStage, ARequestThatDiffersInOneFieldIsNotRecalledForAnother) {
  Ask("/quote/snap?where=v=1,2,3");
  Answer(0, {1, 2, 3});
  struct Case {
    const char* text;
    std::vector<int> answer;
  };
  const Case cases[] = {
      {"/quote/snap?where=v=1,2,3", {1, 2, 3}},
      {"/quote/snap?where=v=1,2,3", {1, 2, 3}},
      {"/quote/snap?where=v=1,2,3&start=-1&count=1", {3}},
      {"/quote/snap?where=v=1,2,3&start=-2&count=2", {2, 3}},
      {"/quote/snap?where=v=1,2,3&start=1&count=2", {1, 2}},
      {"/quote/snap?where=v=1,2,3&start=2&count=1", {2}},
      {"/quote/snap?where=v=1,2,3", {1, 2, 3}},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      ResponsePtr record = std::make_shared<DSResponse>();
      Caller* hit = Ask(c.text, &record);
      EXPECT_EQ(Values(record), c.answer);
      EXPECT_EQ(hit->answers, Answers({c.answer}));
    }
  }
  EXPECT_EQ(top->requests, 1);
}

// A recalled view is shared by the sessions that recalled it: a branch that
// fetches makes the request's own view, so the fetch carries the asker's
// request, as it does without a recall.
TEST_F(CacheStage, AnExpiredEntryAskedAgainIsFetchedWithTheAskersOwnRequest) {
  Ask("/quote/snap?where=v=1,2");
  Answer(0, {1, 2});
  Ask("/quote/snap?where=v=1");
  Ask("/quote/snap?where=v=1");
  CDMCache* entry = nullptr;
  for (auto& e : CDMCachePool::GetInstance()->temporary().index) entry = static_cast<CDMCache*>(e.second);
  ASSERT_TRUE(entry);
  entry->SetTimesForTest(entry->created() - 1000, entry->updated() - 1000);
  callers.push_back(MakeService<Caller>(proxy));
  auto asked = std::make_shared<Request>("/quote/snap?where=v=1");
  ASSERT_TRUE(callers.back()->StartSession(nullptr, 0, asked));
  DeferredEventQueue::GetInstance().Drain();
  ASSERT_EQ(top->requests, 2) << "refetched";
  EXPECT_EQ(top->open.back()->request, asked);
  Answer(1, {1});
  EXPECT_EQ(callers.back()->answers, Answers({{1}}));
}

}  // namespace
