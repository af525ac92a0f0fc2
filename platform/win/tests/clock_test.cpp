/*
 * Checks the tick, performance and wall clocks by shifting them with OffsetClock and changing
 * their speed with ScaleClock, then reading them through the win functions. A scale of 0 holds a
 * clock still, which lets a case compare exact values; where a clock runs on, the checks leave
 * room for the time that passes.
 */
#include "platform/win/clock.h"

#include <gtest/gtest.h>

#include <time.h>

#include "platform/win/thread.h"

namespace {

// Every case starts and ends on the real clocks: an offset or a scale left by
// one case would move the next one's.
class Clock : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    for (auto kind : {qor_platform::ClockKind::kTick, qor_platform::ClockKind::kPerformance,
                      qor_platform::ClockKind::kWall})
      qor_platform::ResetClock(kind);
  }
};

TEST_F(Clock, TickCountWrapsAtThirtyTwoBits) {
  uint64_t now = win::GetTickCount64();
  // Move the clock to 100 ms before the 32-bit wrap.
  qor_platform::OffsetClock(qor_platform::ClockKind::kTick,
                            static_cast<int64_t>(0xFFFFFFFFull - (now & 0xFFFFFFFFull)) - 100);
  win::DWORD before = win::GetTickCount();
  // The low 32 bits now stand near 0xFFFFFF9B, which is 100 below the top, so the check holds if
  // the read comes within about 100 ms of the shift.
  EXPECT_GT(before, 0xFFFFFF00u);
  qor_platform::OffsetClock(qor_platform::ClockKind::kTick, 200);
  win::DWORD after = win::GetTickCount();
  // Another 200 ms carries 0xFFFFFF9B past the wrap to about 99.
  EXPECT_LT(after, 1000u);
  EXPECT_GE(static_cast<win::DWORD>(after - before), 200u) << "unsigned differences stay right across the wrap";
  // The 64-bit count has no wrap here and simply goes on above 32 bits.
  EXPECT_GT(win::GetTickCount64(), 0xFFFFFFFFull);
  qor_platform::ResetClock(qor_platform::ClockKind::kTick);
  EXPECT_FALSE(qor_platform::ClockAdjusted(qor_platform::ClockKind::kTick));
}

TEST_F(Clock, ScaleZeroStopsTheClockAndOffsetsMoveIt) {
  qor_platform::ScaleClock(qor_platform::ClockKind::kTick, 0);
  uint64_t t0 = win::GetTickCount64();
  win::Sleep(30);
  EXPECT_EQ(win::GetTickCount64(), t0);
  qor_platform::OffsetClock(qor_platform::ClockKind::kTick, 50);
  EXPECT_EQ(win::GetTickCount64(), t0 + 50);

  qor_platform::ScaleClock(qor_platform::ClockKind::kPerformance, 0);
  int64_t c0, c1, freq;
  win::QueryPerformanceFrequency(&freq);
  win::QueryPerformanceCounter(&c0);
  qor_platform::OffsetClock(qor_platform::ClockKind::kPerformance, 1000);
  win::QueryPerformanceCounter(&c1);
  // Offsets are in milliseconds for this clock too, so 1000 of them equal one second of counts,
  // which is the frequency. The equality is exact because the clock stands still.
  EXPECT_EQ(c1 - c0, freq);
}

TEST_F(Clock, ScaledClockRunsFaster) {
  qor_platform::ScaleClock(qor_platform::ClockKind::kTick, 10);
  uint64_t t0 = win::GetTickCount64();
  win::Sleep(50);
  uint64_t elapsed = win::GetTickCount64() - t0;
  // 50 ms at ten times the speed is about 500; the bound of 400 leaves room for coarse timing.
  EXPECT_GE(elapsed, 400u);  // at least 50 real ms passed
}

TEST_F(Clock, WallClockMatchesTheSystemAndCanBeOffset) {
  win::FILETIME ft;
  win::GetSystemTimeAsFileTime(&ft);
  uint64_t v = ft;
  // A FILETIME counts 100 ns units from 1601, so dividing by 10000000 gives seconds, and
  // 11644473600 is the number of seconds from 1601 to 1970.
  int64_t unix_secs = static_cast<int64_t>(v / 10000000) - 11644473600LL;
  EXPECT_LE(std::llabs(unix_secs - static_cast<int64_t>(time(nullptr))), 2);

  // 2024-01-02 03:04:05 UTC is 11:04:05 in UTC+8 (tests run with TZ=CST-8).
  win::GetSystemTimeAsFileTime(&ft);
  int64_t now_ms = static_cast<int64_t>(ft / 10000);
  int64_t target_ms = (1704164645LL + 11644473600LL) * 1000;
  qor_platform::OffsetClock(qor_platform::ClockKind::kWall, target_ms - now_ms);
  // The offset lands on the start of a second, so the clock has almost a second to be stopped
  // before wSecond would change. Once it stands still, the UTC and local reads describe the same
  // moment.
  qor_platform::ScaleClock(qor_platform::ClockKind::kWall, 0);
  win::SYSTEMTIME utc, local;
  win::GetSystemTime(&utc);
  win::GetLocalTime(&local);
  EXPECT_EQ(utc.wYear, 2024);
  EXPECT_EQ(utc.wMonth, 1);
  EXPECT_EQ(utc.wDay, 2);
  EXPECT_EQ(utc.wHour, 3);
  EXPECT_EQ(utc.wMinute, 4);
  EXPECT_EQ(utc.wSecond, 5);
  EXPECT_EQ(utc.wDayOfWeek, 2);  // a Tuesday
  EXPECT_EQ(local.wHour, 11);
  qor_platform::ResetClock(qor_platform::ClockKind::kWall);  // as the next test expects it
}

}  // namespace
