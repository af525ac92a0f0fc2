// Window timers on a window of the test thread, with the tick clock stopped
// and moved by hand.
#include "base/runtime/qor_timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/mfc/wnd.h"
#include "platform/testing/own_process.h"
#include "platform/win/clock.h"
#include "platform/win/message_ids.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

using qor_base::QorTimer;
using qor_base::QorTimerTick;

namespace {

struct Call {
  void* user;
  uint32_t id;
};
std::vector<Call> g_calls;
void OnTick(void* arg) {
  auto* tick = static_cast<QorTimerTick*>(arg);
  g_calls.push_back({tick->user, tick->id});
}

class QorTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    win::WNDCLASS wc{};
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "QorTimerTestWindow";
    win::RegisterClass(&wc);
    a_ = win::CreateWindowEx(0, "QorTimerTestWindow", "a", 0, 0, 0, 10, 10, nullptr, 0, nullptr, nullptr);
    b_ = win::CreateWindowEx(0, "QorTimerTestWindow", "b", 0, 0, 0, 10, 10, nullptr, 0, nullptr, nullptr);
    ASSERT_TRUE(win::IsWindow(a_));
    qor_platform::ScaleClock(qor_platform::ClockKind::kTick, 0);
  }
  void TearDown() override {
    qor_base::SetTimerWnd(nullptr);
    win::DestroyWindow(a_);
    win::DestroyWindow(b_);
    qor_platform::ResetClock(qor_platform::ClockKind::kTick);
  }
  // Moves the tick clock on and dispatches what arrives; the ids of the
  // WM_TIMER messages seen, per window.
  std::vector<std::pair<win::HWND, win::UINT_PTR>> Run(int ms) {
    qor_platform::OffsetClock(qor_platform::ClockKind::kTick, ms);
    std::vector<std::pair<win::HWND, win::UINT_PTR>> seen;
    win::MSG m;
    while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) {
      if (m.message == win::WM_TIMER) seen.emplace_back(m.hwnd, m.wParam);
      win::DispatchMessage(&m);
    }
    return seen;
  }
  win::HWND a_ = nullptr, b_ = nullptr;
};

using Seen = std::vector<std::pair<win::HWND, win::UINT_PTR>>;

// Timer ids count up across the process from 10000.
QOR_OWN_PROCESS("QorTimerTest.IdsStartAt10000AndAreNeverReused");

}  // namespace

TEST_F(QorTimerTest, IdsStartAt10000AndAreNeverReused) {
  int user = 0;
  QorTimer t1, t2;
  EXPECT_EQ(10000u, t1.SetTimer(a_, &user, OnTick, 100));
  EXPECT_EQ(10001u, t2.SetTimer(a_, &user, OnTick, 100));
  t1.KillTimer();
  EXPECT_EQ(0u, t1.GetCurrentTimerID());
  EXPECT_EQ(10002u, t1.SetTimer(a_, &user, OnTick, 100));
  EXPECT_EQ(10002u, t1.GetCurrentTimerID());
}

TEST_F(QorTimerTest, TicksCallTheCallbackWithUserAndId) {
  int user = 0;
  QorTimer t;
  unsigned id = t.SetTimer(a_, &user, OnTick, 100);
  EXPECT_EQ(Seen{}, Run(50));
  EXPECT_EQ((Seen{{a_, id}}), Run(50));
  EXPECT_EQ((Seen{{a_, id}}), Run(100));
  ASSERT_EQ(2u, g_calls.size());
  EXPECT_EQ(&user, g_calls[0].user);
  EXPECT_EQ(id, g_calls[0].id);
}

TEST_F(QorTimerTest, BusySlotAnswersZeroAndKeepsItsTimer) {
  int first = 1, second = 2;
  QorTimer t;
  unsigned id = t.SetTimer(a_, &first, OnTick, 100);
  EXPECT_EQ(0u, t.SetTimer(a_, &second, OnTick, 10));
  EXPECT_EQ(id, t.GetCurrentTimerID());
  Run(100);
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ(&first, g_calls[0].user);
  EXPECT_EQ(0u, QorTimer().SetTimer(nullptr, &first, OnTick, 10));  // no window at all
}

TEST_F(QorTimerTest, ElapseZeroNeverTicks) {
  int user = 0;
  QorTimer t;
  unsigned id = t.SetTimer(a_, &user, OnTick, 0);
  EXPECT_NE(0u, id);
  EXPECT_EQ(Seen{}, Run(1000));
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(QorTimerTest, WithoutUserPointerTicksCallNothing) {
  QorTimer t;
  unsigned id = t.SetTimer(a_, nullptr, OnTick, 100);
  EXPECT_EQ((Seen{{a_, id}}), Run(100));
  EXPECT_TRUE(g_calls.empty());
  QorTimer u;
  int user = 0;
  unsigned id2 = u.SetTimer(a_, &user, nullptr, 100);
  EXPECT_EQ(1u, Run(100).size() - 1);  // both tick
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(id2, u.GetCurrentTimerID());
}

TEST_F(QorTimerTest, SharedWindowAndKeptWindow) {
  int user = 0;
  qor_base::SetTimerWnd(b_);
  QorTimer shared;
  unsigned id = shared.SetTimer(nullptr, &user, OnTick, 100);  // the argument plays no part
  EXPECT_EQ((Seen{{b_, id}}), Run(100));
  qor_base::SetTimerWnd(nullptr);
  shared.KillTimer();

  QorTimer kept;
  kept.SetTimer(a_, &user, OnTick, 100);
  kept.KillTimer();
  unsigned id2 = kept.SetTimer(b_, &user, OnTick, 100);  // still on its first window
  EXPECT_EQ((Seen{{a_, id2}}), Run(100));
  // The shared window stays the first slot's window too.
  unsigned id3 = shared.SetTimer(a_, &user, OnTick, 100);
  Seen seen = Run(100);
  Seen expected = {{a_, id2}, {b_, id3}};
  std::sort(seen.begin(), seen.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, seen);
}

TEST_F(QorTimerTest, KilledTimersCallNothing) {
  int user = 0;
  unsigned id;
  {
    QorTimer t;
    id = t.SetTimer(a_, &user, OnTick, 100);
    EXPECT_EQ(1u, QorTimer::m_mTimer.count(id));
  }  // the destructor kills it
  EXPECT_EQ(0u, QorTimer::m_mTimer.count(id));
  EXPECT_EQ(Seen{}, Run(200));
  // A tick of that id that was already queued finds no entry.
  QorTimer::TimerProc(a_, win::WM_TIMER, id, 0);
  EXPECT_TRUE(g_calls.empty());

  // A timer on a window that is gone starts nothing but still has its id.
  QorTimer orphan;
  win::DestroyWindow(b_);
  EXPECT_NE(0u, orphan.SetTimer(b_, &user, OnTick, 100));
  orphan.KillTimer();
  EXPECT_EQ(0u, orphan.GetCurrentTimerID());
}

// The window-object forms keep the object and use its window at each start.
TEST_F(QorTimerTest, WindowObjectsCarryTimersAsTheirWindowsDo) {
  int user = 0;
  mfc::CWnd wnd_a;
  ASSERT_TRUE(wnd_a.Attach(a_));
  QorTimer t;
  unsigned id = t.SetTimer(&wnd_a, &user, OnTick, 100);
  EXPECT_EQ(10000u <= id, true);
  EXPECT_EQ((Seen{{a_, id}}), Run(100));
  EXPECT_EQ(0u, t.SetTimer(&wnd_a, &user, OnTick, 10));  // busy
  t.KillTimer();
  EXPECT_EQ(Seen{}, Run(100));

  // A shared window object plays the shared window's part.
  mfc::CWnd wnd_b;
  ASSERT_TRUE(wnd_b.Attach(b_));
  qor_base::SetTimerWnd(&wnd_b);
  QorTimer shared;
  unsigned id2 = shared.SetTimer(a_, &user, OnTick, 100);
  EXPECT_EQ((Seen{{b_, id2}}), Run(100));
  shared.KillTimer();
  qor_base::SetTimerWnd(nullptr);

  // An object without a window counts as a window: an id, no ticks.
  mfc::CWnd empty;
  QorTimer idle;
  EXPECT_NE(0u, idle.SetTimer(&empty, &user, OnTick, 100));
  EXPECT_EQ(Seen{}, Run(100));
  idle.KillTimer();
  EXPECT_EQ(0u, QorTimer().SetTimer(static_cast<mfc::CWnd*>(nullptr), &user, OnTick, 100));
  wnd_a.Detach();
  wnd_b.Detach();
}
