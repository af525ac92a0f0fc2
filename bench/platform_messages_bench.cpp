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
// spread over several core complexes), and the scheduler puts a new thread
// back on the processors the last one used: cases run each on threads of
// their own measured the pair each landed on more than its queue. So every
// case runs on the same two threads, the benchmark's, which sends and posts,
// and one receiving thread, which pumps ours and runs a baseline's loop
// inside our window's procedure while that baseline is measured.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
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

// --- the receiving thread every case shares ---------------------------------

constexpr win::UINT kRunLoop = win::WM_USER + 2;  // lParam: a std::function<void()>*

Answer* g_batch_done = nullptr;  // ours: set by the last message of a batch
Answer g_loop_done;              // a baseline's loop has returned

win::LRESULT BenchProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == kWork) {
    if (wParam == 1) g_batch_done->Set(0);  // last of a posted batch
    return lParam + 1;
  }
  if (message == kRunLoop) {
    (*reinterpret_cast<std::function<void()>*>(lParam))();
    g_loop_done.Set(0);
    return 0;
  }
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// A window on a thread that pumps GetMessage: ours receives there, and a
// baseline's receiving loop runs there too, inside the window's procedure,
// so that every case is measured on the same pair of threads (this one and
// the benchmark's) and so on the same processors.
class Receiver {
 public:
  static Receiver& Instance() {
    static Receiver receiver;
    return receiver;
  }
  win::HWND hwnd() const { return hwnd_; }
  // Runs loop on the receiving thread until it returns, which the caller
  // brings about before it calls Join.
  void Start(std::function<void()>* loop) {
    win::PostMessage(hwnd_, kRunLoop, 0, reinterpret_cast<win::LPARAM>(loop));
  }
  void Join() { g_loop_done.Wait(); }

 private:
  Receiver() {
    win::WNDCLASS wc{};
    wc.lpfnWndProc = BenchProc;
    wc.lpszClassName = "BenchWindow";
    win::RegisterClass(&wc);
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
  ~Receiver() {
    win::PostThreadMessage(thread_.Id(), win::WM_QUIT, 0, 0);
    thread_.Join(win::INFINITE);
  }

  win::Thread thread_;
  win::HWND hwnd_ = nullptr;
};

// Ours, as the harness drives a queue.
class OurQueue {
 public:
  OurQueue() : hwnd_(Receiver::Instance().hwnd()) { g_batch_done = &done_; }
  void Post(uintptr_t wParam, intptr_t lParam) { win::PostMessage(hwnd_, kWork, wParam, lParam); }
  intptr_t Send(uintptr_t wParam, intptr_t lParam) {
    return win::SendMessage(hwnd_, kWork, wParam, lParam);
  }
  void WaitBatch() { done_.Wait(); }

 private:
  win::HWND hwnd_;
  Answer done_;
};

// A baseline queue whose receiving loop runs on the receiving thread for
// as long as the object lives.
template <typename Queue>
class OnReceiver : public Queue {
 public:
  OnReceiver() : loop_([this] { this->Run(); }) { Receiver::Instance().Start(&loop_); }
  ~OnReceiver() {
    this->Stop();
    Receiver::Instance().Join();
  }

 private:
  std::function<void()> loop_;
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

class PlainQueue {
 public:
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

 protected:
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_one();
  }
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

 private:
  std::mutex mutex_;
  std::condition_variable cv_, reply_cv_;
  std::deque<Request> queue_;
  bool stop_ = false, replied_ = false, batch_done_ = false;
};

// --- floor: a spin-then-sleep queue, the waiting policy without the rules --

class SpinSleepQueue {
 public:
  SpinSleepQueue() { SpinBeforeSleeping(mutex_); }
  void Post(uintptr_t wParam, intptr_t lParam) { Push(Item{MakeMsg(wParam, lParam), nullptr}, false); }
  intptr_t Send(uintptr_t wParam, intptr_t lParam) {
    Push(Item{MakeMsg(wParam, lParam), &answer_}, false);
    return answer_.Wait();
  }
  void WaitBatch() { batch_done_.Wait(); }

 protected:
  void Stop() { Push(Item{MakeMsg(0, 0), nullptr}, true); }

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

 protected:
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

 private:
  std::mutex mutex_;  // the queue lock
  std::condition_variable cv_;
  std::vector<Item> queue_;
  std::atomic<size_t> count_{0};  // queue_.size(), for the receiver's spin
  bool sleeping_ = false;
  bool stop_ = false;
  Answer answer_;  // one sending thread
  Answer batch_done_;
};

// --- the cases: the same harness for every queue ----------------------------

template <typename Queue>
void Posts(benchmark::State& state, const char* label) {
  Queue queue;
  for (auto _ : state) {
    for (int i = kBatch; i >= 1; --i) queue.Post(static_cast<uintptr_t>(i), 0);
    queue.WaitBatch();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  if (label) state.SetLabel(label);
}

template <typename Queue>
void Sends(benchmark::State& state, const char* label) {
  Queue queue;
  intptr_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) sum += queue.Send(2, i);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
  if (label) state.SetLabel(label);
}

constexpr const char* kPeer = "peer";
constexpr const char* kFloor = "floor: spin then sleep, wake a sleeper, drain per lock";

void PostQor(benchmark::State& state) { Posts<OurQueue>(state, nullptr); }
void PostPlain(benchmark::State& state) { Posts<OnReceiver<PlainQueue>>(state, kPeer); }
void PostSpinSleep(benchmark::State& state) { Posts<OnReceiver<SpinSleepQueue>>(state, kFloor); }
void SendQor(benchmark::State& state) { Sends<OurQueue>(state, nullptr); }
void SendPlain(benchmark::State& state) { Sends<OnReceiver<PlainQueue>>(state, kPeer); }
void SendSpinSleep(benchmark::State& state) { Sends<OnReceiver<SpinSleepQueue>>(state, kFloor); }

}  // namespace

BENCHMARK(PostQor)->Name("post/qor")->UseRealTime();
BENCHMARK(PostPlain)->Name("post/mutex_cv")->UseRealTime();
BENCHMARK(PostSpinSleep)->Name("post/spin_sleep")->UseRealTime();
BENCHMARK(SendQor)->Name("send/qor")->UseRealTime();
BENCHMARK(SendPlain)->Name("send/mutex_cv")->UseRealTime();
BENCHMARK(SendSpinSleep)->Name("send/spin_sleep")->UseRealTime();
