/*
 * Sets screen sizes through the qor_platform setters and reads them back with GetSystemMetrics.
 * The values outlive a test, so the fixture resets them afterwards and the first checks can count
 * on the defaults.
 */
#include "platform/win/system_metrics.h"

#include <gtest/gtest.h>

namespace {

struct ScreenMetrics : ::testing::Test {
  ~ScreenMetrics() override { qor_platform::ResetScreenMetrics(); }
};

TEST_F(ScreenMetrics, AnswerWhatTestsSetAndZeroForOtherIndexes) {
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CXSCREEN), 1920);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CYSCREEN), 1080);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CXVIRTUALSCREEN), 1920);

  qor_platform::SetScreenSize(1280, 0);
  qor_platform::SetVirtualScreen(-1280, -10, 3200, 1210);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CXSCREEN), 1280);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CYSCREEN), 1) << "a size below 1 is 1";
  EXPECT_EQ(win::GetSystemMetrics(win::SM_XVIRTUALSCREEN), -1280);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_YVIRTUALSCREEN), -10);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CXVIRTUALSCREEN), 3200);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CYVIRTUALSCREEN), 1210);
  // 75 and 80 lie just outside the virtual-screen indexes 76 to 79, so a range check that is off
  // by one shows up here.
  for (int other : {-1, 2, 75, 80, 1000}) EXPECT_EQ(win::GetSystemMetrics(other), 0) << other;

  qor_platform::ResetScreenMetrics();
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CXSCREEN), 1920);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_XVIRTUALSCREEN), 0);
}

}  // namespace
