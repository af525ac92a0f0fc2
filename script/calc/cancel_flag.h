// qor_calculate::CancelFlag, the cancel state of one task, and the hooks
// through which it reaches what the task's engine is waiting in.
//
// Engines poll IsCancelled where they can stop: the formula runner from its
// Lua count hook (which then raises "Cancel execute"), the script runtimes at
// backward jumps and calls. What blocks instead of looping (a command sent to
// the UI thread and waited for) is woken through a hook: the engine attaches
// a CancelHook for as long as it may block, and Cancel calls it.
// ProxyCancelLink is the hook for a cmd_system::CmdInvokeProxy, whose Cancel
// ends a waiting SendCommand at once, writing nothing into its result.
//
// Threads: IsCancelled is one atomic load, any thread. Cancel may come from
// any thread (CalculateCenter::Cancel, UnInit). Attach and Detach come from
// the engine's thread. Hooks run on the cancelling thread, under the flag's
// own lock (nothing else of the centre is held): OnCancel must be quick,
// must not block, and must not call this flag or the centre. Once Detach
// has returned, the hook is never called again, so its owner may go.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "qor_script_export.h"

namespace cmd_system {
class CmdInvokeProxy;
}

namespace qor_calculate {

class QOR_SCRIPT_API CancelHook {
 public:
  virtual void OnCancel() = 0;

 protected:
  ~CancelHook() = default;  // never deleted through this interface
};

class QOR_SCRIPT_API CancelFlag {
 public:
  CancelFlag();
  ~CancelFlag();
  CancelFlag(const CancelFlag&) = delete;
  CancelFlag& operator=(const CancelFlag&) = delete;

  bool IsCancelled() const { return cancelled_.load(std::memory_order_acquire); }
  // Sets the flag and calls every attached hook once. True when this call set
  // it; false when it was set before (nothing is called again).
  bool Cancel();

  // Attaches a hook until Detach; when the flag is already set the hook is
  // called at once, on this thread. A hook attached twice is held once.
  void Attach(CancelHook* hook);
  void Detach(CancelHook* hook);

 private:
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::vector<CancelHook*> hooks_;
};

// Cancels a proxy when the flag is cancelled, while it lives: made on the
// engine's thread around the sends that may wait, destroyed before the proxy.
class QOR_SCRIPT_API ProxyCancelLink final : public CancelHook {
 public:
  ProxyCancelLink(CancelFlag& flag, cmd_system::CmdInvokeProxy& proxy);
  ~ProxyCancelLink();
  ProxyCancelLink(const ProxyCancelLink&) = delete;
  ProxyCancelLink& operator=(const ProxyCancelLink&) = delete;

  void OnCancel() override;

 private:
  CancelFlag& flag_;
  cmd_system::CmdInvokeProxy& proxy_;
};

}  // namespace qor_calculate
