// The browser host's UI thread for the client's tests: a thread with a
// window that passes message 1125 to FeedHubHlp::TransMsg, as the host's
// command window does, and runs closures handed to it.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/client/feed_hub.h"
#include "platform/win/event.h"
#include "platform/win/message_ids.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "platform/win/window.h"

namespace qor_client_test {

class HostThread {
 public:
  static constexpr win::UINT kCallbackMessage = 1125;
  static constexpr win::UINT kRunClosure = win::WM_USER + 78;

  HostThread() {
    // Set before the thread starts, so Proc finds the object from the first message on. The window
    // procedure has this one static slot, so only one HostThread may live at a time.
    Instance() = this;
    win::Event ready(true, false);
    thread_.Start([this, &ready] {
      win::WNDCLASS wc{};
      wc.lpfnWndProc = &Proc;
      wc.lpszClassName = "qor_client_test_host";
      win::RegisterClass(&wc);
      // Created on this thread because a window's messages go to the thread that made it, and only
      // that thread may destroy it. The handle is stored before ready is set, so Run and
      // CallbackConfig can read it once the constructor returns.
      window_ =
          win::CreateWindowEx(0, "qor_client_test_host", "", 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr);
      ready.Set();
      win::MSG m;
      while (win::GetMessage(&m, nullptr, 0, 0) > 0) win::DispatchMessage(&m);
      win::DestroyWindow(window_);
      return 0u;
    });
    // The lambda holds ready by reference, so the constructor must not return before the event is
    // set.
    ready.Wait(win::INFINITE);
  }
  ~HostThread() {
    // WM_QUIT makes GetMessage return 0, which ends the loop. The join keeps the members alive
    // until the thread has destroyed its window.
    win::PostThreadMessage(thread_.Id(), win::WM_QUIT, 0, 0);
    thread_.Join(win::INFINITE);
    Instance() = nullptr;
  }
  HostThread(const HostThread&) = delete;
  HostThread& operator=(const HostThread&) = delete;

  win::DWORD id() const { return thread_.Id(); }
  // The proxy keys that send callbacks to this thread.
  std::string CallbackConfig() const {
    return "callback_window=" + std::to_string(qor_platform::HandleIdOf(window_)) +
           "&callback_message=" + std::to_string(kCallbackMessage);
  }

  // Runs f on the thread and waits for it.
  void Run(std::function<void()> f) {
    auto done = std::make_shared<win::Event>(true, false);
    {
      std::lock_guard<std::mutex> hold(mutex_);
      closures_.push_back([f, done] {
        f();
        done->Set();
      });
    }
    win::PostMessage(window_, kRunClosure, 0, 0);
    // Run must be called from another thread: on the host thread this wait would block the loop
    // that has to run the closure.
    done->Wait(win::INFINITE);
  }

 private:
  static HostThread*& Instance() {
    static HostThread* instance = nullptr;
    return instance;
  }
  static win::LRESULT Proc(win::HWND hwnd, win::UINT message, win::WPARAM w, win::LPARAM l) {
    if (message == kCallbackMessage) {
      qor_core::FeedHubHlp::GetInstance()->TransMsg(w, l);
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
    // Runs outside the lock, so other threads can queue closures meanwhile. Each posted
    // kRunClosure message takes at most one closure.
    f();
  }

  win::Thread thread_;
  win::HWND window_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> closures_;
};

}  // namespace qor_client_test
