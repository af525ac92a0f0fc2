// Posted and sent messages across two threads, against two queues doing the
// same work in the same run. Neither looks the window up, checks its
// generation, keeps a limit, keeps the retrieval order of sent, posted,
// input, paint and timer messages, or lets a blocked sender handle sends.
// The plain mutex and condition-variable queue (a peer) takes one message
// per lock and its receiver sleeps as soon as the queue is empty. The
// spin-sleep queue (the floor) waits as ours does and no more: a spin of up
// to 20 microseconds before sleeping, a wake only for a thread that sleeps,
// everything queued taken in one step, and an answer handed to a spinning
// sender without a lock. Both it and ours signal the end of a posted batch
// through the same Answer, so that the harness weighs alike on both.
//
// The time a cache line takes between two processors differs up to
// eightfold between pairs on the machines these run on (virtual processors
// spread over several core complexes), and a pair of busy threads keeps its
// processors while it runs: a repetition on one pair of threads measured the
// pair it landed on more than the queue. So every case runs in rounds, each
// on a new receiver and a new sender thread, timed from the sender after a
// batch that warms both, and a repetition is the mean of many rounds, many
// placements.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <time.h>

#include "platform/win/event.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "platform/win/window.h"

namespace {

constexpr int kBatch = 1000;
constexpr win::UINT kWork = win::WM_USER + 1;

// Its own spin, as long as ours: up to 20 microseconds of pauses, the clock
// read every 64 looks.
template <typename Done>
bool SpinUpTo20us(Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
      __builtin_ia32_pause();
    }
    if (std::chrono::steady_clock::now() >= until) return done();
  }
}

// A lock that two busy threads meet on, held for a few instructions: it spins
// a moment before it sleeps, as the lock of ours does.
void SpinBeforeSleeping(std::mutex& mutex) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
  pthread_mutex_init(mutex.native_handle(), &attr);  // not yet used
  pthread_mutexattr_destroy(&attr);
}

// A one-shot answer: the waiter spins on it, then sleeps; the answerer takes
// the sleeper's lock and wakes it only when it went to sleep.
class Answer {
 public:
  void Set(intptr_t value) {
    value_ = value;
    if (state_.exchange(kAnswered, std::memory_order_acq_rel) == kSleeping) {
      std::lock_guard<std::mutex> lock(mutex_);
      cv_.notify_one();
    }
  }
  intptr_t Wait() {
    if (!SpinUpTo20us([&] { return state_.load(std::memory_order_acquire) == kAnswered; })) {
      std::unique_lock<std::mutex> lock(mutex_);
      int expected = kWaiting;
      if (state_.compare_exchange_strong(expected, kSleeping, std::memory_order_acq_rel))
        cv_.wait(lock, [&] { return state_.load(std::memory_order_acquire) == kAnswered; });
    }
    state_.store(kWaiting, std::memory_order_relaxed);  // ready for the next
    return value_;
  }

 private:
  enum { kWaiting, kSleeping, kAnswered };
  std::atomic<int> state_{kWaiting};
  intptr_t value_ = 0;
  std::mutex mutex_;
  std::condition_variable cv_;
};

// --- ours: a window on a thread that pumps GetMessage -----------------------

Answer* g_batch_done = nullptr;  // of the one window thread there is at a time

win::LRESULT BenchProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == kWork) {
    if (wParam == 1) g_batch_done->Set(0);  // last of a posted batch
    return lParam + 1;
  }
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

class WindowThread {
 public:
  WindowThread() {
    static const bool registered = [] {
      win::WNDCLASS wc{};
      wc.lpfnWndProc = BenchProc;
      wc.lpszClassName = "BenchWindow";
      return win::RegisterClass(&wc) != 0;
    }();
    (void)registered;
    g_batch_done = &done_;
    win::Event ready(true, false);
    thread_.Start([this, &ready] {
      hwnd_ = win::CreateWindow("BenchWindow", "", 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr);
      ready.Set();
      win::MSG m;
      while (win::GetMessage(&m, nullptr, 0, 0) > 0) win::DispatchMessage(&m);
      return 0u;
    });
    ready.Wait(win::INFINITE);
  }
  ~WindowThread() {
    win::PostThreadMessage(thread_.Id(), win::WM_QUIT, 0, 0);
    thread_.Join(win::INFINITE);
  }
  void Post(uintptr_t wParam, intptr_t lParam) { win::PostMessage(hwnd_, kWork, wParam, lParam); }
  intptr_t Send(uintptr_t wParam, intptr_t lParam) { return win::SendMessage(hwnd_, kWork, wParam, lParam); }
  void WaitBatch() { done_.Wait(); }

 private:
  Answer done_;
  win::Thread thread_;
  win::HWND hwnd_ = nullptr;
};

// --- baseline: a deque under a mutex with condition variables ---------------

// The same record a posted message carries (window, message, parameters,
// time stamp, point), so that both queues move the same bytes between the
// threads; the reply pointer is extra.
struct Request {
  win::MSG msg;
  intptr_t* reply;  // null for a posted request
};

win::MSG MakeMsg(uintptr_t wParam, intptr_t lParam) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);  // the clock of the tick count
  auto ms = static_cast<win::DWORD>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
  return win::MSG{nullptr, kWork, wParam, lParam, ms, win::POINT{0, 0}};
}

class PlainQueueThread {
 public:
  PlainQueueThread() : worker_([this] { Run(); }) {}
  ~PlainQueueThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_one();
    worker_.join();
  }
  void Post(uintptr_t wParam, intptr_t lParam) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(Request{MakeMsg(wParam, lParam), nullptr});
    }
    cv_.notify_one();
  }
  intptr_t Send(uintptr_t wParam, intptr_t lParam) {
    intptr_t reply = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    replied_ = false;
    queue_.push_back(Request{MakeMsg(wParam, lParam), &reply});
    cv_.notify_one();
    reply_cv_.wait(lock, [this] { return replied_; });
    return reply;
  }
  void WaitBatch() {
    std::unique_lock<std::mutex> lock(mutex_);
    reply_cv_.wait(lock, [this] { return batch_done_; });
    batch_done_ = false;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      Request r = queue_.front();
      queue_.pop_front();
      lock.unlock();
      intptr_t result = r.msg.lParam + 1;
      lock.lock();
      if (r.reply) {
        *r.reply = result;
        replied_ = true;
        reply_cv_.notify_one();
      } else if (r.msg.wParam == 1) {
        batch_done_ = true;
        reply_cv_.notify_one();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_, reply_cv_;
  std::deque<Request> queue_;
  bool stop_ = false, replied_ = false, batch_done_ = false;
  std::thread worker_;
};


// --- floor: a spin-then-sleep queue, the waiting policy without the rules --

class SpinSleepQueueThread {
 public:
  SpinSleepQueueThread() {
    SpinBeforeSleeping(mutex_);
    worker_ = std::thread([this] { Run(); });
  }
  ~SpinSleepQueueThread() {
    Push(Item{MakeMsg(0, 0), nullptr}, true);
    worker_.join();
  }
  void Post(uintptr_t wParam, intptr_t lParam) { Push(Item{MakeMsg(wParam, lParam), nullptr}, false); }
  intptr_t Send(uintptr_t wParam, intptr_t lParam) {
    Push(Item{MakeMsg(wParam, lParam), &answer_}, false);
    return answer_.Wait();
  }
  void WaitBatch() { batch_done_.Wait(); }

 private:
  struct Item {
    win::MSG msg;
    Answer* answer;  // null for a posted message
  };

  void Push(const Item& item, bool stop) {
    bool wake;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(item);
      count_.store(queue_.size(), std::memory_order_release);
      if (stop) stop_ = true;
      wake = sleeping_;
      sleeping_ = false;
    }
    if (wake) cv_.notify_one();
  }
  void Run() {
    std::vector<Item> taken;
    for (;;) {
      bool stop;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (queue_.empty()) {
          lock.unlock();
          SpinUpTo20us([&] { return count_.load(std::memory_order_acquire) > 0; });
          lock.lock();
          while (queue_.empty()) {
            sleeping_ = true;
            cv_.wait(lock);
          }
        }
        taken.swap(queue_);
        count_.store(0, std::memory_order_relaxed);
        stop = stop_;
      }
      for (const Item& item : taken) {
        intptr_t result = item.msg.lParam + 1;
        if (item.answer) {
          item.answer->Set(result);
        } else if (item.msg.wParam == 1) {
          batch_done_.Set(0);
        }
      }
      taken.clear();
      if (stop) return;
    }
  }

  std::mutex mutex_;  // the queue lock
  std::condition_variable cv_;
  std::vector<Item> queue_;
  std::atomic<size_t> count_{0};  // queue_.size(), for the receiver's spin
  bool sleeping_ = false;
  bool stop_ = false;
  Answer answer_;  // one sending thread
  Answer batch_done_;
  std::thread worker_;
};


// --- the rounds: the same for every queue ---------------------------------

constexpr int kPostBatchesPerRound = 16;  // a few milliseconds of posts
constexpr int kSendBatchesPerRound = 4;   // as long, of sends

template <typename Queue>
void PostBatch(Queue& queue) {
  for (int i = kBatch; i >= 1; --i) queue.Post(static_cast<uintptr_t>(i), 0);
  queue.WaitBatch();
}

template <typename Queue>
void SendBatch(Queue& queue) {
  intptr_t sum = 0;
  for (int i = 0; i < kBatch; ++i) sum += queue.Send(2, i);
  benchmark::DoNotOptimize(sum);
}

// One round an iteration: a new receiver (Queue) and a new sending thread,
// one batch to warm both (rings grown, records made, the sender's own queue
// made), then `batches` timed batches.
template <typename Queue, void (*Batch)(Queue&)>
void Rounds(benchmark::State& state, int batches, const char* label) {
  for (auto _ : state) {
    Queue queue;
    double seconds = 0;
    std::thread sender([&] {
      Batch(queue);
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < batches; ++i) Batch(queue);
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    sender.join();
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * batches * kBatch);
  if (label) state.SetLabel(label);
}

constexpr const char* kPeer = "peer";
constexpr const char* kFloor = "floor: spin then sleep, wake a sleeper, drain per lock";

void PostQor(benchmark::State& state) { Rounds<WindowThread, PostBatch>(state, kPostBatchesPerRound, nullptr); }
void PostPlain(benchmark::State& state) { Rounds<PlainQueueThread, PostBatch>(state, kPostBatchesPerRound, kPeer); }
void PostSpinSleep(benchmark::State& state) {
  Rounds<SpinSleepQueueThread, PostBatch>(state, kPostBatchesPerRound, kFloor);
}
void SendQor(benchmark::State& state) { Rounds<WindowThread, SendBatch>(state, kSendBatchesPerRound, nullptr); }
void SendPlain(benchmark::State& state) { Rounds<PlainQueueThread, SendBatch>(state, kSendBatchesPerRound, kPeer); }
void SendSpinSleep(benchmark::State& state) {
  Rounds<SpinSleepQueueThread, SendBatch>(state, kSendBatchesPerRound, kFloor);
}

}  // namespace

BENCHMARK(PostQor)->Name("post/qor")->UseManualTime();
BENCHMARK(PostPlain)->Name("post/mutex_cv")->UseManualTime();
BENCHMARK(PostSpinSleep)->Name("post/spin_sleep")->UseManualTime();
BENCHMARK(SendQor)->Name("send/qor")->UseManualTime();
BENCHMARK(SendPlain)->Name("send/mutex_cv")->UseManualTime();
BENCHMARK(SendSpinSleep)->Name("send/spin_sleep")->UseManualTime();
