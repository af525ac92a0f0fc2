/*
 * Gives the scheduler two helpers: a wait that keeps the calling thread's messages flowing until
 * an event, a cancel or a time-out ends it, and a copy of a Value fit to cross threads. The wait
 * keeps its state in locals, so a handler it dispatches may start another wait inside it. The copy
 * reports a failure as a null Value instead of an exception.
 */
#include <algorithm>
#include <new>

#include "core/command/scheduler_internal.h"
#include "core/runtime/module_log.h"
#include "core/value/matrix.h"
#include "platform/win/clock.h"
#include "platform/win/last_error.h"
#include "platform/win/message_ids.h"
#include "platform/win/message_queue.h"

namespace cmd_system {

namespace {

constexpr win::DWORD kSliceMs = 100;

}  // namespace

bool PumpingWait(win::Event* event, uint32_t timeout_ms, win::Event* cancel) {
  const win::DWORD start = win::GetTickCount();
  bool quit = false;
  win::WPARAM quit_code = 0;
  bool signalled = false;
  for (;;) {
    win::DWORD slice = win::INFINITE;
    if (timeout_ms != win::INFINITE) {
      // The unsigned difference stays right when the tick count wraps to zero. With 250 ms and
      // nothing arriving, the slices are 100, 100 and 50; a time-out of 0 ends here before the
      // event is looked at.
      const win::DWORD elapsed = win::GetTickCount() - start;
      if (elapsed >= timeout_ms) break;
      slice = std::min<win::DWORD>(kSliceMs, timeout_ms - elapsed);
    }
    win::Event* const events[] = {event, cancel};
    const win::DWORD count = cancel ? 2 : 1;
    const win::DWORD r =
        quit ? win::WaitForMultipleObjects(count, events, false, slice)
             : win::MsgWaitForMultipleObjects(count, events, win::FALSE, slice, win::QS_ALLINPUT);
    if (r == win::WAIT_OBJECT_0) {
      signalled = true;
      break;
    }
    // Without a cancel event this same index means that a message arrived, hence the test of the
    // pointer.
    if (cancel && r == win::WAIT_OBJECT_0 + 1) break;
    if (r == win::WAIT_OBJECT_0 + count) {
      win::MSG msg;
      while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        if (msg.message == win::WM_QUIT) {
          // Left for the loop outside; the wait goes on without pumping.
          quit = true;
          quit_code = msg.wParam;
          break;
        }
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
      }
      continue;
    }
    if (r == win::WAIT_TIMEOUT) continue;
    QOR_CORE_LOG(kWarning, "命令调度：同步信号错误，返回=%d,错误码=%d", static_cast<int>(r),
                 static_cast<int>(win::GetLastError()));
    break;
  }
  if (quit) win::PostQuitMessage(static_cast<int>(quit_code));
  return signalled;
}

// The value and *copy must be different objects, since the copy is cleared before the value is
// read.
bool Detach(const qor_value::Value& value, qor_value::Value* copy) {
  *copy = qor_value::Value();
  try {
    if (!value.IsMatrix()) {
      *copy = value;  // a reference is followed: the copy holds the data
      return true;
    }
    qor_value::Matrix* m = value.Matrix().Clone();
    if (!m) return false;
    copy->ToMatrix(m);
    return true;
  } catch (const cmd_system::RuntimeError&) {
  } catch (const std::bad_alloc&) {
  }
  *copy = qor_value::Value();
  return false;
}

qor_value::Value Detached(const qor_value::Value& value) {
  qor_value::Value copy;
  Detach(value, &copy);
  return copy;
}

}  // namespace cmd_system
