// A thread with a window of its own, pumping its messages until the object
// is destroyed: the UI thread that tests and benchmarks stand up for code
// that posts or sends to a window. The window's class, registered with the
// given procedure under the given name, is unregistered when the thread
// ends, so that a later object may register the name again.
#pragma once

#include <cstdint>

#include "platform/win/event.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "platform/win/window.h"

namespace qor_test {

class WindowThread {
 public:
  WindowThread(const char* class_name, win::WNDPROC proc) : class_name_(class_name) {
    thread_.Start([this, proc]() -> uint32_t {
      win::WNDCLASS wc{};
      wc.lpfnWndProc = proc;
      wc.lpszClassName = class_name_;
      win::RegisterClass(&wc);
      hwnd_ = win::CreateWindowEx(0, class_name_, "", 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr);
      ready_.Set();
      win::MSG msg;
      while (win::GetMessage(&msg, nullptr, 0, 0) > 0) win::DispatchMessage(&msg);
      win::DestroyWindow(hwnd_);
      win::UnregisterClass(class_name_, nullptr);
      return 0;
    });
    ready_.Wait(win::INFINITE);
  }
  ~WindowThread() {
    win::PostThreadMessage(thread_.Id(), win::WM_QUIT, 0, 0);
    thread_.Join(win::INFINITE);
  }
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

  win::HWND hwnd() const { return hwnd_; }
  win::DWORD id() const { return thread_.Id(); }

 private:
  const char* class_name_;
  win::HWND hwnd_ = nullptr;
  win::Event ready_{true, false};
  win::Thread thread_;
};

}  // namespace qor_test
