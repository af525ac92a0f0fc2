// The hidden window of a window-mode command executor. Commands travel in
// message DMKERNEL_CMD_MSG as ids of the platform handle table (kind
// kCommand), never as addresses: the window procedure looks the id up and
// ignores (and logs) one it does not know.
//
// Threads: the window belongs to the thread that creates it; Destroy and
// DispatchOne belong to that thread. Post and Send may come from any thread.
// Locks: one mutex over the ids of posted, undelivered commands, never held
// while a command runs.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_set>

#include "base/net/cmd_base.h"
#include "platform/win/handle_table.h"
#include "platform/win/window_types.h"

namespace qor_base {

class QorLog;

class CmdWindow : public std::enable_shared_from_this<CmdWindow> {
 public:
  static constexpr const char* kClassName = "dmkernel_cmd_window";

  // Registers the class (a second executor reuses it) and makes the window
  // on the calling thread; null when the window cannot be made.
  static std::shared_ptr<CmdWindow> Create(QorLog* log);
  ~CmdWindow();
  CmdWindow(const CmdWindow&) = delete;
  CmdWindow& operator=(const CmdWindow&) = delete;

  // Destroys the window and unregisters the class; commands posted and not
  // yet delivered are deleted unrun. Later posts fail.
  void Destroy();

  // Nonzero when posted (the executor owns the command from then on).
  int Post(CmdBase* cmd);
  // The command's result, 0 when the window is gone.
  int Send(CmdBase* cmd);
  int DispatchOne(uint32_t ms);

  win::HWND hwnd() const { return hwnd_; }
  QorLog* log() const { return log_; }

  // What a message carries: runs the command of that id, dropping it from the
  // table first when the executor owns it (lparam 1).
  static int RunMessage(win::HWND hwnd, win::WPARAM wparam, win::LPARAM lparam);

 private:
  explicit CmdWindow(QorLog* log) : log_(log) {}
  void Forget(qor_platform::HandleId id);

  QorLog* const log_;
  win::HWND hwnd_ = nullptr;
  std::mutex mutex_;
  bool closed_ = false;                                // under mutex_
  std::unordered_set<qor_platform::HandleId> posted_;  // under mutex_
};

}  // namespace qor_base
