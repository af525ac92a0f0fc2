// The data-proxy client through the real feedhub against the quote-server
// simulator, with views in the object tree and callbacks on a host thread;
// and the delivery rules on records handed to the client's callback.
#include "core/client/feed_hub.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/client/channel_proxy.h"
#include "core/client/tests/view_object.h"
#include "core/object/object_manager.h"
#include "core/tests/test_object.h"
#include "core/tests/ui_thread.h"
#include "feedhub/api/feedhub_api.h"
#include "feedhub/net/tests/quote_server.h"
#include "platform/testing/own_process.h"
#include "platform/testing/scratch_test.h"

namespace {

// The root notices count up, per kind, across the process.
QOR_OWN_PROCESS("ClientTest.ALostConnectionAndItsReturnAreBroadcastToMappedObjects");
// Both tests expect the first notice of a kind to carry -1, which holds only while no other test
// has raised the process-wide counters.
QOR_OWN_PROCESS("ClientTest.RootNoticesCarryTheirStateAndANumberPerKind");

using obj_system::ObjectManager;
using qor_client_test::DataCall;
using qor_client_test::ViewObject;
using qor_core::FeedHubHlp;
using qor_core_test::UiThread;

// Polls every 50 ms, so the default 30 seconds are 600 polls, and checks once more after the last
// sleep. The condition runs on the calling thread, which leaves the host thread free to handle
// callbacks.
bool WaitFor(const std::function<bool()>& done, int seconds = 30) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (done()) return true;
    usleep(50000);
  }
  return done();
}

// The number travels as a pointer value that is compared and never dereferenced, which shows that
// the user value comes back unchanged.
void* User(intptr_t n) { return reinterpret_cast<void*>(n); }

// The browser host's window passes feedhub's callback message to the client.
constexpr win::UINT kCallbackMessage = 1125;
// Runs on the host thread for each callback message; TransMsg hands the words to feedhub, which
// then calls OnResponse on this same thread.
void PassCallback(win::WPARAM w, win::LPARAM l) { FeedHubHlp::GetInstance()->TransMsg(w, l); }

// The host thread: the callbacks and the requests of the views run on it.
class HostThread : public UiThread {
 public:
  // The hook is in place before CallbackConfig can give the window to feedhub, so no callback
  // message comes too early.
  HostThread() { SetMessageHook(kCallbackMessage, &PassCallback); }
  // The message number has to be the one the hook listens for; with another one the callbacks
  // would never reach TransMsg.
  std::string CallbackConfig() const {
    return "callback_window=" + std::to_string(qor_platform::HandleIdOf(window())) +
           "&callback_message=" + std::to_string(kCallbackMessage);
  }
};

// Each test gets a fresh host thread, simulator and view. Tests that need feedhub call Connect;
// the others hand records to OnResponse themselves and need no server.
class ClientTest : public qor_test::ScratchTest {
 protected:
  void SetUp() override {
    setenv("QOR_MODULE_DIR", dir_.c_str(), 1);
    ASSERT_TRUE(ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr), &view_, "view"));
  }
  void TearDown() override {
    // The view leaves the tree before the client and the server go: a callback that still arrives
    // then finds no object under the mapped id and delivers nothing.
    ObjectManager::GetInstance()->DelNode(&view_);
    FeedHubHlp::ReleaseInstance();
    FeedHubUninitialize();
    server_.Stop();
    unsetenv("QOR_MODULE_DIR");
  }
  // The client on the simulator, its callbacks on the host thread.
  void Connect() {
    ASSERT_TRUE(server_.Start(std::string()));
    // The text starts with a letter, so Init takes it as a configuration and not as a proxy id.
    // The port is read after Start, when the server has one.
    const std::string config =
        "server_address=127.0.0.1&server_port=" + std::to_string(server_.Port("tcp")) +
        "&sync_connect=1&" + host_.CallbackConfig();
    bool ok = false;
    host_.Run([&] { ok = FeedHubHlp::GetInstance()->Init(config.c_str()); });
    ASSERT_TRUE(ok);
    // Init returns with the id, while the up notice arrives as a callback. Waiting for it here
    // means that it is broadcast before a test has mapped any object.
    ASSERT_TRUE(WaitFor([] { return FeedHubHlp::GetInstance()->GetRootState() == DSR_TYPE_ROOT_UP; }));
  }
  // A request made on the host thread, as views make them.
  int Ask(IQorObject* object, const std::string& request, intptr_t user) {
    // Stays -100 if the call never ran, which the callers' check for an id above 0 would catch.
    int id = -100;
    // Callbacks are handled on the same thread, so an answer cannot be processed before
    // asyncRequestData has entered the mapping.
    host_.Run([&] {
      id = FeedHubHlp::GetInstance()->asyncRequestData(object, request.c_str(), nullptr, User(user));
    });
    return id;
  }
  // Tells only that the entry exists; the object behind it may have left the tree.
  bool Mapped(int request_id) {
    int object = 0;
    return FeedHubHlp::GetInstance()->GetQorObjID(request_id, object);
  }
  int32_t ViewId() { return static_cast<int32_t>(ObjectManager::GetIDByIns(&view_)); }

  HostThread host_;
  quote_sim::QuoteServer server_;
  ViewObject view_;
};

TEST_F(ClientTest, InitTakesAnIdOrAConfigurationAndRefusesNothingAndMinusOne) {
  // The cast is needed because the elements of a braced list must all deduce to one type, and a
  // bare nullptr would not give const char*.
  for (const char* refused : {static_cast<const char*>(nullptr), "", "-1"}) {
    // A client of its own, not the process-wide one. Init refuses these texts before it stores
    // anything, so the id stays -1 and the state 0.
    FeedHubHlp client;
    EXPECT_FALSE(client.Init(refused)) << (refused ? refused : "null");
    EXPECT_EQ(client.GetRootProxyID(), -1);
    EXPECT_EQ(client.GetRootState(), 0);
  }
  {
    FeedHubHlp client;
    // The leading digit makes Init parse the text as id 12 and set the state to up without asking
    // feedhub. The client owns nothing, so its destructor closes nothing.
    EXPECT_TRUE(client.Init("12"));
    EXPECT_EQ(client.GetRootProxyID(), 12);
    EXPECT_EQ(client.ProxyId(), 12);
    EXPECT_EQ(client.GetRootState(), DSR_TYPE_ROOT_UP);
  }
  // Neither touched feedhub: it is still to be initialised.
  EXPECT_EQ(proxyDestroy(12), -1);
  EXPECT_EQ(FeedHubInitialize(nullptr, 0), 0);
  FeedHubUninitialize();

  // A configuration initialises feedhub and makes the root; releasing the
  // client that did so closes feedhub again.
  Connect();
  const int root = FeedHubHlp::GetInstance()->GetRootProxyID();
  EXPECT_GT(root, 0);
  EXPECT_EQ(FeedHubHlp::GetInstance()->ProxyId(), root);
  // The copy takes the root id but not the ownership. It outlives the released client, and its
  // destructor at the end of the test leaves feedhub alone.
  FeedHubHlp copy(*FeedHubHlp::GetInstance());
  EXPECT_EQ(copy.GetRootProxyID(), root);
  FeedHubHlp::ReleaseInstance();
  EXPECT_EQ(FeedHubInitialize(nullptr, 0), 0) << "the client closed feedhub";
  FeedHubUninitialize();
}

// Follows one request through its three answers: the first comes by itself, the other two after
// ticks, and the third carries the last flag that ends the mapping.
TEST_F(ClientTest, AnswersOfARequestReachTheViewThatAskedOnTheHostThread) {
  Connect();
  const int id =
      Ask(&view_, "/quote/kline?where=obj=SH600000&k_period=1d&start=-5&count=5&response_times=3", 77);
  ASSERT_GT(id, 0);
  EXPECT_TRUE(Mapped(id));
  ASSERT_TRUE(WaitFor([&] { return !view_.Calls().empty(); }));
  // The later answers come with the steps of the market clock.
  server_.Control("{\"cmd\":\"tick\",\"n\":3}");
  // OnResponse delivers before it releases, so once the mapping is gone the third call has been
  // recorded and the list can be read in full.
  ASSERT_TRUE(WaitFor([&] { return !Mapped(id); })) << "the last response drops the mapping";
  const std::vector<DataCall> calls = view_.Calls();
  ASSERT_EQ(calls.size(), 3u);
  // Response 1 goes to OnAsyncData; responses 2 and 3 have a count above 1 and go to OnData.
  EXPECT_TRUE(calls[0].first) << "response 1 is the first";
  EXPECT_FALSE(calls[1].first);
  EXPECT_FALSE(calls[2].first);
  for (const DataCall& c : calls) {
    EXPECT_EQ(c.user, User(77));
    // The view is called on the thread that handled the callback message, not on the one that
    // waits here.
    EXPECT_EQ(c.thread, host_.id());
    EXPECT_EQ(c.rows, 1) << "one row per object";
    EXPECT_EQ(c.clear, "");
  }
}

// Deliver passes the address of the response's own table pointer, so a view that sets it to null
// takes the table out of the response and must free it itself.
TEST_F(ClientTest, AViewMayTakeOverTheTable) {
  Connect();
  view_.TakeTables(true);
  const int id = Ask(&view_, "/quote/dyna?where=obj=SH600000,SZ000001", 1);
  ASSERT_GT(id, 0);
  ASSERT_TRUE(WaitFor([&] { return view_.Kept().size() == 1; }));
  table_t* kept = view_.Kept()[0];
  EXPECT_EQ(table_rows(kept), 2);
  EXPECT_GE(table_col_index(kept, "new"), 0);
  // Freed by the view only (the address sanitizer sees a second free).
}

// Four requests take the different ways through OnResponse: an exception, an object that left the
// tree, an object without IQorPlugin, and one that is delivered. The last serves as a marker that
// the earlier ones were answered.
TEST_F(ClientTest, ExceptionsCancelledRequestsAndGoneObjectsGetNothing) {
  Connect();
  ViewObject gone;
  ASSERT_TRUE(ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr), &gone, "gone"));
  qor_core_test::TestObject plain;  // no view interface
  ASSERT_TRUE(ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr), &plain, "plain"));

  // The failure comes back as a record with a negative type, which reaches no object; its last
  // flag removes the mapping.
  const int failing = Ask(&view_, "/nosuch/thing?where=obj=SH600000", 1);
  const int to_gone = Ask(&gone, "/quote/dyna?where=obj=SH600000&response_times=-1", 2);
  // The object leaves after its id was mapped, so the answers find the mapping but no object in
  // the tree.
  ObjectManager::GetInstance()->DelNode(&gone);
  // This object is found, but QueryInterface refuses the view interface. The single answer is also
  // the last, so the mapping still goes.
  const int to_plain = Ask(&plain, "/quote/dyna?where=obj=SH600000", 3);
  const int open = Ask(&view_, "/quote/dyna?where=obj=SH600001&response_times=-1", 4);
  ASSERT_GT(failing, 0);
  ASSERT_GT(to_gone, 0);
  ASSERT_GT(to_plain, 0);
  ASSERT_GT(open, 0);
  // The server answers in order: once the open request's first answer is
  // here, the others have come.
  ASSERT_TRUE(WaitFor([&] { return !view_.Calls().empty(); }));
  EXPECT_TRUE(WaitFor([&] { return !Mapped(to_plain) && !Mapped(failing); }))
      << "a last answer or a final exception ends the mapping";
  std::vector<DataCall> calls = view_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].user, User(4));
  EXPECT_TRUE(gone.Calls().empty());
  EXPECT_TRUE(Mapped(to_gone)) << "an open request to a gone object stays mapped until it ends";

  // A cancel ends the mapping; the updates after it reach nobody.
  int cancelled = -100;
  // On the host thread no callback can run between cancelReq and the removal of the mapping.
  host_.Run([&] { cancelled = FeedHubHlp::GetInstance()->CancelReq(open); });
  EXPECT_GE(cancelled, 0);
  EXPECT_FALSE(Mapped(open));
  server_.Control("{\"cmd\":\"tick\",\"n\":3}");
  // A second marker: its answer comes after the updates caused by the ticks, so a wrongly
  // delivered update would show up as an extra call before it.
  const int later = Ask(&view_, "/quote/dyna?where=obj=SH600002", 5);
  ASSERT_TRUE(WaitFor([&] { return view_.Calls().size() >= 2; }));
  calls = view_.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].user, User(5));
  EXPECT_FALSE(Mapped(later));
  // FindPlugin takes a reference through QueryInterface and Deliver gives it back after the call;
  // a count above 1 would mean that one was kept.
  EXPECT_EQ(view_.References(), 1) << "every interface taken was released";
}

// The user value is given when the group is made and the object when it is ended. The answers must
// bring the two together in one call to the view.
TEST_F(ClientTest, AGroupAnswersTheViewThatEndedIt) {
  Connect();
  int group = -100, end = -100;
  // The whole sequence runs in one go on the host thread, so no answer is handled before
  // GroupReqEnd has mapped the group to the view.
  host_.Run([&] {
    FeedHubHlp* client = FeedHubHlp::GetInstance();
    group = client->CreateGroup(User(9));
    client->GroupAsyncReqData(group, "/quote/dyna?where=obj=SH600000", nullptr);
    client->GroupAsyncReqData(group, "/quote/dyna?where=obj=SZ000001", nullptr);
    end = client->GroupReqEnd(&view_, group);
  });
  ASSERT_GT(group, 0);
  ASSERT_GE(end, 0);
  int object = 0;
  EXPECT_TRUE(FeedHubHlp::GetInstance()->GetOBJIDByGroupID(group, object));
  EXPECT_EQ(object, ViewId());
  ASSERT_TRUE(WaitFor([&] { return !view_.Calls().empty(); }));
  EXPECT_TRUE(view_.Calls()[0].first);
  EXPECT_EQ(view_.Calls()[0].user, User(9));
  // The two requests of the group are answered together, in one table with a row for each code.
  EXPECT_EQ(view_.Calls()[0].rows, 2) << "one row per member";
  int cancelled = -100;
  host_.Run([&] { cancelled = FeedHubHlp::GetInstance()->GroupCancel(group); });
  EXPECT_GE(cancelled, 0);
  EXPECT_FALSE(FeedHubHlp::GetInstance()->GetOBJIDByGroupID(group, object));
}

TEST_F(ClientTest, ALostConnectionAndItsReturnAreBroadcastToMappedObjects) {
  Connect();
  // The request stays open, so the view remains mapped and is among the objects the notices are
  // sent to.
  ASSERT_GT(Ask(&view_, "/quote/dyna?where=obj=SH600000&response_times=-1", 1), 0);
  ASSERT_TRUE(WaitFor([&] { return !view_.Calls().empty(); }));
  server_.Control("{\"cmd\":\"close\"}");
  // Looks at the newest notice only, since several down notices may come before the connection is
  // back.
  auto up_again = [&] {
    const auto states = view_.States();
    return !states.empty() && states.back().first == 1;
  };
  // Allows twice the usual time, because the up notice comes only after feedhub has connected
  // again.
  ASSERT_TRUE(WaitFor(up_again, 60));
  const auto states = view_.States();
  // Init's up notice (-1) found no mapped object; the downs count on their own.
  EXPECT_EQ(states.front(), std::make_pair(int64_t{0}, int64_t{-1}));
  // This is the second up notice of the process: Init's took number -1, so this one carries 0.
  EXPECT_EQ(states.back(), std::make_pair(int64_t{1}, int64_t{0}));
  // The notices before the last are downs, numbered from -1 without a gap: three of them would
  // carry -1, 0 and 1.
  for (size_t i = 0; i + 1 < states.size(); ++i)
    EXPECT_EQ(states[i], std::make_pair(int64_t{0}, int64_t(i) - 1));
  EXPECT_EQ(FeedHubHlp::GetInstance()->GetRootState(), DSR_TYPE_ROOT_UP);
}

// Mixes requests that end by themselves with open ones that need a cancel, 60 of each, and checks
// that both ways out empty the map.
TEST_F(ClientTest, ManyRequestsAndCancelsLeaveNoMapping) {
  Connect();
  std::vector<int> open;
  for (int i = 0; i < 60; ++i) {
    const std::string code = "SH6" + std::to_string(100000 + i);
    const int single = Ask(&view_, "/quote/dyna?where=obj=" + code, i);
    const int kept = Ask(&view_, "/quote/dyna?where=obj=" + code + "&response_times=-1", i);
    ASSERT_GT(single, 0);
    ASSERT_GT(kept, 0);
    open.push_back(kept);
    // For even i the open request is cancelled at once, perhaps before its first answer, so 30 of
    // the 60 may never be answered.
    if (i % 2 == 0) {
      int cancelled = -100;
      host_.Run([&] { cancelled = FeedHubHlp::GetInstance()->CancelReq(kept); });
      EXPECT_GE(cancelled, 0);
    }
  }
  // The 60 single requests and the 30 open ones not yet cancelled give at least 90 calls. An early
  // answer to a cancelled request may add to that, hence no exact count.
  ASSERT_TRUE(WaitFor([&] { return view_.Calls().size() >= 90; }));
  host_.Run([&] {
    // The list also holds the ids cancelled in the loop. Results are ignored here, and a refused
    // cancel leaves the map as it is.
    for (int id : open) FeedHubHlp::GetInstance()->CancelReq(id);
  });
  std::set<int32_t> left;
  ASSERT_TRUE(WaitFor([&] {
    // GetQorObjIDs only adds to the set, so without clearing it the ids of an earlier poll would
    // remain and the wait could not succeed.
    left.clear();
    FeedHubHlp::GetInstance()->GetQorObjIDs(left);
    return left.empty();
  })) << "every request ended or was cancelled";
}

// Records handed straight to the client's callback, for the rules the
// simulator does not produce (flags 0 after the first, cleared data).
TEST_F(ClientTest, DeliveryFollowsTheResponseNumberFlagsAndType) {
  // count is the response number. For a request or group, "first" stands for OnAsyncData and
  // "later" for OnData, and "" means no call: count 2 with flags 0 is dropped, while count 5 with
  // the clear flag goes to OnData with DATA_CLEAR set to "1". Types outside request, group and
  // root notices reach no view, whatever their count.
  struct Case {
    int32_t type;
    int32_t count;
    uint32_t flags;
    const char* delivered;  // "", "first", "later"
    const char* clear;
  };
  // clang-format off
  const Case cases[] = {
      {DSR_TYPE_REQUEST,   0, 0,                               "first", ""},
      {DSR_TYPE_REQUEST,   1, 0,                               "first", ""},
      {DSR_TYPE_REQUEST,   2, 0,                               "",      ""},
      {DSR_TYPE_REQUEST,   2, DSR_FLAG_SERVER,                 "later", ""},
      {DSR_TYPE_REQUEST,   5, DSR_FLAG_CLEAR,                  "later", "1"},
      {DSR_TYPE_REQUEST,   1, DSR_FLAG_CLEAR | DSR_FLAG_SERVER, "first", "1"},
      {DSR_TYPE_GROUP,     3, DSR_FLAG_SERVER,                 "later", ""},
      {DSR_TYPE_EXCEPTION, 1, DSR_FLAG_LAST,                   "",      ""},
      {-3,                 1, DSR_FLAG_LAST,                   "",      ""},
      {7,                  1, DSR_FLAG_LAST,                   "",      ""},
  };
  // clang-format on
  FeedHubHlp* client = FeedHubHlp::GetInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.count) + "/" + std::to_string(c.flags));
    // Entered anew for each case, because a final exception removes the request's mapping. Both
    // maps use the number 40, so only the record's type decides which one is consulted.
    client->AddQorObjID(40, ViewId());
    client->AddGroupID2QorID(40, ViewId());
    const size_t before = view_.Calls().size();
    DSResponse r;
    r.type = c.type;
    r.id = 40;
    r.count = c.count;
    r.flags = c.flags;
    r.data = table_create("a:i", 3, "t");
    // Called directly on the test's thread, so the view's calls can be read right after it without
    // waiting.
    FeedHubHlp::OnResponse(&r, User(6));
    const std::vector<DataCall> calls = view_.Calls();
    // The std::string makes this a comparison of the text; comparing the bare pointers would
    // compare addresses.
    if (std::string(c.delivered).empty()) {
      EXPECT_EQ(calls.size(), before);
      continue;
    }
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back().first, std::string(c.delivered) == "first");
    EXPECT_EQ(calls.back().clear, c.clear);
    EXPECT_EQ(calls.back().rows, 3);
    EXPECT_EQ(calls.back().user, User(6));
  }

  // After the last response nothing more is delivered for the id.
  client->AddQorObjID(41, ViewId());
  DSResponse last;
  last.id = 41;
  last.count = 2;
  last.flags = DSR_FLAG_SERVER | DSR_FLAG_LAST;
  last.data = table_create("a:i", 1, "t");
  // The mapping is removed after the delivery step, so a last response can still be handed over
  // itself.
  FeedHubHlp::OnResponse(&last, nullptr);
  const size_t after_last = view_.Calls().size();
  // The same record again under a new number: its id is no longer mapped, so the number of calls
  // must stay as it was.
  last.count = 3;
  FeedHubHlp::OnResponse(&last, nullptr);
  EXPECT_EQ(view_.Calls().size(), after_last);
  EXPECT_EQ(view_.References(), 1);
}

// Feeds root notices to the callback without a server. The broadcast takes its objects from both
// maps: the view is mapped by a request, the other object by a group.
TEST_F(ClientTest, RootNoticesCarryTheirStateAndANumberPerKind) {
  FeedHubHlp* client = FeedHubHlp::GetInstance();
  client->AddQorObjID(50, ViewId());
  qor_core_test::TestObject other;  // no state method: the call is refused, nothing else
  ASSERT_TRUE(ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr), &other, "other"));
  client->AddGroupID2QorID(51, static_cast<int32_t>(ObjectManager::GetIDByIns(&other)));
  // GetInsByID gives null for this id, and the broadcast goes on with the next one.
  client->AddGroupID2QorID(52, 987654);  // no such object
  // Each kind has its own counter: the two ups carry -1 and 0, and the down starts again at -1.
  for (int32_t type : {DSR_TYPE_ROOT_UP, DSR_TYPE_ROOT_UP, DSR_TYPE_ROOT_DOWN}) {
    DSResponse r;
    r.type = type;
    FeedHubHlp::OnResponse(&r, client);
    EXPECT_EQ(client->GetRootState(), type);
  }
  const auto states = view_.States();
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[0], std::make_pair(int64_t{1}, int64_t{-1}));
  EXPECT_EQ(states[1], std::make_pair(int64_t{1}, int64_t{0}));
  EXPECT_EQ(states[2], std::make_pair(int64_t{0}, int64_t{-1}));
  // Notices go through Invoke as a command, not through OnData or OnAsyncData.
  EXPECT_TRUE(view_.Calls().empty());
  // The object is local to the test, so it has to leave the tree before it is destroyed.
  ObjectManager::GetInstance()->DelNode(&other);
}

// The proxy is one object for the process and forwards to whichever channel is set. The channel
// answers 5 only for a text that starts with a slash, so a 5 shows that the call and its request
// got there.
TEST(ChannelProxy, AnswersMinusOneWithoutAChannel) {
  struct Channel : qor_core::IChannelImpl {
    int RequestData(const char* request, DSResponse*) override { return request[0] == '/' ? 5 : 6; }
  } channel;
  qor_core::ChannelProxy* proxy = qor_core::ChannelProxy::GetInstance();
  EXPECT_EQ(proxy, qor_core::ChannelProxy::GetInstance());
  DSResponse r;
  EXPECT_EQ(proxy->RequestData("/quote/dyna?where=obj=SH600000", &r), -1);
  proxy->SetChannel(&channel);
  EXPECT_EQ(proxy->RequestData("/quote/dyna?where=obj=SH600000", &r), 5);
  // The channel is a local object while the proxy lives on, so it must be taken out before the
  // test ends.
  proxy->SetChannel(nullptr);
  EXPECT_EQ(proxy->RequestData("/quote/dyna", &r), -1);
}

TEST(FeedHubHlp, TheFirstUsesFromManyThreadsMakeOneClient) {
  // Drops a client left by an earlier test, so that the threads really compete to make the first
  // one.
  FeedHubHlp::ReleaseInstance();
  std::vector<FeedHubHlp*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] {
      // Each thread writes only its own element, so the vector needs no lock; it is read after the
      // joins.
      seen[i] = FeedHubHlp::GetInstance();
      seen[i]->AddQorObjID(static_cast<int32_t>(i), 1);
    });
  for (auto& t : threads) t.join();
  std::set<int32_t> ids;
  FeedHubHlp::GetInstance()->GetQorObjIDs(ids);
  for (FeedHubHlp* p : seen) EXPECT_EQ(p, seen[0]);
  for (size_t i = 0; i < seen.size(); ++i) {
    int object = 0;
    // With two clients the eight mappings would be split between them, and some would be missing
    // from the first.
    EXPECT_TRUE(seen[0]->GetQorObjID(static_cast<int32_t>(i), object)) << i;
  }
  // Leaves no client with these made-up mappings to later tests in the process.
  FeedHubHlp::ReleaseInstance();
}

}  // namespace
