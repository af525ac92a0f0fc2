// The main thread's queue: tasks from many threads run on the main thread
// only, each thread's in order, only while it pumps; after the stop none
// runs and every one is released; dispatching outside the runtime, from a
// task, beyond the queue's bound; pumping, waiting and stopping from the
// wrong thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win/debug_output.h"
#include "platform/win/thread.h"
#include "platform/xpcom/main_thread.h"
#include "platform/xpcom/runnable.h"

namespace {

using namespace xpcom;

// What the probes saw. `ran` and `in_pump` belong to the main thread.
struct Log {
  // Taken when the Log is built, so the fixture has to be built on the thread that pumps; gtest
  // builds it on the thread that runs the test body.
  const win::DWORD main_thread = win::GetCurrentThreadId();
  bool in_pump = false;
  std::vector<std::pair<int, int>> ran;  // (dispatching thread, its sequence number)
  // Atomic because the runs it counts may happen on any thread; ran has no guard, so a misplaced
  // run is counted here and not recorded there.
  std::atomic<int> misplaced{0};         // runs off the main thread or outside a pump
  std::atomic<int> made{0};
  std::atomic<int> destroyed{0};
};

// Counts itself in when built and out when destroyed, so equal totals mean that no task leaked,
// whether it ran, was refused or was dropped from the queue.
class Probe : public nsRunnable {
 public:
  Probe(Log* log, int thread, int sequence) : log_(log), thread_(thread), sequence_(sequence) {
    ++log_->made;
  }
  nsresult Run() override {
    // The thread is tested first: off the main thread the condition is already true, and in_pump,
    // a plain bool owned by the main thread, is not read.
    if (win::GetCurrentThreadId() != log_->main_thread || !log_->in_pump) {
      ++log_->misplaced;
    } else {
      log_->ran.emplace_back(thread_, sequence_);
    }
    return NS_OK;
  }

 protected:
  ~Probe() override { ++log_->destroyed; }

 private:
  Log* const log_;
  const int thread_;
  const int sequence_;
};

// Raises in_pump for exactly the time of the call, which lets a probe tell a run inside a pump
// from one at any other moment. Call it on the main thread only.
size_t Pump(Log& log) {
  log.in_pump = true;
  size_t ran = qor_platform::ProcessMainThreadEvents();
  log.in_pump = false;
  return ran;
}

constexpr int kThreads = 8;

class MainThread : public ::testing::Test {
 protected:
  // A start is refused while the runtime runs, so a test that stops it starts it again and leaves
  // the one stop to TearDown.
  void SetUp() override { ASSERT_TRUE(qor_platform::StartComponentRuntime()); }
  void TearDown() override {
    // The stop releases what is still queued, so it has to come before the two counts are
    // compared. Threads that dispatch must be joined by then, or the counts could still move.
    qor_platform::StopComponentRuntime();
    EXPECT_EQ(log_.destroyed, log_.made) << "every task was released";
    EXPECT_EQ(log_.misplaced, 0);
  }
  Log log_;
};

TEST_F(MainThread, TasksFromEightThreadsRunOnTheMainThreadInOrderOnlyWhileItPumps) {
  // First nothing pumps: the threads end with every task still waiting.
  std::vector<std::thread> threads;
  std::atomic<int> refused{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i)
        if (NS_DispatchToMainThread(new Probe(&log_, t, i)) != NS_OK) ++refused;
    });
  }
  // After the joins nothing else dispatches, so the queue holds exactly 8 * 100 = 800 tasks and
  // the single pump below must run them all.
  for (std::thread& t : threads) t.join();
  threads.clear();
  EXPECT_TRUE(log_.ran.empty());
  EXPECT_EQ(Pump(log_), kThreads * 100u);

  // Then the main thread pumps while the threads dispatch.
  constexpr int kEach = 3000;
  // Counts the threads that have finished dispatching. This phase queues at most 8 * 3000 = 24000
  // tasks, below the queue's bound of 100000, so no refusal is expected.
  std::atomic<int> done{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 100; i < 100 + kEach; ++i)
        if (NS_DispatchToMainThread(new Probe(&log_, t, i)) != NS_OK) ++refused;
      ++done;
    });
  }
  // Finished threads are not enough, since their last tasks may still be queued; the loop also
  // waits for all 8 * 3100 = 24800 runs, those of the first phase included.
  while (done < kThreads || log_.ran.size() < kThreads * (100u + kEach)) {
    // The wait is limited to 10 ms so that the loop comes back to check done even when no new task
    // arrives.
    qor_platform::WaitForMainThreadEvents(10);
    Pump(log_);
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(refused, 0);
  ASSERT_EQ(log_.ran.size(), kThreads * (100u + kEach));
  // The next sequence number expected from each thread. The second phase numbers on from 100, so
  // one counter starting at 0 covers both phases, and a lost, repeated or swapped task shows as a
  // mismatch.
  std::vector<int> next(kThreads, 0);
  for (const auto& [thread, sequence] : log_.ran) {
    EXPECT_EQ(sequence, next[thread]) << "thread " << thread << "'s tasks in dispatch order";
    next[thread] = sequence + 1;
  }
}

TEST_F(MainThread, AfterTheStopNoneRunsAndEveryOneIsReleased) {
  std::atomic<int> dispatched{0};
  std::atomic<int> accepted_after_refusal{0};
  std::atomic<int> other_answers{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      int refusals = 0;
      // Only answers of NS_ERROR_FAILURE count towards the 200, so each thread is still
      // dispatching when the stop comes and goes on well past it.
      for (int i = 0; refusals < 200; ++i) {
        nsresult rv = NS_DispatchToMainThread(new Probe(&log_, t, i));
        ++dispatched;
        if (rv == NS_ERROR_FAILURE) {
          ++refusals;
        } else if (refusals > 0) {
          // Reached by any answer other than NS_ERROR_FAILURE once this thread has been refused, a
          // full queue included: after the stop no other answer is right.
          ++accepted_after_refusal;
        } else if (rv != NS_OK && rv != NS_ERROR_OUT_OF_MEMORY) {
          // A full queue refuses too: eight threads fill it while a loaded
          // machine holds the main thread off between two pumps.
          ++other_answers;
        }
      }
    });
  }
  while (dispatched < kThreads * 500) Pump(log_);
  // At least 8 * 500 = 4000 dispatches have been made by now, and the threads go on during the
  // call, so the stop meets both queued tasks and new ones.
  ASSERT_TRUE(qor_platform::StopComponentRuntime()) << "with tasks still queued and more coming";
  // Read after the stop has returned; from here on the number must not change, neither while the
  // threads still dispatch nor after they are joined.
  const size_t ran_before_the_stop = log_.ran.size();
  EXPECT_EQ(Pump(log_), 0u);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(Pump(log_), 0u);
  EXPECT_EQ(log_.ran.size(), ran_before_the_stop) << "none ran after the stop";
  EXPECT_EQ(accepted_after_refusal, 0) << "once refused, every later dispatch is refused";
  EXPECT_EQ(other_answers, 0);
  EXPECT_EQ(log_.destroyed, log_.made) << "those queued and those refused were all released";
  // Gives TearDown a running runtime to stop.
  ASSERT_TRUE(qor_platform::StartComponentRuntime());
}

TEST_F(MainThread, DispatchingOutsideTheRuntimeOrWrongly) {
  ASSERT_TRUE(qor_platform::StopComponentRuntime());
  EXPECT_EQ(NS_DispatchToMainThread(new Probe(&log_, 0, 0)), NS_ERROR_FAILURE);
  // The probe was passed without a reference of the test's own, so the refusal itself has to
  // destroy it.
  EXPECT_EQ(log_.destroyed, 1) << "a task nobody holds is released";
  ASSERT_TRUE(qor_platform::StartComponentRuntime());

  EXPECT_EQ(NS_DispatchToMainThread(nullptr), NS_ERROR_INVALID_ARG);
  // The second argument must be 0 here; 1 is refused although the task itself is good.
  EXPECT_EQ(NS_DispatchToMainThread(new Probe(&log_, 0, 1), 1), NS_ERROR_INVALID_ARG);
  EXPECT_EQ(log_.destroyed, 2);
  // A task its caller holds stays the caller's after a refusal.
  Probe* held = new Probe(&log_, 0, 2);
  // The test's own reference. It keeps the probe alive through the refusal, so destroyed stays at
  // 2 and the same object can be dispatched again below.
  held->AddRef();
  EXPECT_EQ(NS_DispatchToMainThread(held, 1), NS_ERROR_INVALID_ARG);
  EXPECT_EQ(log_.destroyed, 2);
  EXPECT_EQ(NS_DispatchToMainThread(held), NS_OK);
  // Leaves the queue's reference as the last one: the probe lives until the pump has run it, and
  // only then does destroyed go from 2 to 3.
  held->Release();
  EXPECT_EQ(log_.destroyed, 2) << "the queue holds it";
  EXPECT_EQ(Pump(log_), 1u);
  EXPECT_EQ(log_.destroyed, 3);
}

TEST_F(MainThread, OtherThreadsCannotPumpWaitOrStop) {
  // With a task waiting, a false answer from the wait below comes from the wrong thread and not
  // from an empty queue.
  ASSERT_EQ(NS_DispatchToMainThread(new Probe(&log_, 0, 0)), NS_OK);
  // Each starts at the opposite of the answer expected, so a call that was not made would fail the
  // checks.
  size_t ran = 1;
  bool waited = true, stopped = true;
  std::thread other([&] {
    ran = qor_platform::ProcessMainThreadEvents();
    waited = qor_platform::WaitForMainThreadEvents(0);
    stopped = qor_platform::StopComponentRuntime();
  });
  // The join orders the other thread's writes before the reads below, which is why these plain
  // variables need no lock.
  other.join();
  EXPECT_EQ(ran, 0u);
  EXPECT_FALSE(waited);
  EXPECT_FALSE(stopped);
  EXPECT_TRUE(qor_platform::ComponentRuntimeRunning());
  EXPECT_EQ(Pump(log_), 1u);
}

// Dispatches a probe when it runs, and tries to stop the runtime under its pump.
class Chain : public nsRunnable {
 public:
  explicit Chain(Log* log) : log_(log) {}
  nsresult Run() override {
    stopped_under_pump = qor_platform::StopComponentRuntime();
    return NS_DispatchToMainThread(new Probe(log_, 1, 0));
  }
  // Starts true, so the test also fails if Run was not called.
  bool stopped_under_pump = true;

 private:
  Log* const log_;
};

TEST_F(MainThread, WorkDispatchedByATaskWaitsForTheNextPump) {
  Chain* chain = new Chain(&log_);
  // Keeps the object alive after the queue lets go of it, since stopped_under_pump is read once
  // the pump is over.
  chain->AddRef();
  ASSERT_EQ(NS_DispatchToMainThread(chain), NS_OK);
  // One and not two: the probe that the chain dispatches while it runs is left in the queue, or a
  // task that keeps dispatching could hold the pump for ever.
  EXPECT_EQ(Pump(log_), 1u);
  EXPECT_FALSE(chain->stopped_under_pump);
  chain->Release();
  EXPECT_TRUE(log_.ran.empty());
  // A wait of 0 ms does not block; it answers true because the chain's probe is already queued.
  EXPECT_TRUE(qor_platform::WaitForMainThreadEvents(0));
  EXPECT_EQ(Pump(log_), 1u);
  EXPECT_EQ(log_.ran.size(), 1u);
}

TEST_F(MainThread, TheQueueIsBounded) {
  // Set up before the queue fills, so that it catches what the first refusal writes.
  qor_platform::DebugOutputCapture output;
  for (size_t i = 0; i < qor_platform::kMaxQueuedRunnables; ++i)
    ASSERT_EQ(NS_DispatchToMainThread(new Probe(&log_, 0, static_cast<int>(i))), NS_OK);
  // The queue holds its 100000 tasks, so this one and the next are refused and released at once.
  // Two refusals are made to show that the message comes only once.
  EXPECT_EQ(NS_DispatchToMainThread(new Probe(&log_, 0, -1)), NS_ERROR_OUT_OF_MEMORY);
  EXPECT_EQ(NS_DispatchToMainThread(new Probe(&log_, 0, -1)), NS_ERROR_OUT_OF_MEMORY);
  EXPECT_EQ(log_.destroyed, 2);
  EXPECT_EQ(
      output.Text(),
      "NS_DispatchToMainThread: 100000 tasks wait for the main thread; more are refused until it pumps")
      << "said once";
  // Runs the accepted tasks only, and the dispatch after it shows that a drained queue takes tasks
  // again.
  EXPECT_EQ(Pump(log_), qor_platform::kMaxQueuedRunnables);
  EXPECT_EQ(NS_DispatchToMainThread(new Probe(&log_, 0, 0)), NS_OK);
}

TEST_F(MainThread, AWaitEndsWhenAnotherThreadDispatches) {
  EXPECT_FALSE(qor_platform::WaitForMainThreadEvents(20)) << "nothing queued";
  win::Thread worker;
  ASSERT_TRUE(worker.Start([&] {
    // Gives the main thread time to enter its wait first. The result does not depend on it: a task
    // queued earlier would end the wait just the same.
    win::Sleep(20);
    // The answer travels back as the thread's exit code, and the main thread checks it after the
    // join.
    return NS_DispatchToMainThread(new Probe(&log_, 0, 0)) == NS_OK ? 0u : 1u;
  }));
  // Without a time limit, only the worker's dispatch can make this return true.
  EXPECT_TRUE(qor_platform::WaitForMainThreadEvents(win::INFINITE));
  EXPECT_EQ(Pump(log_), 1u);
  ASSERT_TRUE(worker.Join(10000));
  EXPECT_EQ(worker.ExitCode(), 0u);
}

}  // namespace
