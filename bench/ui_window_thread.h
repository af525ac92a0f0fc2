// A host's UI thread for the feedhub benchmarks: a thread with a window of
// its own whose procedure runs feedhub's callback message (1125), as a
// host's command window does, and sets the event given to SetPlainDone for
// kPlainMessage, the message of the floors that post to the same window.
#pragma once

#include "feedhub/callback/callback_message.h"
#include "platform/testing/window_thread.h"
#include "platform/win/event.h"
#include "platform/win/window.h"

namespace qor_bench {

constexpr win::UINT kCallbackMessage = 1125;
constexpr win::UINT kPlainMessage = win::WM_USER + 7;

class UiWindowThread : public qor_test::WindowThread {
 public:
  // class_name: the window class the thread registers for its window.
  explicit UiWindowThread(const char* class_name) : WindowThread(class_name, &Proc) {}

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
};

}  // namespace qor_bench
