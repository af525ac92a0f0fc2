// A host's UI thread for the feedhub benchmarks: a thread with a window of
// its own whose procedure runs feedhub's callback message (1125), as a
// host's command window does, and sets the event given to SetPlainDone for
// kPlainMessage, the message of the floors that post to the same window.
#pragma once

#include "feedhub/callback/callback_message.h"
#include "platform/win/event.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "platform/win/window.h"

namespace qor_bench {

constexpr win::UINT kCallbackMessage = 1125;
constexpr win::UINT kPlainMessage = win::WM_USER + 7;

class UiWindowThread {
 public:
  // class_name: the window class the thread registers for its window.
  explicit UiWindowThread(const char* class_name) {
    thread_.Start([this, class_name]() -> uint32_t {
      win::WNDCLASS wc{};
      wc.lpfnWndProc = &Proc;
      wc.lpszClassName = class_name;
      win::RegisterClass(&wc);
      hwnd_ = win::CreateWindowEx(0, class_name, "", 0, 0, 0, 0, 0, nullptr, 0, nullptr, nullptr);
      ready_.Set();
      win::MSG msg;
      while (win::GetMessage(&msg, nullptr, 0, 0) > 0) win::DispatchMessage(&msg);
      win::DestroyWindow(hwnd_);
      return 0;
    });
    ready_.Wait(win::INFINITE);
  }
  ~UiWindowThread() {
    win::PostThreadMessage(thread_.Id(), win::WM_QUIT, 0, 0);
    thread_.Join(win::INFINITE);
  }
  UiWindowThread(const UiWindowThread&) = delete;
  UiWindowThread& operator=(const UiWindowThread&) = delete;

  win::HWND hwnd() const { return hwnd_; }

  // The event kPlainMessage sets, for every such window of the process (a
  // window procedure has no object of its own).
  static void SetPlainDone(win::Event* done) { PlainDone() = done; }

 private:
  static win::Event*& PlainDone() {
    static win::Event* done = nullptr;
    return done;
  }
  static win::LRESULT Proc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    if (m == kCallbackMessage) return proxyProcCallbackMessage(w, l);
    if (m == kPlainMessage) {
      PlainDone()->Set();
      return 0;
    }
    return win::DefWindowProc(h, m, w, l);
  }

  win::HWND hwnd_ = nullptr;
  win::Event ready_{true, false};
  win::Thread thread_;
};

}  // namespace qor_bench
