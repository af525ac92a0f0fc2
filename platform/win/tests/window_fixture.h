// A window class whose procedure records every message, for the window and
// message tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/thread.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"

namespace wintest {

using namespace win;
using namespace qor_platform;

struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;
};

// Messages the recording procedure answers.
constexpr UINT kEcho = WM_USER + 1;     // returns wParam * 2
constexpr UINT kPing = WM_USER + 2;     // returns 1
constexpr UINT kRelay = WM_USER + 3;    // sends kEcho(wParam) to the window lParam names, returns its result

class Log {
 public:
  static Log& Get() {
    static Log log;
    return log;
  }
  void Add(const Seen& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back(s);
  }
  std::vector<Seen> All() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  // Message numbers seen by one window, in order.
  std::vector<UINT> Of(HWND hwnd) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<UINT> out;
    for (const Seen& s : seen_)
      if (s.hwnd == hwnd) out.push_back(s.message);
    return out;
  }
  int Count(HWND hwnd, UINT message) {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count_if(seen_.begin(), seen_.end(),
                                          [&](const Seen& s) { return s.hwnd == hwnd && s.message == message; }));
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<Seen> seen_;
};

inline LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Log::Get().Add(Seen{hwnd, message, wParam, lParam, GetCurrentThreadId()});
  switch (message) {
    case kEcho: return static_cast<LRESULT>(wParam * 2);
    case kPing: return 1;
    case kRelay: return SendMessage(reinterpret_cast<HWND>(lParam), kEcho, wParam, 0);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// Registers "<name>" once per process.
inline void RegisterRecordingClass(const char* name, UINT style = 0) {
  WNDCLASS wc{};
  wc.style = style;
  wc.lpfnWndProc = RecordingProc;
  wc.cbWndExtra = 16;
  wc.lpszClassName = name;
  RegisterClass(&wc);
}

inline HWND MakeWindow(const char* cls = "Recording", DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr,
                       RECT r = RECT{0, 0, 100, 100}) {
  RegisterRecordingClass(cls);
  return CreateWindowEx(0, cls, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent, 0,
                        nullptr, nullptr);
}

// Handles everything queued now, returning the messages taken.
inline std::vector<MSG> Pump(HWND filter = nullptr) {
  std::vector<MSG> out;
  MSG m;
  while (PeekMessage(&m, filter, 0, 0, PM_REMOVE)) {
    out.push_back(m);
    DispatchMessage(&m);
  }
  return out;
}

// A thread that owns a window and pumps its messages until it gets WM_QUIT.
class WindowThread {
 public:
  explicit WindowThread(const char* cls = "Recording") {
    Event ready(true, false);
    thread_.Start([this, cls, &ready] {
      hwnd_ = MakeWindow(cls);
      ready.Set();
      MSG m;
      while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
      return 0u;
    });
    ready.Wait(INFINITE);
  }
  ~WindowThread() { Stop(); }
  void Stop() {
    if (thread_.Running()) PostThreadMessage(thread_.Id(), WM_QUIT, 0, 0);
    thread_.Join(INFINITE);
  }
  HWND hwnd() const { return hwnd_; }
  Thread& thread() { return thread_; }

 private:
  Thread thread_;
  HWND hwnd_ = nullptr;
};

}  // namespace wintest
