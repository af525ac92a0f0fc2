#include "core/pool/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "core/pool/thread_pool_internal.h"
#include "core/runtime/module_log.h"
#include "platform/win/completion_port.h"
#include "platform/win/event.h"
#include "platform/win/last_error.h"
#include "platform/win/message_queue.h"
#include "platform/win/system_info.h"
#include "platform/win/thread.h"

namespace qor_core {

namespace {

qor_base::LazySingleton<ThreadPool> g_pool;

std::atomic<SystemTimesSource> g_times_source{nullptr};

constexpr win::DWORD kItemBytes = 8;
constexpr win::DWORD kWatchMs = 200;
constexpr win::DWORD kUnInitSliceMs = 500;
constexpr int kUnInitSlices = 30;

struct Item {
  ThreadProc procedure;
  void* argument;
};

win::BOOL ReadTimes(win::FILETIME* idle, win::FILETIME* kernel, win::FILETIME* user) {
  SystemTimesSource source = g_times_source.load();
  return source ? source(idle, kernel, user) : win::GetSystemTimes(idle, kernel, user);
}

}  // namespace

void SetSystemTimesSourceForTest(SystemTimesSource source) { g_times_source = source; }

// What the pool's threads share with it; each thread holds it, so it lives
// as long as the last of them.
struct ThreadPool::Shared {
  std::atomic<bool> stopped{true};
  bool started = false;  // Init acted (the first call)
  int32_t base = 0;
  std::atomic<int32_t> limit{0};
  std::atomic<int32_t> workers{0};
  std::atomic<int32_t> waiting{0};
  // Workers inside an item; the others wait on the port, are on their way
  // to it or are starting, and so take the next item soon.
  std::atomic<int32_t> running{0};
  win::CompletionPort port;
  win::Event exit_event{false, false};
  win::Event stop_event{true, false};
  std::mutex threads_mutex;
  std::map<win::DWORD, std::unique_ptr<win::Thread>> threads;

  // A worker counts from here, so that workers started together never pass
  // the limit; false when the limit is reached or no thread can be made.
  bool StartWorker(const std::shared_ptr<Shared>& self, int32_t cap) {
    int32_t count = workers.load();
    do {
      if (count >= cap) return false;
    } while (!workers.compare_exchange_weak(count, count + 1));
    if (StartThread(self, false)) return true;
    workers.fetch_sub(1);
    return false;
  }

  bool StartThread(const std::shared_ptr<Shared>& self, bool watch) {
    std::lock_guard<std::mutex> hold(threads_mutex);
    auto thread = std::make_unique<win::Thread>();
    // Held while the thread is entered in the set, which it leaves under the same lock.
    const bool started =
        thread->Start([self, watch] { return watch ? self->Watch(self) : self->Work(self); });
    if (started) threads[thread->Id()] = std::move(thread);
    return started;
  }

  void RemoveThread() {
    std::unique_ptr<win::Thread> own;
    {
      std::lock_guard<std::mutex> hold(threads_mutex);
      auto it = threads.find(win::GetCurrentThreadId());
      if (it != threads.end()) {
        own = std::move(it->second);
        threads.erase(it);
      }
    }
    own.reset();  // the thread goes on to its end on its own
    exit_event.Set();
  }

  size_t ThreadCount() {
    std::lock_guard<std::mutex> hold(threads_mutex);
    return threads.size();
  }

  // One packet; false for a failed wait and for anything but a work item.
  bool GetThreadRequest(win::CompletionPacket* packet) {
    return port.Get(packet, win::INFINITE) && packet->bytes == kItemBytes && packet->key != 0;
  }

  uint32_t Work(const std::shared_ptr<Shared>& self) {
    win::CompletionPacket packet;
    while (GetThreadRequest(&packet)) {
      const int32_t still_waiting = waiting.fetch_sub(1) - 1;
      auto* item = reinterpret_cast<Item*>(packet.key);
      if (stopped) {
        delete item;  // queued before the stop: never run
        continue;
      }
      // Another worker only when every one there is busy with an item: under
      // a backlog of short items the workers there keep up on their own.
      const int32_t busy = running.fetch_add(1) + 1;
      if (still_waiting > 0 && busy >= workers.load()) StartWorker(self, limit.load());
      item->procedure(item->argument);
      delete item;
      // Beyond the base count a worker leaves after its item; one at a time.
      // It leaves the worker count before the busy one, so that a leaving
      // worker never looks like one about to take the next item.
      int32_t count = workers.load();
      bool leave = false;
      while (count > base && !(leave = workers.compare_exchange_weak(count, count - 1))) {
      }
      running.fetch_sub(1);
      if (leave) {
        RemoveThread();
        return 0;
      }
    }
    workers.fetch_sub(1);
    RemoveThread();
    return 0;
  }

  uint32_t Watch(const std::shared_ptr<Shared>& self) {
    win::FILETIME idle = 0, kernel = 0, user = 0;
    ReadTimes(&idle, &kernel, &user);
    while (!stopped) {
      if (stop_event.Wait(kWatchMs) == win::WAIT_OBJECT_0) break;
      win::FILETIME now_idle = 0, now_kernel = 0, now_user = 0;
      if (!ReadTimes(&now_idle, &now_kernel, &now_user)) continue;
      const int64_t busy = static_cast<int64_t>((now_kernel - kernel) + (now_user - user));
      const int64_t spare = static_cast<int64_t>(now_idle - idle);
      if (busy > 0) {
        const int64_t load = spare >= busy ? 0 : (busy - spare) * 100 / busy;
        limit = LimitForLoad(load, base);
      }
      idle = now_idle;
      kernel = now_kernel;
      user = now_user;
      // Items that came after every worker got stuck in one: no worker takes
      // them to start the next, so one starts here.
      if (!stopped && waiting.load() > 0 && running.load() >= workers.load())
        StartWorker(self, limit.load());
    }
    RemoveThread();
    return 0;
  }

  // Stops the threads: the port takes nothing more, what is queued is freed
  // (here or by the workers, which run no item after the stop), and once it
  // is empty every worker waiting on it ends.
  void Stop() {
    stopped = true;
    stop_event.Set();
    port.Shutdown();
    win::CompletionPacket packets[64];
    size_t taken = 0;
    while (port.GetMany(packets, 64, &taken, 0) && taken > 0) {
      for (size_t i = 0; i < taken; ++i) {
        if (packets[i].bytes == kItemBytes && packets[i].key) {
          delete reinterpret_cast<Item*>(packets[i].key);
          waiting.fetch_sub(1);
        }
      }
    }
  }
};

int32_t ThreadPool::LimitForLoad(int64_t load_percent, int32_t base) {
  if (load_percent <= 50) return std::max<int32_t>(60, base);
  if (load_percent <= 80) return std::max<int32_t>(15, base);
  return base;
}

ThreadPool::ThreadPool() : shared_(std::make_shared<Shared>()) {
  win::SYSTEM_INFO info{};
  win::GetNativeSystemInfo(&info);
  shared_->base = static_cast<int32_t>(info.dwNumberOfProcessors) * 2 + 2;
  shared_->limit = std::max<int32_t>(60, shared_->base);
}

ThreadPool::~ThreadPool() {
  if (shared_->started && !shared_->stopped) shared_->Stop();
}

ThreadPool* ThreadPool::GetInstance() { return g_pool.Get(); }

int ThreadPool::Init() {
  if (shared_->started) return 1;
  shared_->started = true;
  for (int32_t i = 0; i < shared_->base; ++i) shared_->StartWorker(shared_, shared_->base);
  shared_->stopped = false;
  shared_->StartThread(shared_, true);
  return 1;
}

int ThreadPool::UnInit() {
  if (!shared_->started || shared_->stopped) return 1;
  shared_->Stop();
  win::Event* const events[] = {&shared_->exit_event};
  int timeouts = 0;
  while (shared_->ThreadCount() > 0 && timeouts < kUnInitSlices) {
    if (qor_platform::WaitPumpingMessages(1, events, kUnInitSliceMs) == win::WAIT_TIMEOUT) ++timeouts;
  }
  return 1;
}

int ThreadPool::RunThread(ThreadProc procedure, void* argument) {
  if (shared_->stopped || !procedure) return 0;
  auto* item = new Item{procedure, argument};
  shared_->waiting.fetch_add(1);
  if (!shared_->port.Post(kItemBytes, reinterpret_cast<uintptr_t>(item), nullptr)) {
    shared_->waiting.fetch_sub(1);
    delete item;
    QOR_CORE_LOG(kError, "Run thread fail: %d", static_cast<int>(win::GetLastError()));
    return 0;
  }
  return 1;
}

int32_t ThreadPool::BaseCount() const { return shared_->base; }
int32_t ThreadPool::WorkerLimit() const { return shared_->limit; }
int32_t ThreadPool::WorkerCount() const { return shared_->workers; }
int32_t ThreadPool::WaitingCount() const { return shared_->waiting; }
int32_t ThreadPool::ThreadCount() const { return static_cast<int32_t>(shared_->ThreadCount()); }

int RunThread(void*, uint32_t, ThreadProc procedure, void* argument, uint32_t, uint32_t*) {
  return ThreadPool::GetInstance()->RunThread(procedure, argument);
}

}  // namespace qor_core
