/*
 * Runs requests against a scripted upstream and checks what reaches the callbacks, on which
 * thread, and when requests and ids are let go. Send plays the caller: it creates, registers and
 * starts a request, then drains the deferred queue, while the test feeds answers through the
 * upstream and the Recorder collects the callbacks. The registry, the queue, the executor and the
 * id word are shared by the whole process, so the fixture resets the first three around each test
 * and the id tests set the word themselves.
 */
#include "feedhub/datareq/data_request_internal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "feedhub/callback/callback_cmd_internal.h"
#include "feedhub/callback/callback_executor_internal.h"
#include "feedhub/callback/callback_message.h"
#include "feedhub/module/module_state_internal.h"
#include "feedhub/registry/id_registry_internal.h"
#include "platform/win/event.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "platform/win/window.h"
#include "test_upstream.h"

namespace {

using feedhub::CIDRegistry;
using feedhub::DataRequest;
using feedhub::DataRequestContainer;
using feedhub::DeferredEventQueue;
using feedhub::ID_KIND_PROXY;
using feedhub::ID_KIND_REQUEST;
using feedhub::MakeService;
using feedhub::ResponsePtr;
using feedhub::ServicePtr;
using feedhub_test::TestUpstream;

constexpr int32_t kProxyId = 1;
// TestContainer gives this number out and the window procedure compares against it, so both must
// use the same constant.
constexpr win::UINT kCallbackMessage = 1125;

// Plain values copied inside the callback, so a test reads nothing of the response after the
// callback has returned.
struct Delivered {
  int32_t type;
  int32_t count;
  uint32_t flags;
  // -1 when the response carries no table, 0 when the table is empty.
  int rows;
  int first;  // the first row's value, or -1
  win::DWORD thread;
};

// What the callbacks saw, from whichever thread ran them.
struct Recorder {
  static void Callback(DSResponse* response, void* user) {
    auto* self = static_cast<Recorder*>(user);
    // Stops before anything is recorded and before the lock is taken, so a held callback keeps the
    // executor busy while the test can still read `seen`.
    if (win::Event* block = self->block.load()) {
      self->entered.Set();
      block->Wait(win::INFINITE);
    }
    int rows = response->data ? table_rows(response->data) : -1;
    Delivered d{response->type,
                response->count,
                response->flags,
                rows,
                rows > 0 ? table_get_int(response->data, 0, 0) : -1,
                win::GetCurrentThreadId()};
    std::lock_guard<std::mutex> hold(self->lock);
    self->seen.push_back(d);
    self->changed.notify_all();
  }
  // Waits (generously) until n callbacks have run.
  std::vector<Delivered> WaitFor(size_t n) {
    // After the timeout this returns whatever has arrived, which is why callers assert the size
    // before they index. The result is a copy made under the lock.
    std::unique_lock<std::mutex> hold(lock);
    changed.wait_for(hold, std::chrono::seconds(30), [&] { return seen.size() >= n; });
    return seen;
  }
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Delivered> seen;
  std::atomic<win::Event*> block{nullptr};
  win::Event entered{true, false};  // set by a callback that stops at the block
};

// A proxy's container over the test upstream.
class TestContainer : public DataRequestContainer {
 public:
  explicit TestContainer(ServicePtr owner) : DataRequestContainer(kProxy), owner_(std::move(owner)) {}
  bool GetCallbackWindow(win::HWND* window, uint32_t* message) override {
    // With no window set the callbacks run on the executor. Tests change window_ between sends to
    // switch from one way to the other.
    if (!window_) return false;
    *window = window_;
    *message = kCallbackMessage;
    return true;
  }
  int32_t GetRequestCode() override { return code; }
  ServicePtr GetOwnerService() override { return owner_; }
  win::HWND window_ = nullptr;
  int32_t code = 0;

 private:
  ServicePtr owner_;
};

// A thread with a window that hands the callback message to feedhub, as a
// caller's UI thread does.
class CallbackWindowThread {
 public:
  // The window is created on the new thread because its messages go to the thread that made it.
  // The constructor returns only after ready_ is set, so hwnd() is filled in by then.
  CallbackWindowThread() {
    thread_.Start([this]() -> uint32_t {
      win::WNDCLASS wc{};
      wc.lpfnWndProc = [](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
        if (m == kCallbackMessage) return proxyProcCallbackMessage(w, l);
        return win::DefWindowProc(h, m, w, l);
      };
      wc.lpszClassName = "feedhub_test_callbacks";
      win::RegisterClass(&wc);
      hwnd_ = win::CreateWindowEx(0, "feedhub_test_callbacks", "", 0, 0, 0, 0, 0, nullptr, 0, nullptr,
                                  nullptr);
      ready_.Set();
      win::MSG msg;
      while (win::GetMessage(&msg, nullptr, 0, 0) > 0) win::DispatchMessage(&msg);
      // Done here and not in Stop, since a window can be destroyed only by the thread that created
      // it.
      if (win::IsWindow(hwnd_)) win::DestroyWindow(hwnd_);
      return 0;
    });
    ready_.Wait(win::INFINITE);
  }
  ~CallbackWindowThread() { Stop(); }
  void Stop() {
    // A test may stop the thread early, and the destructor then calls Stop once more.
    if (stopped_) return;
    stopped_ = true;
    // WM_QUIT makes GetMessage return 0, which ends the loop; after the join the window is gone.
    win::PostThreadMessage(thread_.Id(), win::WM_QUIT, 0, 0);
    thread_.Join(win::INFINITE);
  }
  win::HWND hwnd() const { return hwnd_; }
  win::DWORD id() const { return thread_.Id(); }

 private:
  win::HWND hwnd_ = nullptr;
  bool stopped_ = false;
  win::Event ready_{true, false};
  win::Thread thread_;
};

class DataRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drops a pump left by an earlier test, whose captured locals no longer exist.
    DeferredEventQueue::GetInstance().set_pump(nullptr);
    CIDRegistry::GetInstance().RemoveRoot();
    // The root must be there before Send registers request ids under it.
    ASSERT_TRUE(CIDRegistry::GetInstance().AddRoot(kProxyId));
  }
  void TearDown() override {
    // The order matters: requests are cancelled while their upstream still exists, the queue then
    // runs what the cancels left in it, and the executor goes before the recorder its callbacks
    // write to.
    container.CancelAll();
    DeferredEventQueue::GetInstance().Drain();
    feedhub::DestroyCallbackExecutor();
    top->open.clear();
    top->DropSelf();
    CIDRegistry::GetInstance().RemoveRoot();
  }
  // What the export does: make, register, start; then the queue drains.
  DataRequest* Send(const char* text, ResponsePtr* answer = nullptr) {
    DataRequest* request = container.CreateRequest(text);
    if (!request) return nullptr;
    request->SetCallback(&Recorder::Callback, &recorder);
    // Registered before Start, because an answer may be posted inside that call and the executor
    // drops answers whose id is not registered.
    CIDRegistry::GetInstance().Add(request->id(), ID_KIND_REQUEST, kProxyId);
    request->Start(answer);
    DeferredEventQueue::GetInstance().Drain();
    // If the upstream answered at once the request may already be gone. Tests then check the
    // pointer for null and do not follow it; those that use it keep the request open.
    return request;
  }

  std::shared_ptr<TestUpstream> top = MakeService<TestUpstream>();
  TestContainer container{top};
  Recorder recorder;
};

TEST_F(DataRequests, AnswersRunOnTheExecutorInOrderAndTheLastReleasesTheRequest) {
  top->mode = TestUpstream::kSilent;
  DataRequest* request = Send("/quote/kline?response_times=3");
  ASSERT_TRUE(request);
  // Copied now, because the third answer ends the request and the pointer goes with it.
  int32_t id = request->id();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(top->Answer(0, {10 + i}));
  DeferredEventQueue::GetInstance().Drain();
  std::vector<Delivered> seen = recorder.WaitFor(3);
  ASSERT_EQ(seen.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].count, i + 1);
    EXPECT_EQ(seen[i].first, 10 + i);
    // Counts run 1, 2, 3 against response_times=3, so only the answer at index 2 is marked last.
    EXPECT_EQ((seen[i].flags & DSR_FLAG_LAST) != 0, i == 2);
    EXPECT_NE(seen[i].thread, win::GetCurrentThreadId());
  }
  EXPECT_TRUE(container.requests().empty()) << "removed after its last answer";
  EXPECT_FALSE(feedhub::FindRequest(id));
  // The id goes right after the last callback returns, on the executor.
  for (int i = 0; i < 3000 && CIDRegistry::GetInstance().IsRegistered(id, ID_KIND_REQUEST); ++i)
    win::Sleep(10);
  EXPECT_FALSE(CIDRegistry::GetInstance().IsRegistered(id, ID_KIND_REQUEST));
}

TEST_F(DataRequests, OnlyRequestAndExceptionTypesReachTheCaller) {
  top->mode = TestUpstream::kSilent;
  ASSERT_TRUE(Send("/quote/kline?response_times=4"));
  ASSERT_TRUE(top->Answer(0, {1}, 3));  // a root notice's type: dropped
  ASSERT_TRUE(top->Answer(0, {2}, 2));  // a group's type: dropped
  ASSERT_TRUE(top->Answer(0, {3}));
  ASSERT_TRUE(top->Raise(0, -3));
  DeferredEventQueue::GetInstance().Drain();
  // Callbacks keep the order of posting, so a first value of 3 shows that neither dropped answer
  // was posted ahead of it.
  std::vector<Delivered> seen = recorder.WaitFor(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].type, 0);
  EXPECT_EQ(seen[0].first, 3);
  EXPECT_EQ(seen[1].type, -3);
  EXPECT_TRUE(seen[1].flags & DSR_FLAG_LAST) << "an exception is last whatever its count";
  EXPECT_EQ(seen[1].rows, 0);
}

TEST_F(DataRequests, AnAnswerQueuedBeforeACancelIsDropped) {
  top->mode = TestUpstream::kSilent;
  win::Event gate(true, false);
  recorder.block = &gate;
  // With -1 no count completes the request, so it stays open until the cancel.
  DataRequest* request = Send("/quote/kline?response_times=-1");
  ASSERT_TRUE(request);
  ASSERT_TRUE(top->Answer(0, {1}));  // held in the callback by the gate
  ASSERT_TRUE(top->Answer(0, {2}));  // queued behind it
  DeferredEventQueue::GetInstance().Drain();
  // Once this is set the first callback is already running and the second answer is stuck behind
  // it, so the cancel surely falls between the two.
  ASSERT_TRUE(recorder.entered.Wait(30000) == win::WAIT_OBJECT_0);
  request->Cancel();
  DeferredEventQueue::GetInstance().Drain();
  EXPECT_EQ(top->cancels, 1) << "the cancel travels up the chain";
  EXPECT_FALSE(top->Answer(0, {3}));
  // A third request's answer proves the executor has passed the second.
  recorder.block = nullptr;
  // The held callback has its own copy of the gate's pointer, so clearing recorder.block first
  // does not strand it, and later callbacks run straight through.
  gate.Set();
  top->mode = TestUpstream::kAnswerNow;
  top->values = {9};
  ASSERT_TRUE(Send("/quote/kline"));
  std::vector<Delivered> seen = recorder.WaitFor(2);
  // The values 1 and 9 with nothing between them show that the queued 2 was dropped.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, 1);
  EXPECT_EQ(seen[1].first, 9);
  EXPECT_TRUE(container.requests().empty());
}

TEST_F(DataRequests, CallbacksRunOnTheCallbackWindowsThreadAndADeadWindowGetsNone) {
  CallbackWindowThread ui;
  container.window_ = ui.hwnd();
  top->values = {5};
  ASSERT_TRUE(Send("/quote/kline"));
  ASSERT_TRUE(Send("/quote/kline"));
  std::vector<Delivered> seen = recorder.WaitFor(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].thread, ui.id());
  EXPECT_EQ(seen[1].thread, ui.id());
  // Joins the thread, so the handle kept in container.window_ now names a dead window. It is still
  // not null, and GetCallbackWindow goes on giving it out.
  ui.Stop();
  ASSERT_FALSE(win::IsWindow(container.window_));
  ASSERT_TRUE(Send("/quote/kline"));
  // The executor lives on: a request without a window still gets its answer.
  container.window_ = nullptr;
  top->values = {6};
  ASSERT_TRUE(Send("/quote/kline"));
  seen = recorder.WaitFor(3);
  ASSERT_EQ(seen.size(), 3u);
  // The request sent to the dead window would have brought a 5; the third value being 6 shows it
  // was not delivered.
  EXPECT_EQ(seen[2].first, 6);
}

TEST_F(DataRequests, AnUnknownCallbackMessageIsRefused) {
  EXPECT_EQ(proxyProcCallbackMessage(0, 0), -1);
  EXPECT_EQ(proxyProcCallbackMessage(0x12345, 0), -1);
}

TEST_F(DataRequests, AWaitForTheFirstAnswerFillsTheRecordAndTheCallbackGetsACopy) {
  // The upstream empties the caller's record, the condition under which onRequest waits for the
  // first answer.
  top->mode = TestUpstream::kEmptyRecord;
  bool answered = false;
  // Called while the request waits. The first call delivers 42 and later ones report nothing to
  // do; a second answer would complete response_times=2 and end the request, which is still used
  // below.
  DeferredEventQueue::GetInstance().set_pump([&] {
    if (answered) return false;
    answered = true;
    return top->Answer(0, {42});
  });
  auto record = std::make_shared<DSResponse>();
  DataRequest* request = Send("/quote/kline?dc_wait_sync=1&response_times=2", &record);
  ASSERT_TRUE(request);
  ASSERT_TRUE(record) << "the answer came inside the call";
  EXPECT_EQ(record->id, request->id());
  ASSERT_TRUE(record->data);
  EXPECT_EQ(table_get_int(record->data, 0, 0), 42);
  // The caller's record keeps the flag, while the copy posted to the callback has it cleared.
  EXPECT_TRUE(record->flags & DSR_FLAG_SERVER);
  std::vector<Delivered> seen = recorder.WaitFor(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, 42);
  EXPECT_FALSE(seen[0].flags & DSR_FLAG_SERVER);
}

TEST_F(DataRequests, ASynchronousRequestTakesItsAnswerAndPostsNothing) {
  top->mode = TestUpstream::kSilent;
  // The upstream stays silent, so the answer can come only from this pump, while StartSync is
  // waiting.
  DeferredEventQueue::GetInstance().set_pump([&] { return top->Answer(0, {8}); });
  DataRequest* request = container.CreateRequest("/quote/kline");
  ASSERT_TRUE(request);
  // As the export does: the request ends inside the call.
  feedhub::ServicePtr hold = request->self();
  ResponsePtr answer;
  EXPECT_TRUE(request->StartSync(&answer));
  ASSERT_TRUE(answer);
  // The request has ended by now; `hold` is what keeps this pointer good.
  EXPECT_EQ(answer->id, request->id());
  EXPECT_EQ(table_get_int(answer->data, 0, 0), 8);
  DeferredEventQueue::GetInstance().Drain();
  EXPECT_TRUE(container.requests().empty());
  EXPECT_EQ(feedhub::GetModuleState().callback_executor.load(), nullptr) << "nothing was posted";
}

TEST_F(DataRequests, TextsAreRefusedConvertedAndMadeCanonical) {
  EXPECT_FALSE(container.CreateRequest("")) << "does not parse";
  EXPECT_FALSE(container.CreateRequest("/quote/kline?response_times=0")) << "no answers wanted";
  // Both texts were refused before an id was taken, so neither left an entry.
  EXPECT_TRUE(container.requests().empty());
  container.code = 1;
  DataRequest* request = container.CreateRequest(u8"/quote/kline?where=name=浦发");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->request()->utf8, 1);
  ASSERT_EQ(request->request()->where.size(), 1u);
  // The parsed value is in GBK, so this holds only if the compiler also stores the plain literal
  // in GBK.
  EXPECT_EQ(request->request()->where[0].value, "浦发") << "the ANSI form";
  // This request was never started, so the cancel takes the path for a request with no session to
  // end it.
  request->Cancel();
}

// Takes the next id and lets it go at once, as a request that ends would.
int32_t TakeAndRelease() {
  const int32_t id = feedhub::NextRequestId();
  feedhub::ReleaseRequestId(id);
  return id;
}

TEST(RequestIds, CountTo16777215ThenWrapToOneKeepingTheHighBits) {
  feedhub::SetRequestIdHighBits(0x05);
  // The counter steps before it hands out: 16777214 becomes 0xFFFFFF, and the step after that
  // passes the mask and goes to 1, with the 0x05 above it untouched.
  feedhub::SetRequestIdCounterForTest(16777214);
  EXPECT_EQ(TakeAndRelease(), 0x05FFFFFF);
  EXPECT_EQ(TakeAndRelease(), 0x05000001);
  EXPECT_EQ(TakeAndRelease(), 0x05000002);
  // Changes the upper byte alone. The counter stays at 2, so the next id is 3.
  feedhub::SetRequestIdHighBits(0);
  EXPECT_EQ(TakeAndRelease(), 3);
}

// Ids of one counter value under other server bits land on one run of the
// live set: releasing some of them, in any order, frees exactly those, and
// the others stay skipped.
TEST(RequestIds, ReleasedIdsAreFreeAgainAndHeldOnesStaySkipped) {
  constexpr uint32_t kFirstLow = 101, kPerHigh = 50;
  std::vector<int32_t> held;
  for (uint32_t high = 1; high <= 4; ++high) {
    feedhub::SetRequestIdHighBits(high);
    feedhub::SetRequestIdCounterForTest(kFirstLow - 1);
    // 200 ids in all. The set's hash keeps only low bits of the product, so 0x01000065 and
    // 0x02000065 start at the same slot and must probe past each other.
    for (uint32_t i = 0; i < kPerHigh; ++i) held.push_back(feedhub::NextRequestId());
  }
  // Frees the 25 odd ids of each group, newest first, so that erase has to close gaps in the
  // middle of crowded runs.
  for (auto it = held.rbegin(); it != held.rend(); ++it)
    if (*it & 1) feedhub::ReleaseRequestId(*it);
  for (uint32_t high = 1; high <= 4; ++high) {
    feedhub::SetRequestIdHighBits(high);
    feedhub::SetRequestIdCounterForTest(kFirstLow - 1);
    std::vector<int32_t> again;
    // From 101 the counter steps to 102, finds it held and moves on to 103, and so on up to 149.
    // An odd id not freed, or an even one lost, would break the sequence.
    for (uint32_t low = kFirstLow; low < kFirstLow + kPerHigh; low += 2) {
      again.push_back(feedhub::NextRequestId());
      EXPECT_EQ(again.back(), static_cast<int32_t>(high << 24 | low)) << "the held even ids are skipped";
    }
    // Kept until the group is done, so each id in it is taken while the earlier ones are still
    // held.
    for (int32_t id : again) feedhub::ReleaseRequestId(id);
  }
  for (int32_t id : held)
    if (!(id & 1)) feedhub::ReleaseRequestId(id);
  feedhub::SetRequestIdHighBits(0);
  feedhub::SetRequestIdCounterForTest(kFirstLow - 1);
  EXPECT_EQ(TakeAndRelease(), static_cast<int32_t>(kFirstLow)) << "every id is free again";
}

// A login reply whose word has bits 24-30 clear after one that set them
// replaces the word whole, and the counter starts over the ids of requests
// still open: they are skipped, and free again once their requests end.
TEST_F(DataRequests, AResetWordSkipsTheIdsOfOpenRequests) {
  top->mode = TestUpstream::kSilent;
  // With the server bits clear, the merge below replaces the whole word and so starts the counter
  // at 0 under the high byte 3.
  feedhub::SetRequestIdHighBits(0);
  feedhub::MergeRequestIdWord(0x03000000);
  DataRequest* first = Send("/quote/kline?response_times=-1");
  DataRequest* second = Send("/quote/min?response_times=-1");
  ASSERT_TRUE(first && second);
  // Kept as numbers, because the ids are compared after the first request has been cancelled.
  const int32_t open[] = {first->id(), second->id()};
  EXPECT_EQ(open[1], open[0] + 1);

  feedhub::MergeRequestIdWord(0);  // the server's bits cleared: the next login replaces the word
  // Puts the word just before the first open id. With ids 0x03000001 and 0x03000002 open, the
  // counter steps over both and the third request gets 0x03000003.
  feedhub::MergeRequestIdWord(static_cast<uint32_t>(open[0] - 1));
  DataRequest* third = Send("/quote/dyna?response_times=-1");
  ASSERT_TRUE(third);
  EXPECT_EQ(third->id(), open[1] + 1);

  // Cancelling the newest touches neither open stream.
  third->Cancel();
  DeferredEventQueue::GetInstance().Drain();
  EXPECT_TRUE(CIDRegistry::GetInstance().IsRegistered(open[0], ID_KIND_REQUEST));
  EXPECT_TRUE(CIDRegistry::GetInstance().IsRegistered(open[1], ID_KIND_REQUEST));

  first->Cancel();
  // The cancelled request gives its id back when it is destroyed, so the queue is run before the
  // id is expected to be free.
  DeferredEventQueue::GetInstance().Drain();
  feedhub::MergeRequestIdWord(0);
  feedhub::MergeRequestIdWord(static_cast<uint32_t>(open[0] - 1));
  // The same rewind as before, but the first id is now free and is handed out again, although the
  // second is still held.
  EXPECT_EQ(TakeAndRelease(), open[0]);
  // Clears the server bits again, so tests that run later do not inherit the high byte 3.
  feedhub::MergeRequestIdWord(0);
}

}  // namespace
