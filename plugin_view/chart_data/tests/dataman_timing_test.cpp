// The chart data manager against the platform's tick clock, stopped and
// moved by hand: the refresh timer's back-off and cut-off on the thread's
// main window, and how long an unanswered series request keeps the chart busy.
#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/win_thread.h"
#include "platform/mfc/wnd.h"
#include "platform/win/clock.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "plugin_view/chart_data/dataman.h"

namespace {

using qor_chart::QorDataman;
using qor_platform::ClockKind;

class Manager : public QorDataman {
 public:
  Manager() : QorDataman(false) { SetReceiver(nullptr, [this] { return ++seq_; }); }
  void RequestAuxiliaryData(int period, bool refresh) override {
    if (refresh) refreshedAt.push_back(win::GetTickCount() - start);
    QorDataman::RequestAuxiliaryData(period, refresh);
  }
  std::vector<uint32_t> refreshedAt;  // ms after `start`
  uint32_t start = 0;

 private:
  int32_t seq_ = 0;
};

class DatamanTiming : public ::testing::Test {
 protected:
  void SetUp() override {
    qor_platform::ScaleClock(ClockKind::kTick, 0);
    win::WNDCLASS wc{};
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "DatamanTimingWindow";
    win::RegisterClass(&wc);
    ASSERT_TRUE(main_.Attach(
        win::CreateWindowEx(0, "DatamanTimingWindow", "main", 0, 0, 0, 10, 10, nullptr, 0, nullptr, nullptr)));
    mfc::AfxGetThread()->m_pMainWnd = &main_;
  }
  void TearDown() override {
    mfc::AfxGetThread()->m_pMainWnd = nullptr;
    win::DestroyWindow(main_.Detach());
    qor_platform::ResetClock(ClockKind::kTick);
  }
  // Moves the clock on in 100 ms steps, dispatching what falls due.
  static void Run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 100) {
      qor_platform::OffsetClock(ClockKind::kTick, 100);
      win::MSG m;
      while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
    }
  }
  mfc::CWnd main_;
};

TEST_F(DatamanTiming, RefreshesBackOffAndStopWhenTheDataStops) {
  Manager m;
  m.dataSource.period = qor_chart::kPeriodDay;
  m.start = win::GetTickCount();
  m.lastDataTick = m.start;
  m.SetObjects({"SH600000"});
  ASSERT_NE(m.refreshTimer.GetCurrentTimerID(), 0u);
  Run(220000);
  // 0.2, 1.2, 4.2, 9.2, 39.2 s, then every 30 s while the last answer is at
  // most 180 s old.
  EXPECT_EQ(m.refreshedAt,
            (std::vector<uint32_t>{200, 1200, 4200, 9200, 39200, 69200, 99200, 129200, 159200}));
  // A minute or bar answer renews the data tick: refreshing resumes.
  m.lastDataTick = win::GetTickCount();
  m.refreshedAt.clear();
  Run(30000);
  EXPECT_EQ(m.refreshedAt, std::vector<uint32_t>{249200});

  // A full request starts the back-off again; a local-indicator manager has
  // no timer at all.
  m.refreshedAt.clear();
  m.SetPeriod(qor_chart::kPeriodDay);
  Run(1300);
  EXPECT_EQ(m.refreshedAt.size(), 2u);
  Manager local;
  local.localIndices = true;
  local.SetObjects({"SH600000"});
  EXPECT_EQ(local.refreshTimer.GetCurrentTimerID(), 0u);
}

TEST_F(DatamanTiming, AnUnansweredSeriesRequestKeepsTheChartBusyFor8Seconds) {
  Manager m;
  m.dataSource.period = qor_chart::kPeriodTrend;
  m.NewRequest("SH600000", qor_chart::kReqDyna);
  EXPECT_TRUE(m.IsIdle()) << "quotes never keep it busy";
  m.NewRequest("SH600000", qor_chart::kReqMin);
  EXPECT_FALSE(m.IsIdle());
  qor_platform::OffsetClock(ClockKind::kTick, 7999);
  EXPECT_FALSE(m.IsIdle());
  qor_platform::OffsetClock(ClockKind::kTick, 2);
  EXPECT_TRUE(m.IsIdle());
  // An answered subscription no longer counts.
  m.NewRequest("SH600000", qor_chart::kReqKline).answers = 1;
  EXPECT_TRUE(m.IsIdle());
  // The age is an unsigned difference: it survives the wrap of the clock.
  m.CancelAll();
  const uint32_t now = win::GetTickCount();
  qor_platform::OffsetClock(ClockKind::kTick, static_cast<int64_t>(0xFFFFFFFFu - now) - 1000);
  m.NewRequest("SH600000", qor_chart::kReqObjInfo);
  qor_platform::OffsetClock(ClockKind::kTick, 3000);
  EXPECT_LT(win::GetTickCount(), 5000u) << "wrapped";
  EXPECT_FALSE(m.IsIdle());
}

}  // namespace
