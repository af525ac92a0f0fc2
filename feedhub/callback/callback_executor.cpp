/*
 * Takes answers from the thread that makes them to the one that runs their callbacks. PostCallback
 * measures an answer, counts it into the backlog, picks a window or the executor thread as its
 * target and queues it on the module's one executor, made on first need. Making and destroying
 * that executor share a lock, which posts skip once the atomic pointer is set.
 */
#include "feedhub/callback/callback_executor_internal.h"

#include <algorithm>
#include <mutex>

#include "feedhub/callback/callback_backlog_internal.h"
#include "feedhub/callback/callback_cmd_internal.h"
#include "feedhub/datareq/data_request_internal.h"
#include "feedhub/module/feedhub_log_internal.h"
#include "feedhub/module/module_state_internal.h"
#include "platform/win/cursor.h"
#include "platform/win/window.h"

namespace feedhub {

namespace {

std::mutex g_make_lock;  // guards making and freeing the module's executor

thread_local const KnownTableBytes* t_known = nullptr;  // the innermost note

win::LRESULT CallbackWindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam,
                                win::LPARAM lparam) {
  if (message == kCallbackQueueMessage) return ProcCallbackMessage(wparam, lparam);
  return win::DefWindowProc(hwnd, message, wparam, lparam);
}

win::HWND MakeWindow() {
  win::WNDCLASS wc{};
  wc.style = win::CS_HREDRAW | win::CS_VREDRAW;
  wc.lpfnWndProc = &CallbackWindowProc;
  wc.hInstance = nullptr;
  wc.hIcon = win::LoadIcon(nullptr, win::IDI_ERROR);
  wc.hCursor = win::LoadCursor(win::IDC_CROSS);
  wc.lpszClassName = kCallbackQueueClass;
  win::RegisterClass(&wc);
  return win::CreateWindowEx(0, kCallbackQueueClass, "", win::WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, 0,
                             nullptr, nullptr);
}

}  // namespace

CallbackExecutor* EnsureCallbackExecutor() {
  ModuleState& state = GetModuleState();
  if (CallbackExecutor* made = state.callback_executor.load(std::memory_order_acquire)) return made;
  std::lock_guard<std::mutex> hold(g_make_lock);
  // Another thread may have made the executor between the first look and taking the lock.
  if (CallbackExecutor* made = state.callback_executor.load(std::memory_order_relaxed)) return made;
  auto* made = new CallbackExecutor;
  // Nothing has been stored yet, so after a failed start the next call tries again.
  if (!made->executor.Start(CCmdExecutor::THREAD_MODE, &FeedHubLogger())) {
    delete made;
    return nullptr;
  }
  if (state.window_mode) made->window = MakeWindow();
  // Stored last, with release: a thread that gets the pointer without the lock also sees the
  // window set.
  state.callback_executor.store(made, std::memory_order_release);
  return made;
}

void DestroyCallbackExecutor() {
  std::lock_guard<std::mutex> hold(g_make_lock);
  ModuleState& state = GetModuleState();
  CallbackExecutor* gone = state.callback_executor.exchange(nullptr);
  if (!gone) return;
  if (gone->window) {
    win::DestroyWindow(gone->window);
    win::UnregisterClass(kCallbackQueueClass, nullptr);
  }
  gone->executor.Close();
  delete gone;
}

KnownTableBytes::KnownTableBytes(const table_t* table, size_t bytes)
    : outer_(t_known), table_(table), bytes_(bytes) {
  t_known = this;
}

// Notes must end in the reverse order of their making, on the same thread, or t_known would point
// at a dead one.
KnownTableBytes::~KnownTableBytes() { t_known = outer_; }

size_t KnownTableBytes::Of(table_t* table) {
  // Only the innermost note is asked: under an inner note for another table, the outer note's
  // table is measured.
  if (t_known && table && t_known->table_ == table) return t_known->bytes_;
  // A negative size cast straight to size_t would be huge and start a hold at once.
  return static_cast<size_t>(std::max(table_size(table), 0));
}

int PostCallback(CallbackCmd* cmd, DataRequestContainer* container) {
  if (!cmd) return 0;
  if (!cmd->response->data) cmd->response->data = table_create(nullptr, 0, nullptr);
  // Counted before it is queued, so that its delivery never comes first.
  cmd->backlog_bytes = kCallbackRecordBytes + KnownTableBytes::Of(cmd->response->data);
  // A table of 1000 bytes counts as 512 + 1000 = 1512.
  CallbackBacklog::Instance().Queued(cmd->backlog_bytes);
  cmd->send = 0;
  QOR_FEEDHUB_LOG(kLogDebug, "%d %d POST回调命令", cmd->response->id, cmd->response->count);
  win::HWND window = nullptr;
  uint32_t message = 0;
  // Needed even when the container names a window, since the executor's thread does the sending.
  CallbackExecutor* callbacks = EnsureCallbackExecutor();
  if (container && container->GetCallbackWindow(&window, &message)) {
    cmd->window = window;
    cmd->message = message;
    cmd->send = 1;
  } else if (callbacks && callbacks->window) {
    cmd->window = callbacks->window;
    cmd->message = kCallbackQueueMessage;
    cmd->send = 1;
  }
  int queued = callbacks ? callbacks->executor.AsyncExeCmd(cmd, CCmdExecutor::PRIORITY_NORMAL) : 0;
  // The destructor counts the bytes out again, so a failed post leaves nothing in the backlog.
  // After any other result the command is the executor's and may already be gone.
  if (queued == 0) delete cmd;
  return queued;
}

}  // namespace feedhub
