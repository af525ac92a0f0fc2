// Pumping the browser's message loop: downloads waiting are delivered, the
// component runtime's main-thread tasks run, then every queued message is
// dispatched, until the platform's tick clock has run the step's time or its
// condition holds (scripts evaluated, downloads notified, a window of an
// embed painted, page callbacks called by components, counted from the
// pump's start).
// A pump gives up after its real-time limit, so that a stopped clock or a
// condition that never comes fails the run instead of hanging it.
#include <algorithm>
#include <chrono>

#include "platform/win/clock.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/xpcom/main_thread.h"
#include "sim/browser/session_internal.h"

namespace sim_browser {
namespace detail {

bool Session::Pump(const Step& s) {
  using std::chrono::steady_clock;
  const bool timed = s.ms >= 0;
  const int64_t limit_ms = s.timeout_ms >= 0 ? s.timeout_ms : (timed ? s.ms + 10000 : 10000);
  const auto deadline = steady_clock::now() + std::chrono::milliseconds(limit_ms);
  const uint64_t start = win::GetTickCount64();
  const int scripts = scripts_;
  const int notified = notified_;
  const int page_callbacks = page_callbacks_;
  EmbedState* watched = s.painted.empty() ? nullptr : EmbedNamed(s.painted);
  painted_.clear();
  auto holds = [&] {
    if (timed) return win::GetTickCount64() - start >= static_cast<uint64_t>(s.ms);
    if (s.scripts) return scripts_ - scripts >= s.scripts;
    if (s.notified) return notified_ - notified >= s.notified;
    if (s.callbacks) return page_callbacks_ - page_callbacks >= s.callbacks;
    if (watched && watched->hwnd) {
      for (win::HWND w : painted_)
        if (w == watched->hwnd || win::IsChild(watched->hwnd, w)) return true;
    }
    return false;
  };
  // A timed pump handles what is queued at least once, even when its time is 0.
  for (bool first = true;; first = false) {
    if (!timed && holds()) return true;
    DeliverDownloads();
    if (components_running_) {
      qor_platform::ProcessMainThreadEvents();
      if (!timed && holds()) return true;
    }
    win::MSG m;
    while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) {
      if (m.message == win::WM_QUIT) continue;  // a plug-in's quit does not end the browser
      if (m.message == win::WM_PAINT) painted_.insert(m.hwnd);
      win::TranslateMessage(&m);
      win::DispatchMessage(&m);
      if ((!timed || !first) && holds()) break;
      if (steady_clock::now() >= deadline) break;
    }
    if (holds()) return true;
    if (steady_clock::now() >= deadline) {
      Report("step " + std::to_string(step_) + ": the pump's condition did not hold within " +
             std::to_string(limit_ms) + " ms");
      return false;
    }
    if (!pending_.empty()) continue;
    win::DWORD slice = 10;
    if (timed) {
      uint64_t ran = win::GetTickCount64() - start;
      slice = static_cast<win::DWORD>(
          std::clamp<uint64_t>(static_cast<uint64_t>(s.ms) - std::min<uint64_t>(ran, s.ms), 1, 10));
    }
    // A task dispatched to the main thread ends the wait as a message does.
    win::Event* tasks = qor_platform::MainThreadEventSignal();
    win::MsgWaitForMultipleObjects(components_running_ ? 1 : 0, components_running_ ? &tasks : nullptr,
                                   win::FALSE, slice, win::QS_ALLINPUT);
  }
}

}  // namespace detail
}  // namespace sim_browser
