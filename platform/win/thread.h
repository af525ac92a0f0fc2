// Threads with a timed join. Where a Win32 program would terminate a thread
// that does not end in time, we log it and let it go (detach): its state is
// shared, so nothing it touches is freed under it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/win/event.h"
#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

class QOR_PLATFORM_API Thread {
 public:
  Thread();
  // Joins a thread that has ended; lets a running one go on (as closing a
  // thread handle does).
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts body on a new thread; its message queue exists before Start
  // returns, so PostThreadMessage to Id() works at once. false (with the last
  // error set) when a thread is already attached or none can be made.
  bool Start(std::function<uint32_t()> body);

  // 0 before Start.
  DWORD Id() const;
  bool Running() const;
  // Manual-reset; set once the body has returned and the thread's windows are
  // gone. Wait on it together with other events or in a pumping wait.
  Event* Ended() const;
  // Exit code: the body's result, or STILL_ACTIVE while it runs.
  uint32_t ExitCode() const;

  // Waits up to ms for the end; true when it ended (the thread is then joined).
  bool Join(DWORD ms);
  // Join; on time-out writes "<what>: thread <id> did not end within <ms> ms,
  // detached" to the debug output and lets it go. True when it ended in time.
  bool JoinOrAbandon(DWORD ms, const std::string& what);

  static constexpr uint32_t STILL_ACTIVE = 259;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread thread_;
};

// A process-wide unique id of the calling thread (never reused, never 0).
QOR_PLATFORM_API DWORD GetCurrentThreadId();
QOR_PLATFORM_API void Sleep(DWORD ms);

}  // namespace win
