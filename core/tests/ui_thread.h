// The UI thread of the tests: a thread that owns the command window and
// pumps its messages, passing the scheduler's message to
// CmdScheduler::ExecuteCommand as the browser host's window does, and one
// further message to a hook when a test sets one (feedhub's callback
// message). A test runs code on it with Run (waiting) or Post, and can keep
// it busy. One at a time.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include "core/command/cmd_scheduler.h"
#include "platform/win/event.h"
#include "platform/win/message_ids.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "platform/win/window.h"

namespace qor_core_test {

class UiThread {
 public:
  static constexpr win::UINT kRunClosure = win::WM_USER + 77;

  UiThread() {
    Instance() = this;
    win::Event ready(true, false);
    thread_.Start([this, &ready] {
      win::WNDCLASS wc{};
      wc.lpfnWndProc = &Proc;
      wc.lpszClassName = "qor_test_cmd_window";
      win::RegisterClass(&wc);
      window_ = win::CreateWindowEx(0, "qor_test_cmd_window", "default_cmd_window", 0, 0, 0, 0, 0,
                                    nullptr, 0, nullptr, nullptr);
      ready.Set();
      win::MSG m;
      while (win::GetMessage(&m, nullptr, 0, 0) > 0) win::DispatchMessage(&m);
      win::DestroyWindow(window_);
      return 0u;
    });
    ready.Wait(win::INFINITE);
  }
  ~UiThread() {
    if (thread_.Running()) win::PostThreadMessage(thread_.Id(), win::WM_QUIT, 0, 0);
    thread_.Join(win::INFINITE);
    Instance() = nullptr;
  }
  UiThread(const UiThread&) = delete;
  UiThread& operator=(const UiThread&) = delete;

  win::HWND window() const { return window_; }
  // Set before the message can come.
  void SetMessageHook(win::UINT message, void (*hook)(win::WPARAM, win::LPARAM)) {
    hook_message_ = message;
    hook_ = hook;
  }
  win::DWORD id() const { return thread_.Id(); }

  // Runs f on the UI thread and waits for it.
  void Run(std::function<void()> f) {
    auto done = std::make_shared<win::Event>(true, false);
    Post([f, done] {
      f();
      done->Set();
    });
    done->Wait(win::INFINITE);
  }
  void Post(std::function<void()> f) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      closures_.push_back(std::move(f));
    }
    win::PostMessage(window_, kRunClosure, 0, 0);
  }
  // Keeps the UI thread in a closure until Unblock.
  void Block() {
    unblock_.Reset();
    auto entered = std::make_shared<win::Event>(true, false);
    Post([this, entered] {
      entered->Set();
      unblock_.Wait(win::INFINITE);
    });
    entered->Wait(win::INFINITE);
  }
  void Unblock() { unblock_.Set(); }

 private:
  static UiThread*& Instance() {
    static UiThread* instance = nullptr;
    return instance;
  }
  static win::LRESULT Proc(win::HWND hwnd, win::UINT message, win::WPARAM w, win::LPARAM l) {
    if (message == cmd_system::CmdScheduler::kCommandMessage) {
      cmd_system::CmdScheduler::GetInstance()->ExecuteCommand(w, l);
      return 0;
    }
    if (Instance() && Instance()->hook_ && message == Instance()->hook_message_) {
      Instance()->hook_.load()(w, l);
      return 0;
    }
    if (message == kRunClosure && Instance()) {
      Instance()->RunOne();
      return 0;
    }
    return win::DefWindowProc(hwnd, message, w, l);
  }
  void RunOne() {
    std::function<void()> f;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (closures_.empty()) return;
      f = std::move(closures_.front());
      closures_.pop_front();
    }
    f();
  }

  win::Thread thread_;
  win::HWND window_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> closures_;
  win::Event unblock_{true, false};
  std::atomic<win::UINT> hook_message_{0};
  std::atomic<void (*)(win::WPARAM, win::LPARAM)> hook_{nullptr};
};

}  // namespace qor_core_test
