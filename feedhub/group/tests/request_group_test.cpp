/*
 * Checks request groups from end to end: members go from a group through a small proxy to a silent
 * upstream, and the group responses come back through the callback executor. The fixture drives
 * each step by hand, draining the deferred event queue after starting, answering or ending.
 * Recorder stores each response's rows under a lock, and the tests wait for them with WaitFor. The
 * cases cover counting, exceptions, empty and cancelled groups, and finding data in an ended
 * group.
 */
#include "feedhub/group/request_group_internal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "feedhub/cachesvc/cache_service_internal.h"
#include "feedhub/callback/callback_executor_internal.h"
#include "feedhub/datareq/tests/test_upstream.h"
#include "feedhub/registry/id_registry_internal.h"

namespace {

using feedhub::CacheService;
using feedhub::CDMCachePool;
using feedhub::CIDRegistry;
using feedhub::DataRequestGroup;
using feedhub::DeferredEventQueue;
using feedhub::MakeService;
using feedhub::RequestGroupContainer;
using feedhub::RequestPtr;
using feedhub::ResponsePtr;
using feedhub::ServicePtr;
using feedhub::SessionPtr;
using feedhub_test::TestUpstream;

constexpr int32_t kProxyId = 1;

// A proxy as far as groups need one: the cache stage, the groups, and the
// parent it passes requests to.
class GroupProxy : public CacheService, public RequestGroupContainer {
 public:
  explicit GroupProxy(ServicePtr parent) : parent_(std::move(parent)) {}
  // Groups go while the proxy's overrides still exist; the base destructor would be too late for
  // GetGroupOwnerService.
  ~GroupProxy() override { RemoveAllGroups(); }
  ServicePtr GetGroupOwnerService() override { return self(); }
  bool onCSRequest(ResponsePtr& answer, const SessionPtr& session, const RequestPtr& request) override {
    return ForwardRequest(&answer, session, parent_, request, session->tag);
  }
  bool onCSResponse(const SessionPtr& session, const SessionPtr&, const RequestPtr&, const ResponsePtr& r,
                    int32_t) override {
    // Each session gets a record of its own: Answered writes the member's id into it, and that
    // mustn't change r.
    return DeliverResponse(session, r ? std::make_shared<DSResponse>(*r) : nullptr);
  }
  bool onCSException(const SessionPtr& session, const SessionPtr&, const RequestPtr&,
                     const ResponsePtr& r, int32_t) override {
    return DeliverException(session, r ? std::make_shared<DSResponse>(*r) : nullptr);
  }

 private:
  ServicePtr parent_;
};

// The first five fields are columns 0 to 4 of the group table; result_rows counts the nested
// table's rows, or is -1 when there is none.
struct Row {
  int req_seq, res_seq, type, data_change, last_response, result_rows;
};

struct GroupAnswer {
  int32_t type, id, count;
  int cols;
  std::vector<Row> rows;
};

struct Recorder {
  static void Callback(DSResponse* r, void* user) {
    auto* self = static_cast<Recorder*>(user);
    // Copies plain values out, so that nothing recorded points into r after the callback returns.
    GroupAnswer a{r->type, r->id, r->count, table_cols(r->data), {}};
    for (int row = 0; row < table_rows(r->data); ++row) {
      table_t* result = table_get_table(r->data, row, 5);
      a.rows.push_back({table_get_int(r->data, row, 0), table_get_int(r->data, row, 1),
                        table_get_int(r->data, row, 2), table_get_int(r->data, row, 3),
                        table_get_int(r->data, row, 4), result ? table_rows(result) : -1});
    }
    std::lock_guard<std::mutex> hold(self->lock);
    self->seen.push_back(a);
    self->changed.notify_all();
  }
  // Returns a copy after n responses or 30 seconds, whichever comes first, so callers must still
  // check the size.
  std::vector<GroupAnswer> WaitFor(size_t n) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait_for(hold, std::chrono::seconds(30), [&] { return seen.size() >= n; });
    return seen;
  }
  std::mutex lock;
  std::condition_variable changed;
  std::vector<GroupAnswer> seen;
};

class Groups : public ::testing::Test {
 protected:
  void SetUp() override {
    DeferredEventQueue::GetInstance().set_pump(nullptr);
    CIDRegistry::GetInstance().RemoveRoot();
    ASSERT_TRUE(CIDRegistry::GetInstance().AddRoot(kProxyId));
    top->mode = TestUpstream::kSilent;
  }
  void TearDown() override {
    // The order matters: groups are cancelled while the proxy still works, and the callback
    // executor is destroyed before the fixture's recorder goes. Clearing open lets go of the
    // sessions the upstream collected.
    proxy->RemoveAllGroups();
    DeferredEventQueue::GetInstance().Drain();
    feedhub::DestroyCallbackExecutor();
    proxy->CancelAllSessions();
    top->CancelAllSessions();
    DeferredEventQueue::GetInstance().Drain();
    top->open.clear();
    proxy->DropSelf();
    top->DropSelf();
    CDMCachePool::DestroyInstance();
    CIDRegistry::GetInstance().RemoveRoot();
  }
  DataRequestGroup* NewGroup() {
    DataRequestGroup* group = proxy->CreateGroup();
    // Needed before End, because Respond copies the callback into the command as it posts.
    group->SetCallback(&Recorder::Callback, &recorder);
    CIDRegistry::GetInstance().Add(group->id(), feedhub::ID_KIND_GROUP, kProxyId);
    return group;
  }
  // Returns the request's id, or 0 when it can't be created. The drain lets it reach the upstream
  // before the next call, so the n of Answer follows the order of Member calls.
  int32_t Member(DataRequestGroup* group, const char* text) {
    feedhub::DataRequest* request = group->CreateRequest(text);
    if (!request) return 0;
    int32_t id = request->id();
    request->Start(nullptr);
    DeferredEventQueue::GetInstance().Drain();
    return id;
  }
  void Answer(size_t n, std::vector<int> values, int32_t type = 0) {
    // An ASSERT in a helper returns from the helper only; the test itself goes on.
    ASSERT_LT(n, top->open.size());
    ResponsePtr r = feedhub_test::TableAnswer(std::move(values), type);
    table_col_setkv_value(r->data, 0, 1, 1);
    if (type < 0) {
      ASSERT_TRUE(top->DeliverException(top->open[n], r));
    } else {
      ASSERT_TRUE(top->DeliverResponse(top->open[n], r));
    }
    DeferredEventQueue::GetInstance().Drain();
  }
  void End(DataRequestGroup* group) {
    group->End();
    DeferredEventQueue::GetInstance().Drain();
  }

  std::shared_ptr<TestUpstream> top = MakeService<TestUpstream>();
  std::shared_ptr<GroupProxy> proxy = MakeService<GroupProxy>(top);
  Recorder recorder;
};

TEST_F(Groups, MembersAnsweredBeforeTheEndGiveOneResponseWithARowEach) {
  DataRequestGroup* group = NewGroup();
  int32_t a = Member(group, "/quote/snap?where=v=1");
  // With response_times=-1 this member can answer again further down.
  int32_t b = Member(group, "/quote/snap?where=v=2&response_times=-1");
  ASSERT_TRUE(a && b);
  ASSERT_EQ(top->requests, 2) << "grouped requests are fetched even with the cache off";
  Answer(0, {1});
  Answer(1, {2, 2});
  EXPECT_TRUE(recorder.seen.empty()) << "silent until the end";
  End(group);
  End(group);  // a second end changes nothing
  std::vector<GroupAnswer> seen = recorder.WaitFor(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].type, DSR_TYPE_GROUP);
  EXPECT_EQ(seen[0].id, group->id());
  EXPECT_EQ(seen[0].count, 1);
  ASSERT_EQ(seen[0].rows.size(), 2u);
  std::map<int, int> rows_of;
  for (const Row& row : seen[0].rows) rows_of[row.req_seq] = row.result_rows;
  EXPECT_EQ(rows_of, (std::map<int, int>{{a, 1}, {b, 2}})) << "each member's cached data";

  // The open member answers again: one row of its own, count 2.
  Answer(1, {2, 2, 2});
  // outstanding_ is already empty, so this answer goes straight to BuildUpdateTable.
  seen = recorder.WaitFor(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].count, 2);
  ASSERT_EQ(seen[1].rows.size(), 1u);
  EXPECT_EQ(seen[1].rows[0].req_seq, b);
  EXPECT_EQ(seen[1].rows[0].result_rows, 3);
}

TEST_F(Groups, AnOutstandingMemberHoldsTheResponseAndAnExceptionFillsItsRow) {
  DataRequestGroup* group = NewGroup();
  int32_t a = Member(group, "/quote/snap?where=v=1");
  End(group);
  EXPECT_EQ(group->outstanding(), 1u);
  // End posted nothing with one member outstanding. The exception empties outstanding_, and its
  // kept copy fills the row, hence type -1.
  Answer(0, {}, -1);
  std::vector<GroupAnswer> seen = recorder.WaitFor(1);
  ASSERT_EQ(seen.size(), 1u);
  ASSERT_EQ(seen[0].rows.size(), 1u);
  EXPECT_EQ(seen[0].rows[0].req_seq, a);
  EXPECT_EQ(seen[0].rows[0].type, -1);
}

TEST_F(Groups, AnEmptyGroupAnswersWithAnEmptyTableAndIdsCount) {
  DataRequestGroup* first = NewGroup();
  DataRequestGroup* second = NewGroup();
  EXPECT_EQ(second->id(), first->id() + 1);
  End(first);
  std::vector<GroupAnswer> seen = recorder.WaitFor(1);
  ASSERT_EQ(seen.size(), 1u);
  // Without members BuildResultTable returns null, which the recorder reads as 0 columns and no
  // rows.
  EXPECT_EQ(seen[0].cols, 0);
  EXPECT_TRUE(seen[0].rows.empty());
  // A cancelled group starts counting again when it is ended.
  first->Cancel();
  // Cancel left the state at kCancelled, so End isn't taken as a repeat, and the counter starts
  // from 0 again.
  first->End();
  seen = recorder.WaitFor(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].count, 1);
}

// A caller's own request, as groupAsyncReqData hands it over.
RequestPtr Asked(const char* text, int32_t id) {
  // Built outside the group, so its pointer is no member and kept_exceptions_ can't match it.
  auto asked = std::make_shared<feedhub::Request>(text);
  asked->Parse();
  asked->id = id;
  return asked;
}

int RowsOf(const ResponsePtr& r) { return r && r->data ? table_rows(r->data) : -1; }

TEST_F(Groups, AnEndedGroupFindsDataForRequestsItsMembersCover) {
  DataRequestGroup* group = NewGroup();
  ASSERT_TRUE(Member(group, "/quote/snap?where=v=1,2"));
  ASSERT_TRUE(Member(group, "/quote/snap?where=v=5"));
  ASSERT_TRUE(Member(group, "/quote/kline?where=v=7"));
  Answer(0, {1, 2});
  Answer(1, {}, -4);
  End(group);
  // The kline member is unanswered, so no response goes out, yet the ended state is enough for
  // FindData.
  ASSERT_EQ(group->outstanding(), 1u);
  const int upstream = top->requests;

  struct Case {
    const char* asked;
    bool found;
    int32_t type;  // of the answer found
    int rows;      // of its table, -1 for none
  } cases[] = {
      {"/quote/snap?where=v=1,2", true, 0, 2},
      {"/quote/snap?where=v=1", true, 0, 2},      // covered: the member's whole table
      {"/quote/snap?where=v=5", true, -4, 0},     // the member's exception, from the cache
      {"/quote/snap?where=v=1,5", false, 0, -1},  // no single member covers it
      {"/quote/snap?where=v=3", false, 0, -1},
      {"/quote/other?where=v=1", false, 0, -1},
      {"/quote/kline?where=v=7", true, 0, -1},  // not answered yet: an empty record
  };
  // Ids run from 901, so the check below shows that the record found carries the asking request's
  // id, not the member's.
  int32_t id = 900;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    ResponsePtr place;
    EXPECT_EQ(group->FindData(&place, Asked(c.asked, ++id)), c.found);
    // Lets the lookup's session finish before place is checked; LookUpCached handed back a copy,
    // so a late change to the session's own record can't show.
    DeferredEventQueue::GetInstance().Drain();
    if (!c.found) continue;
    ASSERT_TRUE(place);
    EXPECT_EQ(place->type, c.type);
    EXPECT_EQ(place->id, id);
    EXPECT_EQ(RowsOf(place), c.rows);
  }
  EXPECT_EQ(top->requests, upstream) << "looking up never goes upstream";
  EXPECT_EQ(group->outstanding(), 1u) << "nor stands for a member";
  Answer(2, {7});
  std::vector<GroupAnswer> seen = recorder.WaitFor(1);
  ASSERT_EQ(seen.size(), 1u) << "the last member completes the group";
  // Three rows for three members: none of the seven requests asked above joined the group.
  EXPECT_EQ(seen[0].rows.size(), 3u);
}

}  // namespace
