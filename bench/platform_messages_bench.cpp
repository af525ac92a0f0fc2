// Posted and sent messages across two threads, against two queues doing the
// same work in the same run. Neither looks the window up, checks its
// generation, keeps a limit, keeps the retrieval order of sent, posted,
// input, paint and timer messages, or lets a blocked sender handle sends.
// The plain mutex and condition-variable queue (the peer) takes one message
// per lock and its receiver sleeps as soon as the queue is empty. The
// spin-drain queue is no competitor: it runs our own waiting code (a spin of
// up to 20 microseconds before sleeping, a wake only for a receiver not
// already woken, a moment for a run of posts to gather), takes the whole
// queue in one step and answers a send under a lock of its own, so that its
// ratio shows what our queue costs around that policy.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <time.h>

#include "platform/win/event.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "platform/win/wait_internal.h"
#include "platform/win/window.h"

namespace {

constexpr int kBatch = 1000;
constexpr win::UINT kWork = win::WM_USER + 1;

// --- ours: a window on a thread that pumps GetMessage -----------------------

win::Event* g_batch_done = nullptr;

win::LRESULT BenchProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == kWork) {
    if (wParam == 1) g_batch_done->Set();  // last of a posted batch
    return lParam + 1;
  }
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

class WindowThread {
 public:
  WindowThread() {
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
  ~WindowThread() {
    win::PostThreadMessage(thread_.Id(), win::WM_QUIT, 0, 0);
    thread_.Join(win::INFINITE);
  }
  win::HWND hwnd() const { return hwnd_; }

 private:
  win::Thread thread_;
  win::HWND hwnd_ = nullptr;
};

void PostQor(benchmark::State& state) {
  win::Event done(false, false);
  g_batch_done = &done;
  WindowThread receiver;
  for (auto _ : state) {
    for (int i = kBatch; i >= 1; --i) win::PostMessage(receiver.hwnd(), kWork, static_cast<win::WPARAM>(i), 0);
    done.Wait(win::INFINITE);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void SendQor(benchmark::State& state) {
  win::Event done(false, false);
  g_batch_done = &done;
  WindowThread receiver;
  win::LRESULT sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) sum += win::SendMessage(receiver.hwnd(), kWork, 2, i);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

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

void PostPlain(benchmark::State& state) {
  PlainQueueThread receiver;
  for (auto _ : state) {
    for (int i = kBatch; i >= 1; --i) receiver.Post(static_cast<uintptr_t>(i), 0);
    receiver.WaitBatch();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetLabel("peer");
}

void SendPlain(benchmark::State& state) {
  PlainQueueThread receiver;
  intptr_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) sum += receiver.Send(2, i);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetLabel("peer");
}

// --- baseline: the same waiting policy, the whole queue taken at once ------

class SpinDrainQueueThread {
 public:
  SpinDrainQueueThread() : worker_([this] { Run(); }) {}
  ~SpinDrainQueueThread() {
    Push(Request{MakeMsg(0, 0), nullptr}, true);
    worker_.join();
  }
  void Post(uintptr_t wParam, intptr_t lParam) { Push(Request{MakeMsg(wParam, lParam), nullptr}, false); }
  intptr_t Send(uintptr_t wParam, intptr_t lParam) {
    Reply reply;
    Push(Request{MakeMsg(wParam, lParam), &reply.value}, false, &reply);
    win::detail::SpinBriefly([&] { return reply.answered.load(std::memory_order_acquire); });
    std::unique_lock<std::mutex> lock(reply_mutex_);
    reply_cv_.wait(lock, [&] { return reply.answered.load(std::memory_order_acquire); });
    return reply.value;
  }
  void WaitBatch() { batch_done_.Wait(win::INFINITE); }

 private:
  struct Reply {
    intptr_t value = 0;
    std::atomic<bool> answered{false};
  };
  struct Item {
    Request request;
    Reply* reply;
  };

  void Push(const Request& r, bool stop, Reply* reply = nullptr) {
    bool wake;
    {
      std::lock_guard<std::mutex> lock(waiter_.mutex);
      posted_.push_back(Item{r, reply});
      posted_count_.store(posted_.size(), std::memory_order_relaxed);
      if (stop) stop_ = true;
      wake = !waiter_.poked.load(std::memory_order_relaxed);
      if (wake) waiter_.poked.store(true, std::memory_order_release);
    }
    if (wake) waiter_.cv.notify_one();
  }
  // As ours: a run of posts arriving gets a microsecond to gather.
  void Gather() {
    size_t n = posted_count_.load(std::memory_order_relaxed);
    if (n == 0 || n >= 32) return;
    const auto until = win::detail::Clock::now() + std::chrono::microseconds(1);
    for (;;) {
      for (int i = 0; i < 16; ++i) win::detail::CpuRelax();
      if (posted_count_.load(std::memory_order_relaxed) >= 32 || win::detail::Clock::now() >= until)
        return;
    }
  }
  void Run() {
    std::deque<Item> taken;
    for (;;) {
      while (!taken.empty()) {
        Item item = taken.front();
        taken.pop_front();
        intptr_t result = item.request.msg.lParam + 1;
        if (item.reply) {
          item.reply->value = result;
          {
            std::lock_guard<std::mutex> lock(reply_mutex_);
            item.reply->answered.store(true, std::memory_order_release);
          }
          reply_cv_.notify_one();
        } else if (item.request.msg.wParam == 1) {
          batch_done_.Set();
        }
      }
      Gather();
      bool stop;
      {
        std::lock_guard<std::mutex> lock(waiter_.mutex);
        waiter_.poked = false;
        taken.swap(posted_);
        posted_count_.store(0, std::memory_order_relaxed);
        stop = stop_;
      }
      if (!taken.empty()) continue;
      if (stop) return;
      if (win::detail::SpinBriefly([&] { return waiter_.poked.load(std::memory_order_acquire); }))
        continue;
      std::unique_lock<std::mutex> lock(waiter_.mutex);
      waiter_.cv.wait(lock, [&] { return waiter_.poked.load(std::memory_order_relaxed); });
    }
  }

  win::detail::Waiter waiter_{true};  // its mutex is the queue lock, as ours
  std::deque<Item> posted_;
  std::atomic<size_t> posted_count_{0};
  bool stop_ = false;
  std::mutex reply_mutex_;
  std::condition_variable reply_cv_;
  win::Event batch_done_{false, false};
  std::thread worker_;
};

void PostSpinDrain(benchmark::State& state) {
  SpinDrainQueueThread receiver;
  for (auto _ : state) {
    for (int i = kBatch; i >= 1; --i) receiver.Post(static_cast<uintptr_t>(i), 0);
    receiver.WaitBatch();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetLabel("check: our waiting policy over a plain queue, no competitor");
}

void SendSpinDrain(benchmark::State& state) {
  SpinDrainQueueThread receiver;
  intptr_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) sum += receiver.Send(2, i);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetLabel("check: our waiting policy over a plain queue, no competitor");
}

}  // namespace

BENCHMARK(PostQor)->Name("post/qor")->UseRealTime();
BENCHMARK(PostPlain)->Name("post/mutex_cv")->UseRealTime();
BENCHMARK(PostSpinDrain)->Name("post/spin_drain")->UseRealTime();
BENCHMARK(SendQor)->Name("send/qor")->UseRealTime();
BENCHMARK(SendPlain)->Name("send/mutex_cv")->UseRealTime();
BENCHMARK(SendSpinDrain)->Name("send/spin_drain")->UseRealTime();
