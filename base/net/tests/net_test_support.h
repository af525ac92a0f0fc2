// Helpers of the network kernel's tests: commands made of closures, a logger
// that keeps its lines, waiting for a condition with a wide time-out, and
// the fixture with a kernel of its own.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/log/appender.h"
#include "base/log/qor_log.h"
#include "base/net/cmd_base.h"
#include "base/net/dm_kernel.h"
#include "platform/win/event.h"
#include "platform/win/thread.h"

namespace net_test {

// A command that runs a closure and counts its deletion.
class FnCmd : public CmdBase {
 public:
  explicit FnCmd(std::function<int()> fn, std::atomic<int>* deleted = nullptr)
      : fn_(std::move(fn)), deleted_(deleted) {}
  ~FnCmd() override {
    if (deleted_) ++*deleted_;
  }
  int Execute() override { return fn_(); }

 private:
  std::function<int()> fn_;
  std::atomic<int>* deleted_;
};

// Holds the worker inside a command until Open.
class Gate {
 public:
  CmdBase* Command() {
    return new FnCmd([this] {
      entered_.Set();
      open_.Wait(win::INFINITE);
      return 0;
    });
  }
  void WaitEntered() { ASSERT_EQ(entered_.Wait(20000), win::WAIT_OBJECT_0); }
  void Open() { open_.Set(); }

 private:
  win::Event entered_{true, false};
  win::Event open_{true, false};
};

// Records which commands ran, in order, on which thread.
class Trace {
 public:
  CmdBase* Command(int tag, std::atomic<int>* deleted = nullptr) {
    return new FnCmd(
        [this, tag] {
          Add(tag);
          return tag;
        },
        deleted);
  }
  void Add(int tag) {
    std::lock_guard<std::mutex> lock(mutex_);
    tags_.push_back(tag);
    threads_.push_back(win::GetCurrentThreadId());
  }
  std::vector<int> Tags() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tags_;
  }
  size_t Size() const { return Tags().size(); }
  std::vector<win::DWORD> Threads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int> tags_;
  std::vector<win::DWORD> threads_;
};

// Holds a thread inside a callback, which calls Enter, until Open; a
// test waits with Entered for the thread to be held.
struct ThreadHold {
  void Enter() {
    std::unique_lock<std::mutex> lock(m);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
  }
  bool Entered() {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return entered; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m);
    open = true;
    cv.notify_all();
  }
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, open = false;
};

// Queues a closure as a command on a kernel instance (dm_kernel.h).
inline int PostTo(void* kernel, std::function<int()> fn, int priority,
                  std::atomic<int>* deleted = nullptr) {
  return qor_base::DMAsyncCommand(kernel, new FnCmd(std::move(fn), deleted), priority);
}

// Holds the instance's delivery thread inside a command until open is set.
inline void HoldDelivery(void* kernel, win::Event& open) {
  win::Event entered(true, false);
  PostTo(
      kernel,
      [&] {
        entered.Set();
        open.Wait(win::INFINITE);
        return 0;
      },
      0);
  ASSERT_EQ(entered.Wait(20000), win::WAIT_OBJECT_0);
}

// Waits until every command queued at high priority so far has run (events
// of sockets and timers among them); the delivery thread's id.
inline win::DWORD Drain(void* kernel) {
  win::Event done(true, false);
  std::atomic<win::DWORD> thread{0};
  PostTo(
      kernel,
      [&] {
        thread = win::GetCurrentThreadId();
        done.Set();
        return 0;
      },
      0);
  EXPECT_EQ(done.Wait(20000), win::WAIT_OBJECT_0);
  return thread.load();
}

// Polls until done() holds or a generous time passes; whether it held.
inline bool WaitUntil(const std::function<bool()>& done, int seconds = 20) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A logger whose lines are kept for the test.
class LogCapture {
 public:
  LogCapture() {
    log_.GetCategoryIns("net")->AttachAppender(
        qor_base::CallAppender::CreateAppender("keep", &Take, this));
  }
  qor_base::QorLog* log() { return &log_; }

  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  bool Has(const std::string& text) const {
    for (const std::string& line : Lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (const std::string& line : Lines())
      if (line.find(text) != std::string::npos) ++n;
    return n;
  }
  bool WaitFor(const std::string& text) const {
    return WaitUntil([&] { return Has(text); });
  }

 private:
  static void Take(const qor_base::LogRespond* respond, void* self) {
    if (respond->kind != 1) return;
    auto* capture = static_cast<LogCapture*>(self);
    std::lock_guard<std::mutex> lock(capture->mutex_);
    capture->lines_.emplace_back(static_cast<const char*>(respond->text));
  }

  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  qor_base::QorLog log_;
};

// A fixture with a network kernel of its own, logging to a capture: made
// before each test, and stopped after it, before the derived fixture's
// members (the servers whose callbacks it calls) go.
template <typename Base = ::testing::Test>
class KernelTest : public Base {
 protected:
  void SetUp() override { kernel_ = qor_base::DMInitKernel(capture_.log(), 0); }
  void TearDown() override {
    if (kernel_) qor_base::DMUninitKernel(kernel_);
  }

  LogCapture capture_;
  void* kernel_ = nullptr;
};

}  // namespace net_test
