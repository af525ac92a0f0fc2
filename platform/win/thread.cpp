/*
 * Runs a callable on a std::thread and publishes its end through a State block shared with that
 * thread. Start makes the id and the message queue first; the new thread then adopts both, runs
 * the body, ends its queue, stores the exit code and sets the event, in that order. The query
 * methods read only State, so they still answer after the thread is joined or detached.
 */
#include "platform/win/thread.h"

#include <atomic>
#include <chrono>
#include <system_error>

#include "platform/win/debug_output.h"
#include "platform/win/fast_tls_internal.h"
#include "platform/win/last_error.h"
#include "platform/win/thread_internal.h"
#include "platform/win/window_internal.h"

namespace win {

namespace {
std::atomic<DWORD> g_next_thread_id{1};
thread_local DWORD t_thread_id QOR_FAST_TLS = 0;
}  // namespace

namespace detail {
DWORD NextThreadId() { return g_next_thread_id.fetch_add(1, std::memory_order_relaxed); }
void AdoptThreadId(DWORD id) { t_thread_id = id; }
}  // namespace detail

DWORD GetCurrentThreadId() {
  if (t_thread_id == 0) t_thread_id = detail::NextThreadId();
  return t_thread_id;
}

void Sleep(DWORD ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

struct Thread::State {
  DWORD id = 0;
  // Manual-reset, so the destructor, Running and Join can each test it without using it up.
  Event ended{true, false};
  std::atomic<uint32_t> exit_code{Thread::STILL_ACTIVE};
};

Thread::Thread() = default;

Thread::~Thread() {
  if (!thread_.joinable()) return;
  // The event is set as the thread's last step, so this join waits only for the thread to exit.
  if (state_->ended.Wait(0) == WAIT_OBJECT_0) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

bool Thread::Start(std::function<uint32_t()> body) {
  if (thread_.joinable()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  auto state = std::make_shared<State>();
  state->id = detail::NextThreadId();
  auto queue = detail::CreateQueue(state->id);
  try {
    // The lambda holds its own reference to the state, so a detached thread can still store its
    // code and set the event after the Thread object is gone.
    thread_ = std::thread([state, queue, body = std::move(body)]() mutable {
      detail::AdoptThreadId(state->id);
      detail::AdoptQueue(std::move(queue));
      uint32_t code = body ? body() : 0;
      // Its windows go before anyone can see the thread ended.
      detail::EndCurrentQueue();
      state->exit_code.store(code, std::memory_order_release);
      state->ended.Set();
    });
  } catch (const std::system_error& e) {
    detail::EndQueue(*queue);
    SetLastError(static_cast<DWORD>(e.code().value()));
    return false;
  }
  state_ = std::move(state);
  return true;
}

DWORD Thread::Id() const { return state_ ? state_->id : 0; }

bool Thread::Running() const { return state_ && state_->ended.Wait(0) != WAIT_OBJECT_0; }

Event* Thread::Ended() const { return state_ ? &state_->ended : nullptr; }

uint32_t Thread::ExitCode() const {
  // A body that returns 259 looks active here even after it ended; Running asks the event instead.
  return state_ ? state_->exit_code.load(std::memory_order_acquire) : STILL_ACTIVE;
}

bool Thread::Join(DWORD ms) {
  if (!state_) return true;
  if (state_->ended.Wait(ms) != WAIT_OBJECT_0) return false;
  if (thread_.joinable()) thread_.join();
  return true;
}

bool Thread::JoinOrAbandon(DWORD ms, const std::string& what) {
  if (Join(ms)) return true;
  OutputDebugString(what + ": thread " + std::to_string(state_->id) + " did not end within " + std::to_string(ms) +
                    " ms, detached\n");
  thread_.detach();
  return false;
}

}  // namespace win
