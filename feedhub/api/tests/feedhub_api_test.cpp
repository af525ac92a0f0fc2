// The C API end to end: the gate before and after initialising, then a
// root proxy on the quote-server simulator with synchronous, asynchronous
// and group requests, and a clean restart after uninitialising.
#include "feedhub/api/feedhub_api.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "base/table/table.h"
#include "feedhub/net/tests/quote_server.h"
#include "platform/testing/scratch_test.h"

namespace {

struct Heard {
  static void Take(DSResponse* r, void* user) {
    auto* self = static_cast<Heard*>(user);
    std::lock_guard<std::mutex> hold(self->lock);
    self->types.push_back(r->type);
    self->rows.push_back(r->data ? table_rows(r->data) : -1);
  }
  bool Wait(size_t n) {
    for (int i = 0; i < 300; ++i) {
      {
        std::lock_guard<std::mutex> hold(lock);
        if (types.size() >= n) return true;
      }
      usleep(100000);
    }
    return false;
  }
  std::vector<int> Types() {
    std::lock_guard<std::mutex> hold(lock);
    return types;
  }
  std::mutex lock;
  std::vector<int> types;
  std::vector<int> rows;
};

// The ids of the answers heard, in order, and the rows of the first.
struct HeardIds {
  static void Take(DSResponse* r, void* user) {
    auto* self = static_cast<HeardIds*>(user);
    std::lock_guard<std::mutex> hold(self->lock);
    if (self->ids.empty()) self->first_rows = r->data ? table_rows(r->data) : -1;
    self->ids.push_back(r->id);
  }
  std::vector<int> Ids() {
    std::lock_guard<std::mutex> hold(lock);
    return ids;
  }
  std::mutex lock;
  std::vector<int> ids;
  int first_rows = -1;
};

class FeedHubApiTest : public qor_test::ScratchTest {
 protected:
  void SetUp() override { setenv("QOR_MODULE_DIR", dir_.c_str(), 1); }
  void TearDown() override {
    FeedHubUninitialize();
    server_.Stop();
    unsetenv("QOR_MODULE_DIR");
  }
  std::string Config() const {
    return "server_address=127.0.0.1&server_port=" + std::to_string(server_.Port("tcp")) +
           "&sync_connect=1";
  }

  quote_sim::QuoteServer server_;
  Heard root_, answers_, group_, late_root_, again_;
};

TEST_F(FeedHubApiTest, EveryCallAnswersMinusOneBeforeInitialising) {
  DSResponse r;
  EXPECT_EQ(proxyCreateRoot("", nullptr, nullptr), -1);
  EXPECT_EQ(proxyCreateSub(0, ""), -1);
  EXPECT_EQ(proxyCancelAllReq(0), -1);
  EXPECT_EQ(proxyDestroy(0), -1);
  EXPECT_EQ(syncReqData(0, "/quote/dyna?where=obj=SH600000", &r), -1);
  EXPECT_EQ(asyncReqData(0, "/quote/dyna?where=obj=SH600000", nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(cancelReq(1), -1);
  EXPECT_EQ(groupCreate(0, nullptr, nullptr), -1);
  EXPECT_EQ(groupAsyncReqData(1, "x", nullptr), -1);
  EXPECT_EQ(groupReqEnd(1), -1);
  EXPECT_EQ(groupCancel(1), -1);
  EXPECT_EQ(groupDestroy(1), -1);

  EXPECT_EQ(FeedHubInitialize(nullptr, 0), 0);
  EXPECT_EQ(FeedHubInitialize(nullptr, 0), 1);
  // No root yet.
  EXPECT_EQ(asyncReqData(0, "/quote/dyna?where=obj=SH600000", nullptr, nullptr, nullptr), -2);
  EXPECT_EQ(proxyCreateSub(0, ""), -1);
  EXPECT_EQ(syncReqData(0, "/quote/dyna?where=obj=SH600000", nullptr), -2);
  EXPECT_EQ(cancelReq(987654), 0);
  EXPECT_EQ(cancelReq(-4), -1);
  EXPECT_EQ(groupReqEnd(-1), -1);
  EXPECT_EQ(groupDestroy(424242), -1);
}

TEST_F(FeedHubApiTest, ARootOnTheSimulatorAnswersEveryKindOfRequest) {
  ASSERT_TRUE(server_.Start(std::string()));
  ASSERT_EQ(FeedHubInitialize(nullptr, 0), 0);
  const int root = proxyCreateRoot(Config().c_str(), &Heard::Take, &root_);
  ASSERT_GT(root, 0);
  ASSERT_TRUE(root_.Wait(1));
  EXPECT_EQ(root_.Types()[0], 3);
  // A second caller of the root hears at once that it is up.
  EXPECT_EQ(proxyCreateRoot(nullptr, &Heard::Take, &late_root_), root);
  ASSERT_TRUE(late_root_.Wait(1));
  EXPECT_EQ(late_root_.Types()[0], 3);

  DSResponse sync;
  const int sync_id = syncReqData(0, "/quote/dyna?where=obj=SH600000,SZ000001", &sync);
  ASSERT_GT(sync_id, 0);
  ASSERT_NE(sync.data, nullptr);
  EXPECT_EQ(table_rows(sync.data), 2);
  DSResponse failed;
  EXPECT_EQ(syncReqData(0, "/nosuch/thing?where=obj=SH600000", &failed), -3);

  const int sub = proxyCreateSub(0, "enable_cache=1");
  ASSERT_GT(sub, 0);
  DSResponse place;
  const int async_id = asyncReqData(sub, "/quote/kline?where=obj=SH600000&k_period=1d&start=-5&count=5",
                                    &place, &Heard::Take, &answers_);
  ASSERT_GT(async_id, 0);
  EXPECT_EQ(place.id, async_id);
  ASSERT_TRUE(answers_.Wait(1));
  EXPECT_EQ(answers_.Types()[0], 0);
  // The same data again is answered from the sub proxy's cache.
  const long long before =
      quote_sim::QuoteServer::Number(server_.Control("{\"cmd\":\"status\"}"), "requests");
  ASSERT_GT(asyncReqData(sub, "/quote/kline?where=obj=SH600000&k_period=1d&start=-5&count=5", nullptr,
                         &Heard::Take, &answers_),
            0);
  ASSERT_TRUE(answers_.Wait(2));
  EXPECT_EQ(quote_sim::QuoteServer::Number(server_.Control("{\"cmd\":\"status\"}"), "requests"), before);

  const int group = groupCreate(0, &Heard::Take, &group_);
  ASSERT_GT(group, 0);
  const int member = groupAsyncReqData(group, "/quote/dyna?where=obj=SH600000", nullptr);
  ASSERT_GT(member, 0);
  EXPECT_EQ(cancelReq(member), -1) << "a member is not cancelled alone";
  EXPECT_EQ(groupReqEnd(group), 0);
  EXPECT_EQ(groupReqEnd(group), 0);
  EXPECT_EQ(groupAsyncReqData(group, "/quote/dyna?where=obj=SH600000", nullptr), -2);
  ASSERT_TRUE(group_.Wait(1));
  EXPECT_EQ(groupDestroy(group), 0);

  EXPECT_EQ(proxyDestroy(0), 0);
  EXPECT_EQ(asyncReqData(0, "/quote/dyna?where=obj=SH600000", nullptr, nullptr, nullptr), -2);

  // After the close, a second proxyCreateRoot makes a new root that logs in
  // and answers; the old root's callers hear nothing of it.
  const size_t heard = root_.Types().size();
  const int again = proxyCreateRoot(Config().c_str(), &Heard::Take, &again_);
  ASSERT_GT(again, root);
  ASSERT_TRUE(again_.Wait(1));
  EXPECT_EQ(again_.Types()[0], 3);
  DSResponse answer;
  ASSERT_GT(syncReqData(0, "/quote/dyna?where=obj=SH600000", &answer), 0);
  ASSERT_NE(answer.data, nullptr);
  EXPECT_EQ(table_rows(answer.data), 1);
  EXPECT_EQ(root_.Types().size(), heard);
}

// A cache hit's request is released after its caller has the id: the
// caller's text and record are its own again once the call returns, the
// answers come in call order, and the calls that follow find it done.
TEST_F(FeedHubApiTest, ACacheHitsCallerOwnsItsTextAndRecordOnReturnAndLaterCallsFindTheHitDone) {
  ASSERT_TRUE(server_.Start(std::string()));
  ASSERT_EQ(FeedHubInitialize(nullptr, 0), 0);
  ASSERT_GT(proxyCreateRoot(Config().c_str(), nullptr, nullptr), 0);
  const int sub = proxyCreateSub(0, "enable_cache=1");
  ASSERT_GT(sub, 0);
  const char* kText = "/quote/kline?where=obj=SH600000&k_period=1d&start=-5&count=5";
  HeardIds heard;
  ASSERT_GT(asyncReqData(sub, kText, nullptr, &HeardIds::Take, &heard), 0);
  for (int i = 0; i < 300 && heard.Ids().empty(); ++i) usleep(10000);
  ASSERT_EQ(heard.Ids().size(), 1u);
  ASSERT_GT(heard.first_rows, 0);

  std::vector<int> ids;
  for (int round = 0; round < 50; ++round) {
    auto text = std::make_unique<char[]>(std::strlen(kText) + 1);
    std::strcpy(text.get(), kText);
    DSResponse place;
    const int id = asyncReqData(sub, text.get(), round % 2 ? &place : nullptr, &HeardIds::Take, &heard);
    // Gone before the command's tail ends: the tail never reads it.
    std::memset(text.get(), 'x', std::strlen(kText));
    text.reset();
    ASSERT_GT(id, 0);
    ids.push_back(id);
    if (round % 2) {
      EXPECT_EQ(place.id, id);
      ASSERT_NE(place.data, nullptr);
      EXPECT_EQ(table_rows(place.data), heard.first_rows) << "the cached answer";
    }
    // The next call runs after the hit's tail: its request has ended.
    EXPECT_EQ(cancelReq(id), 0);
  }
  for (int i = 0; i < 300 && heard.Ids().size() < 1 + ids.size(); ++i) usleep(10000);
  std::vector<int> answered = heard.Ids();
  answered.erase(answered.begin());
  EXPECT_EQ(answered, ids) << "each hit answered once, in call order";
  // A destroy right after a hit's return runs after its tail.
  ASSERT_GT(asyncReqData(sub, kText, nullptr, &HeardIds::Take, &heard), 0);
  EXPECT_EQ(proxyDestroy(sub), 0);
  EXPECT_EQ(proxyDestroy(sub), -1);
}

TEST_F(FeedHubApiTest, UninitialisingClosesEverythingSoARestartIsClean) {
  ASSERT_TRUE(server_.Start(std::string()));
  ASSERT_EQ(FeedHubInitialize(nullptr, 0), 0);
  const int root = proxyCreateRoot(Config().c_str(), nullptr, nullptr);
  ASSERT_GT(root, 0);
  ASSERT_GT(proxyCreateSub(0, ""), 0);
  ASSERT_GT(asyncReqData(0, "/quote/dyna?where=obj=SH600000&response_times=-1", nullptr, &Heard::Take,
                         &answers_),
            0);
  FeedHubUninitialize();
  ASSERT_EQ(FeedHubInitialize(nullptr, 0), 0);
  EXPECT_EQ(asyncReqData(0, "/quote/dyna?where=obj=SH600000", nullptr, nullptr, nullptr), -2)
      << "no root survives";
  const int again = proxyCreateRoot(Config().c_str(), nullptr, nullptr);
  EXPECT_GT(again, root);
}

}  // namespace
