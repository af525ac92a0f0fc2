/*
 * Exercises TaskThread from outside and from within its own closures: posting order, synchronous
 * calls, nested pumping, both ways of stopping, and a thread that outlasts its time-out. Most
 * tests share one shape: an event or BlockUntilStopping holds the task thread inside a closure,
 * more work is queued behind it, then the hold ends and the outcome is checked. Plain vectors and
 * bools written by closures are read only after a Stop, a RunSync or an event has ordered the two
 * threads; counters that several threads touch are atomic. SyncCallers supplies callers blocked in
 * RunSync on threads of their own.
 */
#include "base/runtime/task_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/debug_output.h"
#include "platform/win/event.h"

namespace {

using qor_base::TaskThread;
using Pending = TaskThread::Pending;

// Holds the task thread inside one closure until Stop has been called, so
// that whatever is posted meanwhile is still queued when Stop decides.
void BlockUntilStopping(TaskThread& thread, win::Event& entered) {
  // A failed ASSERT returns from this helper only; the calling test would carry on.
  ASSERT_TRUE(thread.Post([&] {
    // The closure outlives this call, but its references lead to the caller's thread and event,
    // not to locals of this function.
    entered.Set();
    while (!thread.Stopping()) win::Sleep(1);
  }));
  // Returning only once the closure is running guarantees that everything posted afterwards queues
  // behind it.
  entered.Wait(win::INFINITE);
}

// RunSync calls from threads of their own, recording what each returned.
class SyncCallers {
 public:
  // The results are sized before any caller starts, so each thread writes an element of its own
  // and the vector never reallocates under it. The vector of threads is declared last, so all that
  // the callers touch is constructed before them.
  SyncCallers(TaskThread& thread, int count) : results_(count), ran_(0), calling_(0) {
    for (int i = 0; i < count; ++i) {
      callers_.emplace_back([this, &thread, i] {
        // Counted before RunSync, because RunSync blocks while the task thread is held and the
        // constructor must still see every caller arrive.
        ++calling_;
        results_[i] = thread.RunSync([this] { ++ran_; }) ? 1 : 0;
      });
    }
    // Time for the calls to be queued. One that comes later is refused by
    // Stop instead; what the tests check holds either way.
    while (calling_.load() < count) win::Sleep(1);
    win::Sleep(20);
  }
  // Destroying a joinable std::thread terminates the process. Join skips threads already joined,
  // so a test may call it first and the destructor again.
  ~SyncCallers() { Join(); }
  void Join() {
    for (auto& c : callers_)
      if (c.joinable()) c.join();
  }
  // Meaningful only after Join: until then the callers may still be writing their elements, which
  // are not atomic.
  int returned_true() const {
    int n = 0;
    for (int r : results_) n += r;
    return n;
  }
  int ran() const { return ran_.load(); }

 private:
  std::vector<int> results_;
  std::atomic<int> ran_;
  std::atomic<int> calling_;
  std::vector<std::thread> callers_;
};

TEST(TaskThread, RunsClosuresOfOnePosterInPostingOrderOnItsOwnThread) {
  TaskThread thread("order");
  ASSERT_TRUE(thread.Start());
  EXPECT_NE(thread.ThreadId(), 0u);
  EXPECT_FALSE(thread.IsCurrentThread());
  std::vector<int> seen;  // touched on the task thread only
  bool all_on_thread = true;
  for (int i = 0; i < 10000; ++i) {
    ASSERT_TRUE(thread.Post([&, i] {
      all_on_thread =
          all_on_thread && thread.IsCurrentThread() && win::GetCurrentThreadId() == thread.ThreadId();
      seen.push_back(i);
    }));
  }
  // Stop with kRun finishes the queue and joins the thread, so the closures' vector and flag can
  // be read below without a lock.
  EXPECT_TRUE(thread.Stop(Pending::kRun, win::INFINITE));
  ASSERT_EQ(seen.size(), 10000u);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(seen[i], i);
  EXPECT_TRUE(all_on_thread);
}

TEST(TaskThread, ManyPostersLoseNothingAndEachKeepsItsOrder) {
  constexpr int kPosters = 8;
  constexpr int kEach = 4000;
  TaskThread thread("many");
  ASSERT_TRUE(thread.Start());
  std::vector<int> next(kPosters, 0);  // task thread only
  int out_of_order = 0;
  std::atomic<int> refused{0};
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        if (!thread.Post([&, p, i] {
              // Each poster has its own expected number, as order is promised per poster only. If
              // closure 5 arrives while 4 is expected, one fault is counted and the expectation
              // moves to 6, so a single gap is not counted again for every later closure.
              if (next[p] != i) ++out_of_order;
              next[p] = i + 1;
            }))
          ++refused;
      }
    });
  }
  // All posters finish before Stop is called, so no Post can be refused on account of stopping.
  for (auto& t : posters) t.join();
  EXPECT_TRUE(thread.Stop(Pending::kRun, win::INFINITE));
  EXPECT_EQ(refused.load(), 0);
  EXPECT_EQ(out_of_order, 0);
  for (int p = 0; p < kPosters; ++p) EXPECT_EQ(next[p], kEach) << "poster " << p;
}

TEST(TaskThread, StopThatRunsPendingRunsWhatWasAcceptedAndRefusesTheRest) {
  TaskThread thread("stop-run");
  ASSERT_TRUE(thread.Start());
  win::Event entered(true, false);
  BlockUntilStopping(thread, entered);
  std::atomic<int> ran{0};
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(thread.Post([&] { ++ran; }));
  SyncCallers callers(thread, 3);

  // This call is also what frees the held closure, which loops until Stopping() turns true.
  EXPECT_TRUE(thread.Stop(Pending::kRun, win::INFINITE));
  callers.Join();
  EXPECT_EQ(ran.load(), 100);
  // A caller queued in time counts in both numbers, one refused by Stop in neither, so they agree
  // however the race went.
  EXPECT_EQ(callers.ran(), callers.returned_true()) << "true exactly for the calls that ran";

  std::function<void()> late = [&] { ran += 1000; };
  EXPECT_FALSE(thread.Post(std::move(late)));
  ASSERT_TRUE(late) << "a refused closure stays with its caller";
  late();
  EXPECT_FALSE(thread.RunSync([&] { ran += 1000; }));
  // 100 accepted closures plus the one direct call of late() make 1100; had the refused Post or
  // RunSync run as well, it would be at least 2100.
  EXPECT_EQ(ran.load(), 1100);
}

TEST(TaskThread, StopThatDropsPendingReleasesSyncCallersAndDestroysClosuresUnrun) {
  TaskThread thread("stop-drop");
  ASSERT_TRUE(thread.Start());
  win::Event entered(true, false);
  BlockUntilStopping(thread, entered);
  // Each queued closure owns a copy of the token, so a count back at 1 proves that all of them
  // were destroyed, not merely left unrun.
  auto token = std::make_shared<int>(0);
  std::atomic<int> ran{0};
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(thread.Post([&, token] { ++ran; }));
  SyncCallers callers(thread, 3);

  EXPECT_TRUE(thread.Stop(Pending::kDrop, win::INFINITE));
  callers.Join();
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(callers.returned_true(), 0);
  EXPECT_EQ(callers.ran(), 0);
  EXPECT_EQ(token.use_count(), 1) << "every dropped closure was destroyed";
  EXPECT_FALSE(thread.Post([] {}));
}

TEST(TaskThread, SyncCallRunsOnTheThreadAndInlineWhenAlreadyThere) {
  TaskThread thread("sync");
  ASSERT_TRUE(thread.Start());
  bool on_thread = false;
  ASSERT_TRUE(thread.RunSync([&] { on_thread = thread.IsCurrentThread(); }));
  EXPECT_TRUE(on_thread);

  // From a closure: runs at once, ahead of what was posted before it.
  std::vector<std::string> order;  // task thread only
  // Without the hold, the first closure could finish before "posted after" is queued, and the test
  // would not show that the inline call overtakes queued work.
  win::Event hold(true, false);
  ASSERT_TRUE(thread.Post([&] {
    hold.Wait(win::INFINITE);
    order.push_back("outer");
    // Waiting in the queue here would never end, since the thread would be waiting for itself.
    ASSERT_TRUE(thread.RunSync([&] { order.push_back("inline"); }));
    order.push_back("outer again");
  }));
  ASSERT_TRUE(thread.Post([&] { order.push_back("posted after"); }));
  hold.Set();
  // From another thread: waits behind what was queued before it.
  ASSERT_TRUE(thread.RunSync([&] { order.push_back("sync"); }));
  // The RunSync above has returned, and its closure was the last one queued, so the vector is no
  // longer being written.
  EXPECT_EQ(order, (std::vector<std::string>{"outer", "inline", "outer again", "posted after", "sync"}));
  EXPECT_TRUE(thread.Stop(Pending::kRun, win::INFINITE));
}

TEST(TaskThread, ClosuresPostMoreClosuresThatRunAfterWhatWasQueued) {
  TaskThread thread("chain");
  ASSERT_TRUE(thread.Start());
  std::vector<int> order;  // task thread only
  win::Event hold(true, false);
  // 0 posts 3; 1 and 2 were queued before 3, so run first.
  ASSERT_TRUE(thread.Post([&] {
    hold.Wait(win::INFINITE);
    order.push_back(0);
    EXPECT_TRUE(thread.Post([&] { order.push_back(3); }));
  }));
  ASSERT_TRUE(thread.Post([&] { order.push_back(1); }));
  ASSERT_TRUE(thread.Post([&] { order.push_back(2); }));
  hold.Set();
  // A chain of 1000, each closure posting the next.
  std::atomic<int> links{0};
  win::Event chain_done(true, false);
  std::function<void()> link = [&] {
    if (++links == 1000) {
      chain_done.Set();
      return;
    }
    // Post is given a copy, so the original stays callable. Every copy still refers to the
    // original through its capture, so the original must outlive the whole chain.
    EXPECT_TRUE(thread.Post(std::function<void()>(link)));
  };
  ASSERT_TRUE(thread.Post(std::function<void()>(link)));
  // Stop must not come earlier: it refuses new posts, which would cut the chain before its 1000th
  // link.
  chain_done.Wait(win::INFINITE);
  EXPECT_TRUE(thread.Stop(Pending::kRun, win::INFINITE));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(links.load(), 1000);
}

TEST(TaskThread, RunOneRunsQueuedWorkFromInsideAClosureOnly) {
  TaskThread thread("run-one");
  EXPECT_FALSE(thread.RunOne(0));
  ASSERT_TRUE(thread.Start());
  std::vector<int> order;  // task thread only
  // Starts at the opposite of the expected value, so the check below also fails if the closure
  // never gets this far.
  bool after_queue_empty = true;
  bool stopped_pump = false;
  win::Event hold(true, false);
  win::Event finished(true, false);
  ASSERT_TRUE(thread.Post([&] {
    hold.Wait(win::INFINITE);
    order.push_back(0);
    // Runs 1, 2 and 3 nested inside this closure, which is why they land between 0 and 9 in the
    // order.
    while (thread.RunOne(0)) {
    }
    after_queue_empty = thread.RunOne(20);
    order.push_back(9);
    finished.Set();
  }));
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(thread.Post([&, i] { order.push_back(i); }));
  hold.Set();
  EXPECT_FALSE(thread.RunOne(0)) << "not the task thread";
  finished.Wait(win::INFINITE);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 9}));
  EXPECT_FALSE(after_queue_empty) << "nothing queued within the time-out";

  // A pumping closure learns of Stop and gives up.
  win::Event pumping(true, false);
  ASSERT_TRUE(thread.Post([&] {
    pumping.Set();
    // Nothing is posted after this closure, so only Stop can end the endless wait inside RunOne;
    // if it did not, the Stop below would hang.
    while (!thread.RunOne(win::INFINITE) && !thread.Stopping()) {
    }
    stopped_pump = thread.Stopping();
  }));
  pumping.Wait(win::INFINITE);
  EXPECT_TRUE(thread.Stop(Pending::kRun, win::INFINITE));
  EXPECT_TRUE(stopped_pump);
}

TEST(TaskThread, StopFromInsideAClosureDoesNotWaitForItself) {
  TaskThread thread("stop-inside");
  ASSERT_TRUE(thread.Start());
  std::atomic<int> ran{0};
  bool stop_returned = true;
  bool post_refused = false;
  bool late_kept = false;
  win::Event hold(true, false);
  ASSERT_TRUE(thread.Post([&] {
    hold.Wait(win::INFINITE);
    // On the task thread Stop cannot join, so it reports false, yet from here on new work is
    // refused.
    stop_returned = thread.Stop(Pending::kRun, 0);
    std::function<void()> late = [&] { ran += 1000; };
    post_refused = !thread.Post(std::move(late));
    late_kept = static_cast<bool>(late);
  }));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(thread.Post([&] { ++ran; }));
  hold.Set();
  EXPECT_TRUE(thread.Stop(Pending::kRun, win::INFINITE)) << "the owner's Stop joins it";
  EXPECT_FALSE(stop_returned);
  EXPECT_TRUE(post_refused);
  EXPECT_TRUE(late_kept);
  // The refused closure would have added 1000, so exactly 10 also shows that it did not run.
  EXPECT_EQ(ran.load(), 10) << "what was queued before the inner Stop still ran";
}

TEST(TaskThread, DestructionWithoutStopDropsWhatIsQueuedAndJoins) {
  auto token = std::make_shared<int>(0);
  std::atomic<int> ran{0};
  win::DWORD id = 0;
  {
    // The inner scope ends with the destructor, the only thing here that stops the thread; the
    // counter and the token live outside it to be checked afterwards.
    TaskThread thread("destroyed");
    ASSERT_TRUE(thread.Start());
    id = thread.ThreadId();
    win::Event entered(true, false);
    BlockUntilStopping(thread, entered);
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(thread.Post([&, token] { ++ran; }));
  }
  EXPECT_NE(id, 0u);
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(token.use_count(), 1);
}

TEST(TaskThread, ThreadThatDoesNotEndInTimeIsLetGoAndRunsNothingMore) {
  qor_platform::DebugOutputCapture debug;
  // Shared ownership keeps the event, counter and token alive for closures that a thread left
  // running may still hold.
  auto hold = std::make_shared<win::Event>(true, false);
  auto token = std::make_shared<int>(0);
  auto ran = std::make_shared<std::atomic<int>>(0);
  TaskThread thread("stuck");
  ASSERT_TRUE(thread.Start());
  win::Event entered(true, false);
  ASSERT_TRUE(thread.Post([hold, &entered] {
    entered.Set();
    hold->Wait(win::INFINITE);
  }));
  entered.Wait(win::INFINITE);
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(thread.Post([ran, token] { ++*ran; }));
  SyncCallers callers(thread, 2);

  EXPECT_FALSE(thread.Stop(Pending::kRun, 50));
  callers.Join();  // released although the thread is stuck
  EXPECT_EQ(callers.returned_true(), 0);
  // The expected text is built from the thread's name, its id and the time-out given to Stop.
  EXPECT_NE(debug.Text().find("stuck: thread " + std::to_string(thread.ThreadId()) +
                              " did not end within 50 ms"),
            std::string::npos)
      << debug.Text();

  hold->Set();
  while (!thread.Stop(Pending::kRun, 0)) win::Sleep(1);  // a later Stop tells whether it has ended
  EXPECT_EQ(ran->load(), 0) << "a thread let go runs nothing more";
  EXPECT_EQ(callers.ran(), 0);
  EXPECT_EQ(token.use_count(), 1) << "its closures were dropped as it reached them";
}

TEST(TaskThread, RunsOnceAndRefusesWorkOutsideItsLife) {
  TaskThread never("never");
  EXPECT_FALSE(never.Post([] {}));
  EXPECT_FALSE(never.RunSync([] {}));
  EXPECT_EQ(never.ThreadId(), 0u);
  // With no thread to wait for, a time-out of 0 is enough, and the object still counts as stopped.
  EXPECT_TRUE(never.Stop(Pending::kRun, 0));
  EXPECT_FALSE(never.Start()) << "stopped before it started";

  TaskThread once("once");
  ASSERT_TRUE(once.Start());
  EXPECT_FALSE(once.Start());
  // Calling an empty std::function throws, so it is turned away here instead of failing later on
  // the task thread.
  EXPECT_FALSE(once.Post(std::function<void()>())) << "an empty closure";
  EXPECT_FALSE(once.RunSync(std::function<void()>()));
  EXPECT_FALSE(once.Stopping());
  EXPECT_TRUE(once.Stop(Pending::kDrop, win::INFINITE));
  EXPECT_TRUE(once.Stopping());
  EXPECT_TRUE(once.Stop(Pending::kDrop, win::INFINITE)) << "a second Stop finds it ended";
  EXPECT_FALSE(once.Start());
}

}  // namespace
