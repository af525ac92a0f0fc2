// A posting thread keeps the queue it posted to last; these check that the
// kept queue never lets a post reach a window or thread that is gone.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/last_error.h"
#include "platform/win/tests/window_fixture.h"

namespace {

using namespace wintest;

// GetLastError after a failed post, 0 after a post that went.
DWORD PostOutcome(HWND hwnd) {
  SetLastError(0);
  return PostMessage(hwnd, kPing, 0, 0) ? 0 : GetLastError();
}

TEST(PostTarget, PostsToDestroyedWindowsFailWhileTheirSiblingsStillGetThem) {
  HWND a = MakeWindow(), b = MakeWindow(), c = MakeWindow();
  Event step(false, false), done(false, false);
  std::vector<DWORD> outcomes;
  Thread poster;
  poster.Start([&] {
    outcomes.push_back(PostOutcome(a));
    outcomes.push_back(PostOutcome(a));  // through the kept queue
    done.Set();
    step.Wait(INFINITE);  // a and c destroyed meanwhile
    outcomes.push_back(PostOutcome(a));
    outcomes.push_back(PostOutcome(b));
    outcomes.push_back(PostOutcome(b));
    done.Set();
    step.Wait(INFINITE);  // b destroyed
    outcomes.push_back(PostOutcome(b));
    return 0u;
  });
  done.Wait(INFINITE);
  DestroyWindow(a);
  DestroyWindow(c);
  step.Set();
  done.Wait(INFINITE);
  Log::Get().Clear();
  Pump();
  EXPECT_EQ(Log::Get().Count(b, kPing), 2);
  EXPECT_EQ(Log::Get().Count(a, kPing), 0);
  DestroyWindow(b);
  step.Set();
  poster.Join(INFINITE);
  const std::vector<DWORD> expected{0, 0, ERROR_INVALID_WINDOW_HANDLE, 0, 0, ERROR_INVALID_WINDOW_HANDLE};
  EXPECT_EQ(outcomes, expected);
  Pump();
}

TEST(PostTarget, PostsFailOnceTheOwnerThreadHasEnded) {
  WindowThread owner;
  HWND hwnd = owner.hwnd();
  DWORD id = owner.thread().Id();
  EXPECT_EQ(PostOutcome(hwnd), 0u);
  EXPECT_EQ(PostOutcome(hwnd), 0u);
  EXPECT_TRUE(PostThreadMessage(id, kPing, 0, 0));
  owner.Stop();
  EXPECT_EQ(PostOutcome(hwnd), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessage(id, kPing, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

}  // namespace
