#include <gtest/gtest.h>

#include "platform/win/clock.h"
#include "platform/win/tests/window_fixture.h"

namespace {

using namespace wintest;

int CountTimers(const std::vector<MSG>& msgs, UINT_PTR id) {
  int n = 0;
  for (const MSG& m : msgs)
    if (m.message == WM_TIMER && m.wParam == id) ++n;
  return n;
}

// A case that stops or scales the tick clock hands the next one the real
// clock, also when it ends early.
class Timer : public ::testing::Test {
 protected:
  void TearDown() override { ResetClock(ClockKind::kTick); }
};

TEST_F(Timer, ABusyThreadGetsOneMessagePerTimerNotABurst) {
  HWND hwnd = MakeWindow();
  SetTimer(hwnd, 1, 10, nullptr);
  SetTimer(hwnd, 2, 10, nullptr);
  Sleep(200);  // twenty periods pass without pumping
  auto taken = Pump();
  EXPECT_EQ(CountTimers(taken, 1), 1);
  EXPECT_EQ(CountTimers(taken, 2), 1);
  EXPECT_EQ(CountTimers(Pump(), 1), 0) << "the next one comes a period after the last was taken";
  MSG m;
  ASSERT_TRUE(GetMessage(&m, hwnd, WM_TIMER, WM_TIMER));
  EXPECT_TRUE(KillTimer(hwnd, 1));
  EXPECT_TRUE(KillTimer(hwnd, 2));
  EXPECT_FALSE(KillTimer(hwnd, 2));
  DestroyWindow(hwnd);
}

// Pumps for one second of tick-clock time with a 50 ms timer running.
int FiftyMillisecondTimerMessagesInATickSecond() {
  HWND hwnd = MakeWindow();
  SetTimer(hwnd, 7, 50, nullptr);
  uint64_t start = GetTickCount64();
  int fired = 0;
  while (GetTickCount64() - start < 1000) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    fired += CountTimers(Pump(), 7);
  }
  DestroyWindow(hwnd);
  return fired;
}

TEST_F(Timer, FiftyMillisecondTimerFiresAboutTwentyTimesASecond) {
  // Wide band: the machine may be busy, and a period starts when a message is taken.
  int fired = FiftyMillisecondTimerMessagesInATickSecond();
  EXPECT_GE(fired, 10);
  EXPECT_LE(fired, 21);
}

TEST_F(Timer, FiftyMillisecondTimerOnAFasterTickClock) {
  // Four times as fast: a second of tick-clock time in a quarter of a second.
  ScaleClock(ClockKind::kTick, 4);
  int fired = FiftyMillisecondTimerMessagesInATickSecond();
  ResetClock(ClockKind::kTick);
  EXPECT_GE(fired, 8);
  EXPECT_LE(fired, 21);
}

TEST_F(Timer, StoppedTickClockMakesTheCountExact) {
  HWND hwnd = MakeWindow();
  ScaleClock(ClockKind::kTick, 0);
  SetTimer(hwnd, 7, 50, nullptr);
  Sleep(120);
  EXPECT_EQ(CountTimers(Pump(), 7), 0) << "no tick-clock time passed";
  int fired = 0;
  for (int step = 0; step < 20; ++step) {  // one second of tick-clock time
    OffsetClock(ClockKind::kTick, 50);
    fired += CountTimers(Pump(), 7);
  }
  EXPECT_EQ(fired, 20);
  // A waiting GetMessage notices the clock being moved by another thread.
  Thread mover;
  mover.Start([] {
    Sleep(30);
    OffsetClock(ClockKind::kTick, 50);
    return 0u;
  });
  MSG m;
  ASSERT_TRUE(GetMessage(&m, hwnd, 0, 0));
  EXPECT_EQ(m.message, WM_TIMER);
  mover.Join(INFINITE);
  ResetClock(ClockKind::kTick);
  DestroyWindow(hwnd);
}

std::vector<UINT_PTR> g_proc_calls;
void TimerProc(HWND, UINT message, UINT_PTR id, DWORD) {
  EXPECT_EQ(message, WM_TIMER);
  g_proc_calls.push_back(id);
}

TEST_F(Timer, ThreadTimersAndProceduresRunThroughDispatch) {
  ScaleClock(ClockKind::kTick, 0);
  UINT_PTR id = SetTimer(nullptr, 0, 100, TimerProc);
  ASSERT_NE(id, 0u);
  HWND hwnd = MakeWindow();
  SetTimer(hwnd, 3, 100, TimerProc);
  OffsetClock(ClockKind::kTick, 100);
  Log::Get().Clear();
  auto taken = Pump();
  EXPECT_EQ(taken.size(), 2u);
  std::sort(g_proc_calls.begin(), g_proc_calls.end());
  EXPECT_EQ(g_proc_calls, (std::vector<UINT_PTR>{3, id}));
  EXPECT_EQ(Log::Get().Count(hwnd, WM_TIMER), 0) << "the procedure ran instead of the window's";
  // A WM_TIMER posted by someone else does not make Dispatch call its lParam.
  g_proc_calls.clear();
  MSG forged{hwnd, WM_TIMER, 99, reinterpret_cast<LPARAM>(&TimerProc), 0, POINT{0, 0}};
  DispatchMessage(&forged);
  EXPECT_TRUE(g_proc_calls.empty());
  EXPECT_TRUE(KillTimer(nullptr, id));
  ResetClock(ClockKind::kTick);
  DestroyWindow(hwnd);
}

TEST_F(Timer, DestroyedWindowsLoseTheirTimers) {
  ScaleClock(ClockKind::kTick, 0);
  HWND hwnd = MakeWindow();
  SetTimer(hwnd, 1, 10, nullptr);
  DestroyWindow(hwnd);
  OffsetClock(ClockKind::kTick, 100);
  EXPECT_EQ(CountTimers(Pump(), 1), 0);
  EXPECT_EQ(SetTimer(hwnd, 1, 10, nullptr), 0u);
  ResetClock(ClockKind::kTick);
}

}  // namespace
