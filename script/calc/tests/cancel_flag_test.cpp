// A task's cancel flag: hooks called once, at once when attached late, never
// after Detach; the proxy link cancels its proxy.
#include <gtest/gtest.h>

#include <thread>

#include "core/command/cmd_invoke_proxy.h"
#include "script/calc/cancel_flag.h"

namespace {

using qor_calculate::CancelFlag;

struct CountingHook : qor_calculate::CancelHook {
  void OnCancel() override { ++calls; }
  int calls = 0;
};

TEST(CancelFlagTest, HooksAreCalledOnceAndNeverAfterDetach) {
  CancelFlag flag;
  CountingHook attached, detached, late;
  flag.Attach(&attached);
  flag.Attach(&attached);  // held once
  flag.Attach(&detached);
  flag.Detach(&detached);
  EXPECT_FALSE(flag.IsCancelled());
  bool first = false;
  std::thread([&] { first = flag.Cancel(); }).join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(flag.IsCancelled());
  EXPECT_FALSE(flag.Cancel()) << "set before";
  EXPECT_EQ(attached.calls, 1);
  EXPECT_EQ(detached.calls, 0);
  flag.Attach(&late);
  EXPECT_EQ(late.calls, 1) << "attached to a cancelled flag: called at once";
  flag.Detach(&late);
  flag.Detach(&attached);
}

TEST(CancelFlagTest, TheProxyLinkCancelsItsProxyOnlyWhileItLives) {
  CancelFlag flag;
  cmd_system::CmdInvokeProxy linked(nullptr), unlinked(nullptr);
  { qor_calculate::ProxyCancelLink gone(flag, unlinked); }
  qor_calculate::ProxyCancelLink link(flag, linked);
  flag.Cancel();
  EXPECT_TRUE(linked.IsCancelled());
  EXPECT_FALSE(unlinked.IsCancelled());
  // A link made on a cancelled flag cancels at once.
  cmd_system::CmdInvokeProxy late(nullptr);
  qor_calculate::ProxyCancelLink late_link(flag, late);
  EXPECT_TRUE(late.IsCancelled());
}

}  // namespace
