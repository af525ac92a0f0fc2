/*
 * Takes win::Thread through start, join, restart and abandonment. Events hold a thread at a known
 * point, so the checks on a running thread do not depend on timing. The ended event can be waited
 * on alone or beside others, and Join still gives the result afterwards.
 */
#include "platform/win/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "platform/win/debug_output.h"

namespace {

TEST(Thread, JoinGivesTheExitCodeAndEndsTheEndedEvent) {
  win::Thread t;
  EXPECT_EQ(t.Id(), 0u);
  win::DWORD inner_id = 0;
  ASSERT_TRUE(t.Start([&] {
    inner_id = win::GetCurrentThreadId();
    return 7u;
  }));
  EXPECT_NE(t.Id(), 0u);
  EXPECT_TRUE(t.Join(win::INFINITE));
  EXPECT_EQ(t.ExitCode(), 7u);
  EXPECT_EQ(inner_id, t.Id());
  EXPECT_FALSE(t.Running());
  EXPECT_EQ(t.Ended()->Wait(0), win::WAIT_OBJECT_0);
  win::DWORD first_id = t.Id();
  win::Event hold(true, false);
  ASSERT_TRUE(t.Start([&] { return hold.Wait(win::INFINITE) == win::WAIT_OBJECT_0 ? 5u : 0u; }))
      << "a joined Thread may run again";
  EXPECT_NE(t.Id(), first_id);
  // The refused Start must not disturb the running thread: the exit code below is 5, not 0.
  EXPECT_FALSE(t.Start([] { return 0u; })) << "but not while it runs";
  hold.Set();
  EXPECT_TRUE(t.Join(win::INFINITE));
  EXPECT_EQ(t.ExitCode(), 5u);
}

TEST(Thread, IdsAreUniqueAndNotZero) {
  std::vector<win::Thread> threads(8);
  std::set<win::DWORD> ids = {win::GetCurrentThreadId()};
  for (auto& t : threads) {
    ASSERT_TRUE(t.Start([] { return 0u; }));
    ids.insert(t.Id());
  }
  for (auto& t : threads) EXPECT_TRUE(t.Join(win::INFINITE));
  // Eight threads and the calling one. Some may have ended before the next started, so this also
  // needs ids not to be reused meanwhile.
  EXPECT_EQ(ids.size(), 9u);
  EXPECT_EQ(ids.count(0), 0u);
}

TEST(Thread, ThreadThatDoesNotEndInTimeIsLoggedAndDetached) {
  qor_platform::DebugOutputCapture debug;
  // The lambda shares ownership, because the detached thread may still be inside Set when the last
  // wait returns and this test's locals go.
  auto release = std::make_shared<win::Event>(true, false);
  auto finished = std::make_shared<win::Event>(true, false);
  {
    win::Thread t;
    ASSERT_TRUE(t.Start([release, finished] {
      release->Wait(win::INFINITE);
      finished->Set();
      return 2u;
    }));
    EXPECT_FALSE(t.Join(20));
    EXPECT_TRUE(t.Running());
    EXPECT_FALSE(t.JoinOrAbandon(30, "CCmdThread"));
  }
  EXPECT_NE(debug.Text().find("CCmdThread: thread "), std::string::npos);
  EXPECT_NE(debug.Text().find(" did not end within 30 ms, detached\n"), std::string::npos);
  // The abandoned thread still runs safely to its end.
  release->Set();
  EXPECT_EQ(finished->Wait(5000), win::WAIT_OBJECT_0);
}

TEST(Thread, EndedEventJoinsAMultipleWait) {
  win::Thread a, b;
  win::Event go(true, false);
  ASSERT_TRUE(a.Start([&] { return go.Wait(win::INFINITE) == win::WAIT_OBJECT_0 ? 1u : 0u; }));
  ASSERT_TRUE(b.Start([] { return 3u; }));
  win::Event* ends[] = {a.Ended(), b.Ended()};
  EXPECT_EQ(win::WaitForMultipleObjects(2, ends, false, 5000), win::WAIT_OBJECT_0 + 1);
  go.Set();
  // The wait above already returned for b's event, which must still be signalled here for both to
  // count as ended.
  EXPECT_EQ(win::WaitForMultipleObjects(2, ends, true, 5000), win::WAIT_OBJECT_0);
  EXPECT_TRUE(a.Join(0));
  EXPECT_EQ(a.ExitCode(), 1u);
}

}  // namespace
