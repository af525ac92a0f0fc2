/*
 * Runs commands on the thread that owns a hidden window by carrying their handle-table ids in
 * messages. Post and Send wrap a command in a CommandSlot, register it and pass on its id;
 * WindowProc or DispatchOne hands the message to RunMessage, which finds the slot and executes the
 * command. A posted slot deletes its command, while a sent one leaves it to the sender, who is
 * blocked until the result is back. The posted ids tell Destroy what it still has to release, and
 * the window map serves only to find a logger.
 */
#include <map>

#include "base/log/qor_log.h"
#include "base/net/cmd_executor.h"
#include "base/net/cmd_window_internal.h"
#include "platform/debug/check.h"
#include "platform/win/cursor.h"
#include "platform/win/message_queue.h"
#include "platform/win/thread.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"

namespace qor_base {

namespace {

using qor_platform::HandleId;
using qor_platform::HandleKind;
using qor_platform::HandleTable;

// Timer ids are scoped to their window, so several executors can use the same value.
constexpr win::UINT_PTR kDispatchTimer = 1;

// What the handle table holds for a command in flight: the command, whether
// the executor deletes it, and the window it was sent to.
struct CommandSlot {
  CommandSlot(CmdBase* c, bool o, std::weak_ptr<CmdWindow> w) : cmd(c), owned(o), window(std::move(w)) {}
  ~CommandSlot() {
    if (owned) delete cmd;
  }
  CmdBase* cmd;
  bool owned;
  // Weak, so a command in flight does not keep its window alive; RunMessage treats an expired one
  // like an unknown id.
  std::weak_ptr<CmdWindow> window;
};

// The executors' windows by handle, so that the procedure finds the logger
// for what it cannot run.
std::mutex g_windows_lock;
// Allocated on first use and never freed, so a window destroyed during static teardown can still
// erase its entry.
std::map<win::HWND, std::weak_ptr<CmdWindow>>& Windows() {
  static auto* windows = new std::map<win::HWND, std::weak_ptr<CmdWindow>>;
  return *windows;
}

std::shared_ptr<CmdWindow> WindowOf(win::HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_windows_lock);
  auto it = Windows().find(hwnd);
  return it == Windows().end() ? nullptr : it->second.lock();
}

win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (message == DMKERNEL_CMD_MSG) return CmdWindow::RunMessage(hwnd, wparam, lparam);
  return win::DefWindowProc(hwnd, message, wparam, lparam);
}

}  // namespace

std::shared_ptr<CmdWindow> CmdWindow::Create(QorLog* log) {
  win::WNDCLASS wc{};
  wc.style = win::CS_HREDRAW | win::CS_VREDRAW;
  wc.lpfnWndProc = &WindowProc;
  wc.hInstance = nullptr;  // the executable
  wc.hIcon = win::LoadIcon(nullptr, win::IDI_ERROR);
  wc.hCursor = win::LoadCursor(win::IDC_CROSS);
  wc.lpszClassName = kClassName;
  win::RegisterClass(&wc);  // a second executor finds it registered
  win::HWND hwnd = win::CreateWindowEx(0, kClassName, "", win::WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr,
                                       0, nullptr, nullptr);
  if (!hwnd) return nullptr;
  std::shared_ptr<CmdWindow> window(new CmdWindow(log));
  window->hwnd_ = hwnd;
  std::lock_guard<std::mutex> lock(g_windows_lock);
  Windows()[hwnd] = window;
  return window;
}

CmdWindow::~CmdWindow() { Destroy(); }

void CmdWindow::Destroy() {
  std::unordered_set<HandleId> undelivered;
  {
    // Closing and taking the ids is one step under the lock: a concurrent Post has either added
    // its id before the swap or sees closed_. A second call, such as the destructor's after an
    // explicit Destroy, returns here.
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    closed_ = true;
    undelivered.swap(posted_);
  }
  QOR_DCHECK_MSG(win::GetWindowThreadProcessId(hwnd_, nullptr) == win::GetCurrentThreadId(),
                 "a window-mode executor is closed by the thread that started it");
  {
    std::lock_guard<std::mutex> lock(g_windows_lock);
    Windows().erase(hwnd_);
  }
  win::DestroyWindow(hwnd_);
  win::UnregisterClass(kClassName, nullptr);  // refused while other executors' windows live
  // Dropping a slot runs the command's destructor, so this happens with neither lock held.
  for (HandleId id : undelivered) HandleTable::Instance().Release(id, HandleKind::kCommand);
}

int CmdWindow::Post(CmdBase* cmd) {
  if (!cmd) return 0;
  auto slot = std::make_shared<CommandSlot>(cmd, true, weak_from_this());
  // Held until the message is posted, so Destroy cannot run between the closed_ check and the
  // insertion, and Forget on the window's thread waits until the id is in the set.
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) {
    slot->owned = false;
    return 0;
  }
  HandleId id = HandleTable::Instance().Add(HandleKind::kCommand, slot);
  if (id == 0) {
    slot->owned = false;
    return 0;
  }
  posted_.insert(id);
  if (!win::PostMessage(hwnd_, DMKERNEL_CMD_MSG, id, 1)) {
    posted_.erase(id);
    // Must come before Release and before the local slot goes, or the slot's destructor would
    // delete a command the caller keeps.
    slot->owned = false;  // still the caller's
    HandleTable::Instance().Release(id, HandleKind::kCommand);
    return 0;
  }
  return 1;
}

int CmdWindow::Send(CmdBase* cmd) {
  if (!cmd) return 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return 0;
  }
  HandleId id = HandleTable::Instance().Add(HandleKind::kCommand,
                                            std::make_shared<CommandSlot>(cmd, false, weak_from_this()));
  if (id == 0) return 0;
  int result = static_cast<int>(win::SendMessage(hwnd_, DMKERNEL_CMD_MSG, id, 0));
  HandleTable::Instance().Release(id, HandleKind::kCommand);
  return result;
}

int CmdWindow::DispatchOne(uint32_t ms) {
  if (win::GetWindowThreadProcessId(hwnd_, nullptr) != win::GetCurrentThreadId()) return 0;
  // The timer bounds the wait: GetMessage has no time-out of its own, and WM_TIMER ends the loop
  // with 0.
  win::SetTimer(hwnd_, kDispatchTimer, ms, nullptr);
  int ran = 0;
  win::MSG msg;
  while (win::GetMessage(&msg, hwnd_, 0, 0) > 0) {
    if (msg.message == DMKERNEL_CMD_MSG) {
      RunMessage(msg.hwnd, msg.wParam, msg.lParam);
      ran = 1;
      break;
    }
    if (msg.message == win::WM_TIMER) break;
    win::DefWindowProc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  }
  win::KillTimer(hwnd_, kDispatchTimer);
  return ran;
}

void CmdWindow::Forget(HandleId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  posted_.erase(id);
}

int CmdWindow::RunMessage(win::HWND hwnd, win::WPARAM wparam, win::LPARAM lparam) {
  HandleId id = static_cast<HandleId>(wparam);
  std::shared_ptr<CommandSlot> slot;
  // A wider value is refused before the lookup, since narrowing could turn 0x100000005 into id 5
  // and run an unrelated command.
  if (wparam <= UINT32_MAX) slot = HandleTable::Instance().Get<CommandSlot>(id, HandleKind::kCommand);
  std::shared_ptr<CmdWindow> window = slot ? slot->window.lock() : nullptr;
  if (!window || window->hwnd_ != hwnd) {
    std::shared_ptr<CmdWindow> own = WindowOf(hwnd);
    QorLog* log = own ? own->log_ : QorLog::GetInstance();
    log->OutputA(LogFormat(QorLog::kWarning), "%s: unknown command id %llu ignored", kClassName,
                 static_cast<unsigned long long>(wparam));
    return 0;
  }
  if (lparam) {
    // The local slot keeps the command alive after its table entry is gone. Forgetting the id
    // before Execute means a Destroy called from within the command does not release it again.
    HandleTable::Instance().Release(id, HandleKind::kCommand);
    window->Forget(id);
  }
  // An owned command is deleted when the last reference to its slot goes.
  // A sender waits for the reply, so the tail runs before it.
  const int result = slot->cmd->Execute();
  if (const CmdTail tail = slot->cmd->TakeTail()) tail();
  return result;
}

}  // namespace qor_base
