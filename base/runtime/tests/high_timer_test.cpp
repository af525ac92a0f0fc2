// Stopwatches on stopped clocks moved by hand, with either clock source.
#include "base/runtime/high_timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/clock.h"

using qor_base::CExeTimeGuard;
using qor_base::CHighTimer;
using qor_base::CHighTimerStack;

namespace {

// Both clocks stopped; Advance moves them on by milliseconds. With_tick_count
// makes the stopwatches read the tick count, as on a system without a
// high-resolution counter.
class StopwatchTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    saved_high_ = CHighTimer::m_bHighTick;
    if (GetParam()) CHighTimer::m_bHighTick = 0;
    qor_platform::ScaleClock(qor_platform::ClockKind::kPerformance, 0);
    qor_platform::ScaleClock(qor_platform::ClockKind::kTick, 0);
  }
  void TearDown() override {
    CHighTimer::m_bHighTick = saved_high_;
    qor_platform::ResetClock(qor_platform::ClockKind::kPerformance);
    qor_platform::ResetClock(qor_platform::ClockKind::kTick);
  }
  static void Advance(int64_t ms) {
    qor_platform::OffsetClock(qor_platform::ClockKind::kPerformance, ms);
    qor_platform::OffsetClock(qor_platform::ClockKind::kTick, ms);
  }
  // Ticks of the active clock per millisecond.
  static double TicksPerMs() {
    return CHighTimer::m_bHighTick ? CHighTimer::m_llFrequency / 1000.0 : 1.0;
  }
  int saved_high_ = 0;
};

std::vector<std::pair<std::string, double>> reports;
void Record(const char* name, double ms) { reports.emplace_back(name, ms); }

}  // namespace

TEST_P(StopwatchTest, ElapsedInUnits) {
  EXPECT_EQ(GetParam() ? 0 : 1, CHighTimer::IsHighResolution());
  CHighTimer t;
  Advance(1500);
  EXPECT_NEAR(1.5, t.Elapsed(1), 1e-9);
  EXPECT_NEAR(1500.0, t.Elapsed(1000), 1e-6);
  EXPECT_NEAR(1500000.0, t.Elapsed(1000000), 1e-3);
  t.Anchor();
  EXPECT_NEAR(0.0, t.Elapsed(1000), 1e-9);
  Advance(7);
  CHighTimer copy(t);
  EXPECT_NEAR(7.0, copy.Elapsed(1000), 1e-6);
}

TEST_P(StopwatchTest, LapsExcludePausedTime) {
  CHighTimerStack s;
  EXPECT_EQ(-1, s.Pop());
  EXPECT_EQ(-1.0, s.PopTime(1000));
  s.Pause();  // nothing to pause yet
  Advance(5);
  s.Push();  // the first push starts the first lap
  Advance(10);
  s.Push();  // lap of 10
  Advance(20);
  s.Pause();
  Advance(100);  // not counted
  s.Pause();     // a second pause keeps the first start
  Advance(100);
  s.Resume();
  Advance(30);
  s.Push();  // lap of 20 + 30
  Advance(40);
  s.Pause();
  Advance(500);
  s.Push();  // a push while paused: the active time up to the pause
  Advance(3);
  s.Resume();  // no longer paused: nothing
  s.Push();    // lap of 3

  EXPECT_NEAR(3.0, s.PopTime(1000), 1e-6);
  EXPECT_NEAR(40.0, s.PopTime(1000), 1e-6);
  EXPECT_NEAR(50.0 * TicksPerMs(), static_cast<double>(s.Pop()), 1.0);
  EXPECT_NEAR(0.010, s.PopTime(1), 1e-9);
  EXPECT_EQ(0, s.Pop());
  EXPECT_EQ(-1, s.Pop());
}

TEST_P(StopwatchTest, PushWhilePausedWithEmptyStackDoesNothing) {
  CHighTimerStack s;
  s.Push();
  s.Pause();
  EXPECT_EQ(0, s.Pop());
  s.Push();  // paused, stack emptied by the pop
  EXPECT_EQ(-1, s.Pop());
  CHighTimerStack copy;
  copy.Push();
  Advance(2);
  copy.Push();
  CHighTimerStack other(copy);  // copies carry the laps
  EXPECT_NEAR(2.0, other.PopTime(1000), 1e-6);
  EXPECT_EQ(0, other.Pop());
  EXPECT_NEAR(2.0, copy.PopTime(1000), 1e-6);
}

TEST_P(StopwatchTest, GuardReportsItsScope) {
  reports.clear();
  {
    CExeTimeGuard g("scope", Record);
    Advance(12);
  }
  {
    CExeTimeGuard quiet("quiet", nullptr);
    Advance(1);
  }
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ("scope", reports[0].first);
  EXPECT_NEAR(12.0, reports[0].second, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(ClockSources, StopwatchTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "TickCount" : "Counter";
                         });

TEST(StopwatchClockTest, RealCounterMoves) {
  EXPECT_EQ(1, CHighTimer::IsHighResolution());
  EXPECT_GT(CHighTimer::m_llFrequency, 1000);
  CHighTimer t;
  while (t.Elapsed(1000000) <= 0.0) {
  }
  EXPECT_GT(t.Elapsed(1000), 0.0);
}
