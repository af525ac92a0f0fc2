/*
 * Exercises how ThreadChecker binds: to its maker, to the next asker after a detach, and to a
 * single winner when several threads ask at once. The tests ask through short-lived threads and
 * join them before looking at the answers.
 */
#include "platform/debug/thread_checker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using qor_platform::ThreadChecker;

// Joining before the return makes the write to `valid` visible here. Since it starts true, a false
// can only come from the checker.
bool AskFromAnotherThread(const ThreadChecker& checker) {
  bool valid = true;
  std::thread other([&] { valid = checker.CalledOnValidThread(); });
  other.join();
  return valid;
}

TEST(ThreadChecker, BelongsToTheThreadThatMadeIt) {
  ThreadChecker checker;
  EXPECT_TRUE(checker.CalledOnValidThread());
  EXPECT_FALSE(AskFromAnotherThread(checker));
  EXPECT_TRUE(checker.CalledOnValidThread()) << "a refused thread does not take it over";
}

TEST(ThreadChecker, DetachedCheckerBindsToTheNextThreadThatAsks) {
  ThreadChecker checker;
  checker.DetachFromThread();
  EXPECT_TRUE(AskFromAnotherThread(checker));
  EXPECT_FALSE(checker.CalledOnValidThread()) << "the maker lost it to the first thread that asked";
  EXPECT_FALSE(AskFromAnotherThread(checker));

  checker.DetachFromThread();
  EXPECT_TRUE(checker.CalledOnValidThread()) << "detaching again lets it come back";
}

TEST(ThreadChecker, ThreadsAskingAtOnceBindExactlyOne) {
  for (int round = 0; round < 20; ++round) {
    ThreadChecker checker;
    checker.DetachFromThread();
    // Holds the threads back until all eight exist, so that their first questions overlap; twenty
    // rounds give a race more chances to show.
    std::atomic<bool> go{false};
    std::atomic<int> valid{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        // Asking twice: the bound thread stays valid, the others stay refused.
        if (checker.CalledOnValidThread() && checker.CalledOnValidThread()) ++valid;
      });
    }
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(valid.load(), 1) << "round " << round;
    // One of the eight bound the checker, so even its maker is refused now.
    EXPECT_FALSE(checker.CalledOnValidThread());
  }
}

}  // namespace
