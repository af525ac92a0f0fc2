// Timers of a kernel instance: periods, activation, reassignment, ticks that
// were queued when a timer changed, and the texts of unknown ids.
#include <mutex>
#include <vector>

#include "base/net/dm_kernel.h"
#include "base/net/dm_timer.h"
#include "base/net/tests/net_test_support.h"
#include "base/net/timer_internal.h"
#include "platform/win/thread.h"

using net_test::FnCmd;
using net_test::KernelTest;
using net_test::LogCapture;
using net_test::WaitUntil;

namespace {

// Counts ticks per timer, and the threads they came on.
struct Ticks {
  // Guards both lists: Take fills them on the delivery thread while the test reads them on its
  // own.
  std::mutex mutex;
  std::vector<int> timers;
  // Filled together with timers, so index i in both belongs to the same tick.
  std::vector<win::DWORD> threads;
  // Static, so that it fits the timer's callback; the object comes back through the user pointer
  // given at creation.
  static void Take(int timer, void* self) {
    auto* t = static_cast<Ticks*>(self);
    std::lock_guard<std::mutex> lock(t->mutex);
    t->timers.push_back(timer);
    t->threads.push_back(win::GetCurrentThreadId());
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return timers.size();
  }
};

class TimerTest : public KernelTest<> {};

TEST(TimerPeriod, MillisecondsBecomeSecondsAndMicroseconds) {
  const struct {
    unsigned long ms;
    long sec;
    long usec;
  } cases[] = {
      {1500, 1, 500000}, {0, 0, 0}, {999, 0, 999000}, {1000, 1, 0}, {4294967295ul, 4294967, 295000}};
  for (const auto& c : cases) {
    // Whole seconds, then the rest times 1000: 1500 ms gives 1 s and 500 * 1000 us. The largest
    // 32-bit value leaves 295 ms, so 295000 us, which shows that nothing overflows on the way.
    timeval tv = qor_base::PeriodToTimeval(c.ms);
    EXPECT_EQ(tv.tv_sec, c.sec) << c.ms;
    EXPECT_EQ(tv.tv_usec, c.usec) << c.ms;
  }
}

TEST_F(TimerTest, AnInactiveTimerStartsOnActivationAndASecondActivationChangesNothing) {
  Ticks ticks;
  int id = qor_base::DMCreateTimer(kernel_, &Ticks::Take, &ticks, 10, 0);
  EXPECT_EQ(id, 1);
  // Ten periods, in which an active timer would have ticked.
  win::Sleep(100);
  EXPECT_EQ(ticks.Count(), 0u) << "created inactive";
  EXPECT_EQ(qor_base::DMActiveTimer(kernel_, id, 1), 1);
  // Activating again succeeds as well; the return value says that the id is known, not that
  // something changed.
  EXPECT_EQ(qor_base::DMActiveTimer(kernel_, id, 1), 1);
  ASSERT_TRUE(WaitUntil([&] { return ticks.Count() >= 5; }));
  EXPECT_EQ(qor_base::DMActiveTimer(kernel_, id, 0), 1);
  EXPECT_EQ(qor_base::DMActiveTimer(kernel_, id, 0), 1);
  // Ticks queued before the deactivation still run, so they are drained before the count is taken
  // as final. The drain also returns the id of the delivery thread, compared below.
  win::DWORD delivery = net_test::Drain(kernel_);
  size_t stopped_at = ticks.Count();
  win::Sleep(100);
  EXPECT_EQ(ticks.Count(), stopped_at) << "no ticks once inactive";
  // Count() takes the same mutex, which is not recursive, so the lists are read directly while it
  // is held.
  std::lock_guard<std::mutex> lock(ticks.mutex);
  for (size_t i = 0; i < ticks.timers.size(); ++i) {
    EXPECT_EQ(ticks.timers[i], id);
    EXPECT_EQ(ticks.threads[i], delivery);
  }
}

TEST_F(TimerTest, ANewPeriodTakesEffectOnlyAfterDeactivationAndActivation) {
  Ticks first, second;
  int id = qor_base::DMCreateTimer(kernel_, &Ticks::Take, &first, 10, 1);
  ASSERT_TRUE(WaitUntil([&] { return first.Count() >= 2; }));
  // Ten minutes as the new period, so ticks arriving soon afterwards can only come from the old
  // interval of 10 ms.
  EXPECT_EQ(qor_base::DMAssignTimer(kernel_, id, &Ticks::Take, &second, 600000), 1);
  // The running interval stays; the new callback and user come at once.
  ASSERT_TRUE(WaitUntil([&] { return second.Count() >= 3; }));
  EXPECT_EQ(qor_base::DMActiveTimer(kernel_, id, 0), 1);
  EXPECT_EQ(qor_base::DMActiveTimer(kernel_, id, 1), 1);
  // Clears ticks still queued from the old interval. The 200 ms that follow would hold about
  // twenty more of them.
  net_test::Drain(kernel_);
  size_t before = second.Count();
  win::Sleep(200);
  EXPECT_EQ(second.Count(), before) << "ten minutes now";
}

TEST_F(TimerTest, TicksQueuedBeforeDestructionAreDroppedAndBeforeDeactivationStillRun) {
  Ticks ticks;
  int kept = qor_base::DMCreateTimer(kernel_, &Ticks::Take, &ticks, 10, 0);
  int doomed = qor_base::DMCreateTimer(kernel_, &Ticks::Take, &ticks, 10, 0);
  ASSERT_EQ(doomed, kept + 1);
  {
    win::Event open(true, false);
    // With delivery held, ticks of both timers pile up unprocessed, so the two calls below take
    // effect while ticks are certainly waiting.
    net_test::HoldDelivery(kernel_, open);
    qor_base::DMActiveTimer(kernel_, kept, 1);
    qor_base::DMActiveTimer(kernel_, doomed, 1);
    win::Sleep(100);  // ticks of both queue up behind the held command
    EXPECT_EQ(qor_base::DMActiveTimer(kernel_, kept, 0), 1);
    EXPECT_EQ(qor_base::DMDestroyTimer(kernel_, doomed), 1);
    open.Set();
    net_test::Drain(kernel_);
  }
  // These ticks ran after their timer had been deactivated, since none could be delivered before
  // open was set.
  EXPECT_GT(ticks.Count(), 0u);
  {
    std::lock_guard<std::mutex> lock(ticks.mutex);
    for (int t : ticks.timers) EXPECT_EQ(t, kept);
  }
  // The id is looked up when a tick is delivered, not when it is queued. The ticks of the
  // destroyed timer find nothing, and this line is logged in place of the callback.
  EXPECT_TRUE(capture_.Has("timer " + std::to_string(doomed) + " not existed on timer command"));
  EXPECT_EQ(qor_base::DMDestroyTimer(kernel_, doomed), 0);
  EXPECT_TRUE(capture_.Has("timer " + std::to_string(doomed) + " not existed on destroy"));
  EXPECT_EQ(qor_base::DMCreateTimer(kernel_, &Ticks::Take, &ticks, 10, 0), doomed + 1)
      << "ids are not reused";
}

TEST_F(TimerTest, UnknownIdsAndAMissingCallbackAreLogged) {
  // All three calls return 0 for an unknown id, where a known one gives 1.
  EXPECT_EQ(qor_base::DMAssignTimer(kernel_, 77, nullptr, nullptr, 10), 0);
  EXPECT_EQ(qor_base::DMActiveTimer(kernel_, 77, 1), 0);
  EXPECT_EQ(qor_base::DMDestroyTimer(kernel_, 77), 0);
  EXPECT_TRUE(capture_.Has("timer 77 not existed on assign"));
  EXPECT_TRUE(capture_.Has("timer 77 not existed on active"));
  EXPECT_TRUE(capture_.Has("timer 77 not existed on destroy"));
  int id = qor_base::DMCreateTimer(kernel_, nullptr, nullptr, 10, 1);
  // A timer without a callback can be created. The lack is noticed only when a tick is delivered,
  // so the text has to be waited for.
  EXPECT_TRUE(capture_.WaitFor("timer callback not supported on timer " + std::to_string(id)));
}

}  // namespace
