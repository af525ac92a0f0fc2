/*
 * Sends answers through PostCallback and a real executor and checks on which thread and in which
 * order their callbacks run. The fixture's Post aims each command at its Recorder, a
 * WindowContainer decides whether the answer goes to a window, and a CallbackWindowThread stands
 * for the caller's UI thread behind such a window. PumpFor both waits for callbacks and runs those
 * due on the test's own thread.
 */
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <vector>

#include "feedhub/callback/callback_cmd_internal.h"
#include "feedhub/callback/callback_executor_internal.h"
#include "feedhub/callback/callback_message.h"
#include "feedhub/datareq/data_request_internal.h"
#include "feedhub/module/module_state_internal.h"
#include "feedhub/registry/id_registry_internal.h"
#include "platform/testing/window_thread.h"
#include "platform/win/event.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "platform/win/window.h"

namespace {

using feedhub::CallbackCmd;
using feedhub::CIDRegistry;
using feedhub::ID_KIND_REQUEST;

constexpr int32_t kProxyId = 1;
constexpr win::UINT kCallbackMessage = 1125;

struct Seen {
  int32_t request;
  int32_t count;
  win::DWORD thread;
};

// What the callbacks saw, from whichever thread ran them; every callback
// sets `arrived`.
struct Recorder {
  static void Callback(DSResponse* response, void* user) {
    auto* self = static_cast<Recorder*>(user);
    std::lock_guard<std::mutex> hold(self->lock);
    self->seen.push_back({response->id, response->count, win::GetCurrentThreadId()});
    self->arrived.Set();
  }
  size_t size() {
    std::lock_guard<std::mutex> hold(lock);
    return seen.size();
  }
  std::vector<Seen> Copy() {
    std::lock_guard<std::mutex> hold(lock);
    return seen;
  }
  // Waits (generously) for n callbacks, dispatching this thread's messages
  // meanwhile.
  std::vector<Seen> PumpFor(size_t n) {
    // Gives up after 300 rounds and returns what has come, so callers check the size first. The
    // size is read each round because several callbacks may arrive during one wait.
    for (int i = 0; i < 300 && size() < n; ++i) {
      win::Event* events[] = {&arrived};
      qor_platform::WaitPumpingMessages(1, events, 100);
    }
    return Copy();
  }
  std::mutex lock;
  std::vector<Seen> seen;
  win::Event arrived{false, false};
};

// A container whose answers go to the window it names (none: no window).
class WindowContainer : public feedhub::DataRequestContainer {
 public:
  WindowContainer() : DataRequestContainer(kProxy) {}
  bool GetCallbackWindow(win::HWND* window, uint32_t* message) override {
    // On false PostCallback falls back to the executor's window, or to its thread when there is
    // none.
    if (!window_) return false;
    *window = window_;
    *message = kCallbackMessage;
    return true;
  }
  feedhub::ServicePtr GetOwnerService() override { return nullptr; }
  win::HWND window_ = nullptr;
};

// A caller's UI thread: a window that hands the callback message to feedhub.
class CallbackWindowThread : public qor_test::WindowThread {
 public:
  explicit CallbackWindowThread(const char* class_name)
      : WindowThread(class_name,
                     [](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
                       if (m == kCallbackMessage) return proxyProcCallbackMessage(w, l);
                       return win::DefWindowProc(h, m, w, l);
                     }) {}
};

class CallbackDelivery : public ::testing::Test {
 protected:
  void SetUp() override {
    CIDRegistry::GetInstance().RemoveRoot();
    ASSERT_TRUE(CIDRegistry::GetInstance().AddRoot(kProxyId));
  }
  void TearDown() override {
    feedhub::DestroyCallbackExecutor();
    // Left set, it would give the next case's executor a window on the test thread, and answers
    // without a window of their own would run there instead of on the executor's thread.
    feedhub::GetModuleState().window_mode = false;
    CIDRegistry::GetInstance().RemoveRoot();
  }
  // Posts answer `count` of request `id` (registered unless told otherwise)
  // through the container, as the kernel thread does.
  int Post(int32_t id, int32_t count, feedhub::DataRequestContainer* container, bool registered = true) {
    // Done before the command is queued, since the executor may deliver it at once and drops ids
    // it does not find.
    if (registered) CIDRegistry::GetInstance().Add(id, ID_KIND_REQUEST, kProxyId);
    auto* cmd = new CallbackCmd(ID_KIND_REQUEST, id);
    cmd->callback = &Recorder::Callback;
    cmd->user = &recorder;
    cmd->response->id = id;
    // The flags stay zero, so no answer counts as the last and the id stays registered for the
    // next one.
    cmd->response->count = count;
    return feedhub::PostCallback(cmd, container);
  }

  Recorder recorder;
};

TEST_F(CallbackDelivery, InWindowModeAnswersRunOnTheInitialisingThreadInOrder) {
  // Set before the executor is made, because the window is made only together with it, on the
  // calling thread.
  feedhub::GetModuleState().window_mode = true;
  feedhub::CallbackExecutor* executor = feedhub::EnsureCallbackExecutor();
  ASSERT_TRUE(executor);
  win::HWND window = executor->window;
  ASSERT_TRUE(win::IsWindow(window));
  char name[64] = {};
  win::GetClassName(window, name, sizeof name);
  EXPECT_STREQ(name, "callback_queue_cmd");

  WindowContainer no_window;
  // These posts do not wait for delivery: the executor's first send stays blocked until this
  // thread handles messages in PumpFor.
  for (int32_t count = 1; count <= 3; ++count) EXPECT_NE(Post(501, count, &no_window), 0);
  EXPECT_NE(Post(502, 1, &no_window, false), 0) << "queued, then dropped: not registered";
  EXPECT_NE(Post(503, 1, nullptr), 0);
  // Five were posted, but only three of 501 and one of 503 can arrive. As 503 was queued after
  // 502, its arrival shows that 502 has already been passed over.
  std::vector<Seen> seen = recorder.PumpFor(4);
  ASSERT_EQ(seen.size(), 4u);
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].thread, win::GetCurrentThreadId()) << "the window's own thread";
    EXPECT_EQ(seen[i].request, i < 3 ? 501 : 503);
    if (i < 3) {
      EXPECT_EQ(seen[i].count, static_cast<int32_t>(i) + 1);
    }
  }

  // A container's own window still wins over the executor's.
  CallbackWindowThread ui("feedhub_test_window_mode");
  WindowContainer own;
  own.window_ = ui.hwnd();
  EXPECT_NE(Post(504, 1, &own), 0);
  // The recorder still holds the first four, so the new answer is seen[4].
  seen = recorder.PumpFor(5);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[4].thread, ui.id());

  feedhub::DestroyCallbackExecutor();
  EXPECT_FALSE(win::IsWindow(window)) << "the window goes with the executor";
}

TEST_F(CallbackDelivery, EachRequestsAnswersRunOnItsOwnWindowsThreadInOrder) {
  CallbackWindowThread first("feedhub_test_first"), second("feedhub_test_second");
  WindowContainer a, b, none;
  a.window_ = first.hwnd();
  b.window_ = second.hwnd();
  constexpr int32_t kAnswers = 20;
  for (int32_t count = 1; count <= kAnswers; ++count) {
    // The three requests take turns in the queue, so neighbouring commands run on different
    // threads.
    Post(601, count, &a);
    Post(602, count, &b);
    Post(603, count, &none);
  }
  std::vector<Seen> seen = recorder.PumpFor(3 * kAnswers);
  ASSERT_EQ(seen.size(), static_cast<size_t>(3 * kAnswers));
  std::map<int32_t, std::vector<int32_t>> counts;
  for (const Seen& s : seen) {
    counts[s.request].push_back(s.count);
    // Zero marks request 603, which has no window and so no thread known beforehand.
    win::DWORD expected = s.request == 601 ? first.id() : s.request == 602 ? second.id() : 0;
    if (expected) {
      EXPECT_EQ(s.thread, expected) << s.request;
    } else {
      EXPECT_NE(s.thread, first.id());
      EXPECT_NE(s.thread, second.id());
      EXPECT_NE(s.thread, win::GetCurrentThreadId()) << "no window: the executor thread";
    }
  }
  std::vector<int32_t> in_order;
  for (int32_t count = 1; count <= kAnswers; ++count) in_order.push_back(count);
  // Comparing whole lists catches a lost, doubled or swapped answer: each request must show
  // exactly 1 to 20.
  for (int32_t id : {601, 602, 603}) EXPECT_EQ(counts[id], in_order) << id;
}

}  // namespace
