/*
 * Samples the processor count, page size and system times and checks them only against lower
 * bounds, since the real figures depend on the machine.
 */
#include "platform/win/system_info.h"

#include <gtest/gtest.h>


namespace {

uint64_t Value(const win::FILETIME& ft) { return ft; }

TEST(SystemInfo, ProcessorsAndTimesFitTogether) {
  win::SYSTEM_INFO info;
  win::GetNativeSystemInfo(&info);
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
  EXPECT_GE(info.dwPageSize, 4096u);

  win::FILETIME idle0, kernel0, user0, idle1, kernel1, user1;
  ASSERT_TRUE(win::GetSystemTimes(&idle0, &kernel0, &user0));
  // Volatile keeps the compiler from dropping the loop, which has to take measurable time for the
  // last check.
  volatile uint64_t spin = 0;
  for (int i = 0; i < 50000000; ++i) spin = spin + i;  // some user time
  ASSERT_TRUE(win::GetSystemTimes(&idle1, &kernel1, &user1));
  EXPECT_GE(Value(kernel0), Value(idle0)) << "kernel time includes idle time";
  EXPECT_GE(Value(idle1), Value(idle0));
  EXPECT_GE(Value(kernel1), Value(kernel0));
  EXPECT_GT(Value(user1) + Value(kernel1), Value(user0) + Value(kernel0));
}

}  // namespace
