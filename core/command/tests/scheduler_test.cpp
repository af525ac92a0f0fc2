// The scheduler on a UI thread of the test's own: synchronous and posted
// commands, time-outs, ordering, aging, the four posted ahead, transactions,
// and what is left at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/command/cmd_invoke_proxy.h"
#include "core/command/cmd_scheduler.h"
#include "core/object/object_manager.h"
#include "core/object/qor_com.h"
#include "core/tests/log_capture.h"
#include "core/tests/object_slot.h"
#include "core/tests/test_object.h"
#include "core/tests/ui_thread.h"
#include "core/value/matrix.h"
#include "platform/testing/own_process.h"
#include "platform/win/clock.h"

namespace cmd_system {

// Looks into the scheduler's two stages: queue_, where commands wait to be chosen, and local_,
// those already sent ahead to the UI thread. Each list is read under its own mutex, so two calls
// in a row are no common snapshot; cases that need both counts poll until they settle.
struct SchedulerTestAccess {
  static size_t Queued(CmdScheduler* s) {
    std::lock_guard<std::mutex> hold(s->queue_mutex_);
    return s->queue_.size();
  }
  static size_t Posted(CmdScheduler* s) {
    std::lock_guard<std::mutex> hold(s->local_mutex_);
    return s->local_.size();
  }
  // From the front (newest) to the back.
  static std::vector<int> Priorities(CmdScheduler* s) {
    // The priorities are copied out under the lock because the scheduler reorders entries and
    // raises their priority while a test is looking.
    std::lock_guard<std::mutex> hold(s->queue_mutex_);
    std::vector<int> out;
    for (const auto& e : s->queue_) out.push_back(e->priority);
    return out;
  }
  static win::DWORD ThreadId(CmdScheduler* s) { return s->thread_.Id(); }
};

}  // namespace cmd_system

namespace {

// Once ended, the process's scheduler never starts again.
QOR_OWN_PROCESS("SchedulerTest.UnInitRunsWhatIsLeftOnTheCallingThread");

using cmd_system::CmdInvokeProxy;
using cmd_system::CmdScheduler;
using cmd_system::QorCommand;
using cmd_system::SchedulerTestAccess;
using qor_core_test::LogCapture;
using qor_core_test::TestObject;
using qor_core_test::UiThread;
using qor_value::Value;

CmdScheduler* Scheduler() { return CmdScheduler::GetInstance(); }

// The UI thread of the process, stopped before the statics go.
UiThread*& Ui() {
  // Returned by reference, so that the environment can set the pointer and clear it again. It is
  // valid only between the environment's SetUp and TearDown.
  static UiThread* ui = nullptr;
  return ui;
}

class UiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qor_core_test::RegisterTestTemplates();
    // The UI thread comes first because Init needs its window. This one scheduler then serves all
    // the cases in the process, which is why each case has to leave it empty.
    Ui() = new UiThread();
    ASSERT_TRUE(Scheduler()->Init(Ui()->window(), CmdScheduler::kCommandMessage));
  }
  void TearDown() override {
    delete Ui();
    Ui() = nullptr;
  }
};
// Registered during static initialisation, before the tests start. GoogleTest takes ownership of
// the environment, so nothing here deletes it.
const auto* g_environment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

// Polls the condition for up to 10 s.
bool Eventually(const std::function<bool()>& condition) {
  // Uses steady_clock, which the tick offsets of the aging case do not move, so the limit stays 10
  // real seconds.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last look, for a condition that came true during the final sleep or on a machine that was
  // stalled past the deadline.
  return condition();
}

// The pointers lead into the caller's vector, which must outlive their use and must not grow
// meanwhile. The non-const reference keeps temporaries out.
std::vector<Value*> Params(std::vector<Value>& values) {
  std::vector<Value*> out;
  for (Value& v : values) out.push_back(&v);
  return out;
}

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(obj_system::ObjectManager::GetInstance()->AddNode(static_cast<IQorObject*>(nullptr),
                                                                  &target_, "target"));
  }
  void TearDown() override {
    // Once the scheduler has ended, the send inside Drain would fail, so the last case turns this
    // part off.
    if (running_) {
      Drain();
      // The end markers of the proxies' transactions (Drain's own last) are
      // queued as the proxies go; the next case counts places from empty.
      EXPECT_TRUE(Eventually([] {
        return SchedulerTestAccess::Queued(Scheduler()) == 0 && SchedulerTestAccess::Posted(Scheduler()) == 0;
      }));
    }
    // Comes after the wait, since a command still queued for target_ would otherwise find it
    // unregistered and fail.
    obj_system::ObjectManager::GetInstance()->DelNode(&target_);
    qor_platform::ResetClock(qor_platform::ClockKind::kTick);  // aging cases move it
  }

  // Posts "OnInvoke_Echo" with the text as its parameter.
  bool PostEcho(CmdInvokeProxy& proxy, const char* text) {
    // The values die when this function returns, long before a blocked UI thread runs the command,
    // so PostCommand has to have taken over their contents by then.
    std::vector<Value> values{Value(text)};
    std::vector<Value*> params = Params(values);
    return proxy.PostCommand("@", "target", "OnInvoke_Echo", &params);
  }
  // Waits from this (non-UI) thread until everything queued before has run.
  void Drain() {
    // Not for the UI thread: a synchronous command from there runs ahead of the queue and would
    // prove nothing. The call also leaves a "Seen" in the target's record, which the cases have to
    // count or filter out.
    CmdInvokeProxy proxy(nullptr);
    Value seen;
    ASSERT_TRUE(proxy.SendCommand("@", "target", "OnInvoke_Seen", nullptr, &seen, 20000));
  }
  // The parameters the echoes were called with, in order.
  std::vector<std::string> Echoed() {
    std::vector<std::string> out;
    for (const std::string& c : target_.Calls())
      if (c.compare(0, 5, "Echo:") == 0) out.push_back(c.substr(5));
    // Echoes only, without the five characters of the prefix: "Echo:a" gives "a", and the "Seen"
    // of a Drain is left out.
    return out;
  }

  TestObject target_{"CTestObject"};
  bool running_ = true;  // false once the scheduler is ended
};

TEST_F(SchedulerTest, InitActsOnce) {
  const win::DWORD thread = SchedulerTestAccess::ThreadId(Scheduler());
  EXPECT_NE(thread, 0u);
  // A second Init reports success but ignores its arguments. Had the null window and the message 7
  // been taken over, the later cases could not reach the UI thread.
  EXPECT_TRUE(Scheduler()->Init(nullptr, 7));
  EXPECT_EQ(SchedulerTestAccess::ThreadId(Scheduler()), thread);
  const uint32_t tx = Scheduler()->BeginTransaction();
  EXPECT_EQ(Scheduler()->BeginTransaction(), tx + 1);
  // No transaction is left open for the cases after this one.
  Scheduler()->EndTransaction(tx, 0);
  Scheduler()->EndTransaction(tx + 1, 0);
}

TEST_F(SchedulerTest, TheUiThreadsSynchronousCommandRunsBeforeEverythingQueued) {
  Value seen;
  // All four calls are made inside one function on the UI thread, so the three posted echoes
  // cannot run in between. The send must not wait its turn behind them either, as the thread that
  // would serve it is this one.
  Ui()->Run([&] {
    CmdInvokeProxy poster(nullptr);
    for (const char* t : {"a", "b", "c"}) ASSERT_TRUE(PostEcho(poster, t));
    CmdInvokeProxy sender(nullptr);
    ASSERT_TRUE(sender.SendCommand("@", "target", "OnInvoke_Seen", nullptr, &seen, 1));
  });
  EXPECT_EQ(seen.Int(), 1) << "it ran at once, alone";
  Drain();
  std::vector<std::string> calls = target_.Calls();
  // The synchronous Seen, three echoes and the Seen of Drain: 1 + 3 + 1.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0], "Seen");
  EXPECT_EQ(calls[1], "Echo:a");
  for (win::DWORD t : target_.Threads())
    EXPECT_EQ(t, Ui()->id()) << "every local command runs on the UI thread";
}

TEST_F(SchedulerTest, AWorkerThatGivesUpLeavesOneAndTheCommandNeverRuns) {
  // With the UI thread blocked the command cannot start, so the 100 ms are sure to run out.
  Ui()->Block();
  CmdInvokeProxy proxy(nullptr);
  Value result;
  std::vector<Value> values{Value("late")};
  std::vector<Value*> params = Params(values);
  EXPECT_FALSE(proxy.SendCommand("@", "target", "OnInvoke_Echo", &params, &result, 100));
  EXPECT_EQ(result.Int(), 1);
  Ui()->Unblock();
  // Waits behind the abandoned entry, so once it returns the entry has had its turn. Without it,
  // the empty list below could just mean that the entry had not been reached yet.
  Drain();
  EXPECT_TRUE(Echoed().empty());
  EXPECT_EQ(result.Int(), 1) << "nothing wrote into the Value of a caller that left";
}

TEST_F(SchedulerTest, AtMostFourCommandsWaitForTheUiThread) {
  Ui()->Block();
  CmdInvokeProxy proxy(nullptr);
  for (const char* t : {"1", "2", "3", "4", "5"}) ASSERT_TRUE(PostEcho(proxy, t));
  EXPECT_TRUE(Eventually([] { return SchedulerTestAccess::Posted(Scheduler()) == 4; }));
  // Reaching four is not enough: the pause gives a fifth command the time to slip through if the
  // limit did not hold. Of the five, one must still be in the queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(SchedulerTestAccess::Posted(Scheduler()), 4u);
  EXPECT_EQ(SchedulerTestAccess::Queued(Scheduler()), 1u);
  Ui()->Unblock();
  Drain();
  EXPECT_EQ(Echoed().size(), 5u);
}

// Fills the four places ahead of the UI thread, which is blocked.
void FillPosted(CmdInvokeProxy& proxy, const std::function<bool(CmdInvokeProxy&, const char*)>& post) {
  // With the places taken, whatever a case adds next stays in the queue, where priority, age and
  // locks decide. The posting is passed in as a function because PostEcho belongs to the fixture.
  // A failed ASSERT leaves this helper only, not the calling case.
  for (const char* t : {"f1", "f2", "f3", "f4"}) ASSERT_TRUE(post(proxy, t));
  ASSERT_TRUE(Eventually([] { return SchedulerTestAccess::Posted(Scheduler()) == 4; }));
}

TEST_F(SchedulerTest, HigherPrioritiesGoFirstUnlessInATransaction) {
  for (bool transactions : {false, true}) {
    target_.ClearCalls();
    Ui()->Block();
    CmdInvokeProxy filler(nullptr);
    FillPosted(filler, [this](CmdInvokeProxy& p, const char* t) { return PostEcho(p, t); });
    // Transaction 0 means none. In the second pass each command gets a transaction of its own, so
    // the order seen there is not that of one shared transaction.
    const uint32_t low_tx = transactions ? Scheduler()->BeginTransaction() : 0;
    const uint32_t high_tx = transactions ? Scheduler()->BeginTransaction() : 0;
    for (auto [text, tx, priority] : {std::make_tuple("low", low_tx, CmdScheduler::kLow),
                                      std::make_tuple("high", high_tx, CmdScheduler::kHigh)}) {
      auto* command = new QorCommand("@", "target", "OnInvoke_Echo");
      // The test holds its own reference across the call and drops it right after. The command
      // runs much later, so the scheduler must hold one too.
      command->AddRef();
      command->AddParam(Value(text));
      ASSERT_TRUE(Scheduler()->InvokeAsyncCommand(command, tx, priority));
      command->Release();
    }
    if (!transactions) {
      // A reordering pass puts the higher priority at the back, served first.
      EXPECT_TRUE(Eventually([] {
        // Priorities lists the newest first. Low was queued before high, so the list starts with
        // the higher number in front; p[0] < p[1] becomes true only once the two have changed
        // places.
        std::vector<int> p = SchedulerTestAccess::Priorities(Scheduler());
        return p.size() == 2 && p[0] < p[1];
      }));
    } else {
      // There is no change to poll for here, so the test waits long enough for a reordering to
      // have shown, and the order of the echoes then tells.
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    }
    Ui()->Unblock();
    Drain();
    const std::vector<std::string> expected =
        transactions ? std::vector<std::string>{"f1", "f2", "f3", "f4", "low", "high"}
                     : std::vector<std::string>{"f1", "f2", "f3", "f4", "high", "low"};
    EXPECT_EQ(Echoed(), expected) << (transactions ? "in transactions: oldest first" : "by priority");
    Scheduler()->EndTransaction(low_tx, 0);
    Scheduler()->EndTransaction(high_tx, 0);
  }
}

TEST_F(SchedulerTest, AWaitingEntryRisesAPriorityEveryOneAndAHalfSeconds) {
  Ui()->Block();
  CmdInvokeProxy filler(nullptr);
  FillPosted(filler, [this](CmdInvokeProxy& p, const char* t) { return PostEcho(p, t); });
  auto* command = new QorCommand("@", "target", "OnInvoke_Echo");
  command->AddRef();
  ASSERT_TRUE(Scheduler()->InvokeAsyncCommand(command, 0, CmdScheduler::kLow));
  command->Release();
  EXPECT_EQ(SchedulerTestAccess::Priorities(Scheduler()), std::vector<int>{0});
  // Moves the tick clock past the one and a half seconds instead of sleeping. Each step of 1600 ms
  // is worth one rise: 0 to 1, then 1 to 2.
  qor_platform::OffsetClock(qor_platform::ClockKind::kTick, 1600);
  EXPECT_TRUE(
      Eventually([] { return SchedulerTestAccess::Priorities(Scheduler()) == std::vector<int>{1}; }));
  qor_platform::OffsetClock(qor_platform::ClockKind::kTick, 1600);
  EXPECT_TRUE(
      Eventually([] { return SchedulerTestAccess::Priorities(Scheduler()) == std::vector<int>{2}; }));
  qor_platform::OffsetClock(qor_platform::ClockKind::kTick, 1600);
  // The third step must change nothing, so there is no event to poll for; the sleep gives the
  // scheduler time to raise the entry wrongly.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(SchedulerTestAccess::Priorities(Scheduler()), std::vector<int>{2}) << "2 is the highest";
  Ui()->Unblock();
}

TEST_F(SchedulerTest, ATransactionHoldsItsSourceObjectAgainstOthers) {
  TestObject source("CSource");
  Ui()->Block();
  // On the heap so that the case can end this proxy, and its transaction with it, while second
  // lives on. Both proxies name the same source object, and that is what sets them against each
  // other.
  auto first = std::make_unique<CmdInvokeProxy>(&source);
  CmdInvokeProxy second(&source);
  ASSERT_TRUE(PostEcho(*first, "first"));
  ASSERT_TRUE(Eventually([] { return SchedulerTestAccess::Posted(Scheduler()) == 1; }));
  ASSERT_TRUE(PostEcho(second, "second"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  // Only one of the four places is taken, so the limit is not what keeps second in the queue.
  EXPECT_EQ(SchedulerTestAccess::Queued(Scheduler()), 1u) << "held while the first transaction lives";
  // Ending the first releases the lock at once, before its marker reaches the
  // still blocked UI thread.
  LogCapture log;
  first.reset();
  EXPECT_TRUE(log.Has("命令调度：结束事务("));
  // The queue can empty with the UI thread still blocked: the first echo, the end marker and the
  // second echo need three of the four places.
  EXPECT_TRUE(Eventually([] { return SchedulerTestAccess::Queued(Scheduler()) == 0; }));
  Ui()->Unblock();
  Drain();
  EXPECT_EQ(Echoed(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(SchedulerTest, CheckCanScheduleTellsWhoMayRun) {
  TestObject source("CSource");
  const uint32_t holder = Scheduler()->BeginTransaction();
  const uint32_t other = Scheduler()->BeginTransaction();
  auto* command = new QorCommand("@", "target", "OnInvoke_Echo");
  command->AddRef();
  // Proxies are not used here, so the lock object is set by hand. Queueing the command does not
  // take the lock for holder; its dispatch does, hence the Drain before the checks.
  command->SetLockObj(&source);
  ASSERT_TRUE(Scheduler()->InvokeAsyncCommand(command, holder, CmdScheduler::kNormal));
  Drain();  // dispatched: the lock is held by `holder`
  // Two entries built by hand and never queued. They share the command and its lock object and
  // differ in the transaction alone, so any difference in the answers comes from that.
  CmdScheduler::COMMAND_DATA mine(command, CmdScheduler::kNormal, holder, nullptr, false);
  CmdScheduler::COMMAND_DATA theirs(command, CmdScheduler::kNormal, other, nullptr, false);
  EXPECT_TRUE(Scheduler()->CheckCanSchedule(mine, 0));
  EXPECT_FALSE(Scheduler()->CheckCanSchedule(theirs, 0)) << "the lock is another transaction's";
  // The second argument names a transaction to keep to, and 0 sets no such limit. mine holds the
  // lock and is still refused, because it belongs to holder and not to other.
  EXPECT_FALSE(Scheduler()->CheckCanSchedule(mine, other)) << "a command of another transaction";
  command->Release();
  Scheduler()->EndTransaction(holder, 0);
  // No Drain in between: the lock is free as soon as the asynchronous end returns, even if the
  // marker has not run yet.
  EXPECT_TRUE(Scheduler()->CheckCanSchedule(theirs, 0));
  Scheduler()->EndTransaction(other, 0);
}

TEST_F(SchedulerTest, EndingATransactionAndWaiting) {
  const uint32_t tx = Scheduler()->BeginTransaction();
  // With 1 as the second argument the call waits for the end marker to run; with 0 it returns
  // without waiting.
  EXPECT_TRUE(Scheduler()->EndTransaction(tx, 1)) << "from a worker";
  bool from_ui = false;
  Ui()->Run([&] { from_ui = Scheduler()->EndTransaction(Scheduler()->BeginTransaction(), 1); });
  EXPECT_TRUE(from_ui) << "the UI thread runs the marker while it waits";
  LogCapture log;
  // tx was already ended above, so this is a second end of the same transaction: it returns false
  // and logs the number.
  EXPECT_FALSE(Scheduler()->EndTransaction(tx, 0)) << "an asynchronous end releases at once";
  EXPECT_TRUE(log.Has("命令调度：结束事务(" + std::to_string(tx) + ") 失败, 自动释放对象！"));
}

TEST_F(SchedulerTest, ACancelledProxySendsNothing) {
  CmdInvokeProxy proxy(nullptr);
  proxy.Cancel();
  // Transaction numbers are handed out one by one, which makes them a counter. If this call gives
  // n, the check at the end expects n + 1; a send or post that had opened a transaction would push
  // it higher.
  const uint32_t next = Scheduler()->BeginTransaction() + 1;
  Value result("untouched");
  EXPECT_FALSE(proxy.SendCommand("@", "target", "OnInvoke_Echo", nullptr, &result, 1000));
  EXPECT_STREQ(result.Str(), "untouched");
  EXPECT_FALSE(PostEcho(proxy, "x"));
  EXPECT_FALSE(proxy.PostCommand(&target_, "OnInvoke_Echo", nullptr));
  EXPECT_EQ(Scheduler()->BeginTransaction(), next) << "no transaction was taken";
}

TEST_F(SchedulerTest, SendingGivesResultsAndCodes) {
  CmdInvokeProxy proxy(&target_);
  Value sum;
  std::vector<Value> values{Value(40), Value(2)};
  std::vector<Value*> params = Params(values);
  ASSERT_TRUE(proxy.SendCommand("@", "target", "OnInvoke_Add", &params, &sum, 5000));
  EXPECT_EQ(sum.Int(), 42);
  Value missing;
  // The same numbers as when a command is run directly come back through the scheduler: 5 for a
  // method the target lacks, and 6 below for a path that leads nowhere.
  EXPECT_FALSE(proxy.SendCommand(&target_, "OnInvoke_Nothing", nullptr, &missing, 5000));
  EXPECT_EQ(missing.Int(), 5);
  Value failed;
  EXPECT_FALSE(proxy.SendCommand("@", "nowhere", "OnInvoke_Echo", nullptr, &failed, 5000));
  EXPECT_EQ(failed.Int(), 6);
  // A matrix result reaches a caller of another thread as its own copy.
  Value matrix;
  Ui()->Run([&] {});
  // Addressed by template, so the answer is a matrix although target_ is the one object that
  // matches. The cell at (0, 0) holds 1 + 1 = 2.
  auto* several = new QorCommand("@", "CTestObject", "OnInvoke_Add");
  several->AddRef();
  several->AddParam(Value(1));
  several->AddParam(Value(1));
  EXPECT_TRUE(proxy.SendCommand(several, &matrix, 5000));
  several->Release();
  ASSERT_TRUE(matrix.IsMatrix());
  EXPECT_EQ(matrix.Matrix().GetKind(), qor_value::Matrix::MT_Dense);
  EXPECT_EQ(matrix.Matrix().GetAt(0, 0).Int(), 2);
  // An empty application name is posted, not waited for.
  Value posted;
  // The empty name does not stand for this process, unlike "@". The send reports success although
  // no answer will come, so true alone does not mean that there is a result.
  EXPECT_TRUE(proxy.SendCommand("", "target", "OnInvoke_Echo", nullptr, &posted, 5000));
  EXPECT_TRUE(posted.IsNull());
}

TEST_F(SchedulerTest, NoGrowthOverAHundredThousandCommands) {
  Drain();
  // Tries for a count of zero, but the outcome is not checked: whatever is still alive goes into
  // the baseline, and growth is measured against that.
  Eventually([] { return qor_com::CBaseObject::ObjectsActive() == 0; });
  const int32_t live = qor_com::CBaseObject::ObjectsActive();
  // 100 batches of 1000 make the hundred thousand. Draining after each batch keeps the queue
  // short, and clearing the calls keeps the target's own record from growing.
  for (int batch = 0; batch < 100; ++batch) {
    CmdInvokeProxy proxy(nullptr);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(proxy.PostCommand(&target_, "OnInvoke_Seen", nullptr));
    Drain();
    target_.ClearCalls();
  }
  // The UI thread lets go of the last entry just after it wakes its caller.
  EXPECT_TRUE(Eventually([live] { return qor_com::CBaseObject::ObjectsActive() == live; }))
      << qor_com::CBaseObject::ObjectsActive() << " live commands, " << live << " before";
  // The end markers of the last proxies run soon after.
  EXPECT_TRUE(Eventually([] {
    return SchedulerTestAccess::Queued(Scheduler()) == 0 && SchedulerTestAccess::Posted(Scheduler()) == 0;
  }));
}

// Commands queued for an object that is destroyed before they run never
// reach a new object registered at its address (and path) meanwhile: posted
// by pointer or by path, or sent from a worker that waits; they fail as
// commands to an unregistered object do.
TEST_F(SchedulerTest, AQueuedCommandNeverReachesANewObjectAtItsTargetsAddress) {
  obj_system::ObjectManager* tree = obj_system::ObjectManager::GetInstance();
  qor_core_test::ObjectSlot<> slot;
  TestObject* first = slot.Make();
  ASSERT_TRUE(tree->AddNode(static_cast<IQorObject*>(nullptr), first, "reused"));
  // Blocked before anything is posted, so that all the commands are made for first and none can
  // run until second has taken its place.
  Ui()->Block();
  {
    // The scope ends the proxy here, so its end marker is queued before the count of four below is
    // awaited.
    CmdInvokeProxy proxy(nullptr);
    std::vector<Value> values{Value("meant for the first")};
    std::vector<Value*> params = Params(values);
    ASSERT_TRUE(proxy.PostCommand(first, "OnInvoke_Echo", &params));
    ASSERT_TRUE(proxy.PostCommand("@", "reused", "OnInvoke_Echo", &params));
  }
  Value answer;
  // Starts as true, so the false expected below can only come from the send itself.
  bool sent = true;
  // The send waits for the blocked UI thread, so it needs a thread of its own; on the test's
  // thread the object could not be replaced meanwhile.
  std::thread worker([&] {
    CmdInvokeProxy proxy(nullptr);
    sent = proxy.SendCommand(first, "OnInvoke_Echo", nullptr, &answer, 20000);
  });
  // The two posts, their proxy's end marker and the worker's send.
  ASSERT_TRUE(Eventually([] {
    return SchedulerTestAccess::Queued(Scheduler()) + SchedulerTestAccess::Posted(Scheduler()) == 4;
  }));
  // Only now is the object replaced: the count of four shows that the worker's command, too, was
  // made while first was still registered.
  TestObject* second = slot.Make();
  ASSERT_EQ(static_cast<IQorObject*>(second), static_cast<IQorObject*>(first));
  ASSERT_TRUE(tree->AddNode(static_cast<IQorObject*>(nullptr), second, "reused"));
  Ui()->Unblock();
  // After the join, sent and answer can be read without a lock. The UI thread must be unblocked
  // first, or the worker would sit out its 20 seconds.
  worker.join();
  Drain();
  EXPECT_FALSE(sent);
  EXPECT_EQ(answer.Int(), 6) << "as for an unregistered object";
  EXPECT_TRUE(second->Calls().empty());

  CmdInvokeProxy proxy(nullptr);
  ASSERT_TRUE(proxy.PostCommand(second, "OnInvoke_Echo", nullptr));
  Drain();
  EXPECT_EQ(second->Calls(), std::vector<std::string>{"Echo:"}) << "commands made for it reach it";
}

// Last: the end of the scheduler for the process.
TEST_F(SchedulerTest, UnInitRunsWhatIsLeftOnTheCallingThread) {
  Ui()->Block();
  CmdInvokeProxy proxy(nullptr);
  for (const char* t : {"1", "2", "3", "4", "5", "6"}) ASSERT_TRUE(PostEcho(proxy, t));
  // Leaves work in both stages when the end comes: four commands already sent ahead and two still
  // in the queue. Both groups must run, and in their original order.
  ASSERT_TRUE(Eventually([] { return SchedulerTestAccess::Posted(Scheduler()) == 4; }));
  running_ = false;
  // UnInit is posted and not called, so that the calling thread it runs the leftovers on is the UI
  // thread. Queued during the block, it starts once the thread is released.
  Ui()->Post([] { Scheduler()->UnInit(); });
  Ui()->Unblock();
  ASSERT_TRUE(Eventually([this] { return Echoed().size() == 6; }));
  // Six echoes do not yet mean that UnInit has returned. This empty call gets its turn behind it,
  // so the checks after it meet a scheduler that has ended.
  Ui()->Run([] {});
  EXPECT_EQ(Echoed(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"})) << "each once, in order";
  for (win::DWORD t : target_.Threads()) EXPECT_EQ(t, Ui()->id());
  LogCapture log;
  EXPECT_FALSE(PostEcho(proxy, "after"));
  EXPECT_TRUE(log.Has("命令调度：无法执行异步命令！[Terminate]"));
  Value result;
  EXPECT_FALSE(proxy.SendCommand("@", "target", "OnInvoke_Echo", nullptr, &result, 100));
  EXPECT_TRUE(log.Has("命令调度：无法执行同步命令！[Terminate]"));
  EXPECT_EQ(result.Int(), 0) << "a failed send leaves 0 in a null result";
  // Init still returns true after the end, so its result does not show whether the scheduler is
  // running; the post that fails next does.
  EXPECT_TRUE(Scheduler()->Init(Ui()->window(), CmdScheduler::kCommandMessage)) << "no restart";
  EXPECT_FALSE(PostEcho(proxy, "still after"));
  target_.ClearCalls();
}

}  // namespace
