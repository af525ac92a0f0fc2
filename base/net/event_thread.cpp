#include <event2/event.h>
#include <event2/thread.h>
#include <signal.h>

#include <mutex>
#include <vector>

#include "base/log/qor_log.h"
#include "base/net/event_thread_internal.h"

namespace qor_base {

namespace {

std::atomic<int> g_fail_step{0};

bool Fails(int step) {
  int expected = step;
  return g_fail_step.compare_exchange_strong(expected, 0);
}

}  // namespace

void BlockBrokenPipeSignal() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

void KeepForLetGoThread(const void* object) {
  static std::mutex lock;
  static auto* kept = new std::vector<const void*>;  // never freed
  std::lock_guard<std::mutex> hold(lock);
  kept->push_back(object);
}

bool UseLibeventThreads() {
  static const bool ok = evthread_use_pthreads() == 0;
  return ok;
}

CEventThread::CEventThread(QorLog* log) : log_(log) {}

CEventThread::~CEventThread() { CleanUp(); }

void CEventThread::FailSetUpStepForTest(int step) { g_fail_step.store(step); }

bool CEventThread::SetUp() {
  if (!UseLibeventThreads() || Fails(1)) {
    log_->OutputA(LogFormat(QorLog::kError), "fail to setting up libevent");
    return false;
  }
  event_config* config = Fails(2) ? nullptr : event_config_new();
  if (!config) {
    log_->OutputA(LogFormat(QorLog::kError), "fail to create event config");
    return false;
  }
  base_ = Fails(3) ? nullptr : event_base_new_with_config(config);
  event_config_free(config);
  if (!base_) {
    log_->OutputA(LogFormat(QorLog::kError), "fail to create event base");
    return false;
  }
  // Posters wake the loop by activating this event; libevent's own notice
  // crosses the threads.
  wake_ = Fails(4) ? nullptr : event_new(base_, -1, 0, &CEventThread::OnWake, this);
  if (!wake_) {
    log_->OutputA(LogFormat(QorLog::kError), "fail to create event");
    CleanUp();
    return false;
  }
  return true;
}

bool CEventThread::Start() {
  if (!base_ || !wake_) return false;
  running_.store(true);
  bool started = thread_.Start([this]() -> uint32_t {
    thread_id_.store(win::GetCurrentThreadId());
    BlockBrokenPipeSignal();
    return Loop();
  });
  if (!started) {
    log_->OutputA(LogFormat(QorLog::kError), "couldn't start event base loop thread");
    running_.store(false);
    return false;
  }
  return true;
}

void CEventThread::Stop() {
  if (!running_.exchange(false)) return;
  // Exit, not break: the callbacks already active run first. A buffered
  // connection whose callback is dropped keeps the reference that callback
  // holds, and is never freed (TLS connections writing their last bytes).
  event_base_loopexit(base_, nullptr);
  // A request to leave made before the loop began may be forgotten; the wake
  // event asks again from inside.
  event_active(wake_, EV_READ, 0);
  // One still inside the loop keeps what it uses: nothing is freed then.
  if (!thread_.JoinOrAbandon(kStopWaitMs, "kernel event thread")) abandoned_.store(true);
}

void CEventThread::CleanUp() {
  if (running_.load()) Stop();
  if (abandoned_.load()) return;
  RunPosted();
  if (wake_) event_free(wake_);
  wake_ = nullptr;
  if (base_) event_base_free(base_);
  base_ = nullptr;
}

int CEventThread::Post(PostedFn fn, int arg, void* ptr) {
  {
    std::lock_guard<std::mutex> lock(queue_lock_);
    if (!running_.load()) return -1;
    queue_.push_back(Item{fn, arg, ptr});
  }
  event_active(wake_, EV_READ, 0);
  return 0;
}

bool CEventThread::IsEventThread() const {
  win::DWORD id = thread_id_.load();
  return id != 0 && id == win::GetCurrentThreadId();
}

void CEventThread::OnWake(int, short, void* self) {
  auto* thread = static_cast<CEventThread*>(self);
  if (!thread->running_.load()) {
    event_base_loopexit(thread->base_, nullptr);
    return;
  }
  thread->RunPosted();
}

void CEventThread::RunPosted() {
  // Activations that came close together give one call: run all, in order.
  for (;;) {
    std::deque<Item> items;
    {
      std::lock_guard<std::mutex> lock(queue_lock_);
      items.swap(queue_);
    }
    if (items.empty()) return;
    for (const Item& item : items) item.fn(item.arg, item.ptr);
  }
}

uint32_t CEventThread::Loop() {
  while (running_.load()) {
    int result = event_base_loop(base_, EVLOOP_NO_EXIT_ON_EMPTY);
    if (running_.load()) {
      log_->OutputA(LogFormat(QorLog::kWarning), "event_base_dispatch error with %d", result);
      win::Sleep(10);
    }
  }
  log_->OutputA(LogFormat(QorLog::kMessage), "event_base_dispatch finished. now clear queue...");
  RunPosted();
  log_->OutputA(LogFormat(QorLog::kMessage), "thread ThreadBaseLoop exited");
  return 0;
}

}  // namespace qor_base
