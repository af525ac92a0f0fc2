/*
 * Keeps a one-way flag and a hook list under one mutex, so a hook attached while another thread
 * cancels is still called: by Cancel if listed first, otherwise by Attach.
 */
#include "script/calc/cancel_flag.h"

#include <algorithm>

#include "core/command/cmd_invoke_proxy.h"

namespace qor_calculate {

CancelFlag::CancelFlag() = default;
CancelFlag::~CancelFlag() = default;

bool CancelFlag::Cancel() {
  std::lock_guard<std::mutex> hold(mutex_);
  if (cancelled_.exchange(true, std::memory_order_acq_rel)) return false;
  for (CancelHook* hook : hooks_) hook->OnCancel();
  return true;
}

void CancelFlag::Attach(CancelHook* hook) {
  if (!hook) return;
  std::lock_guard<std::mutex> hold(mutex_);
  if (std::find(hooks_.begin(), hooks_.end(), hook) == hooks_.end()) hooks_.push_back(hook);
  if (IsCancelled()) hook->OnCancel();
}

// Takes the mutex that Cancel holds throughout its hook calls, so it returns only after an
// OnCancel under way has finished.
void CancelFlag::Detach(CancelHook* hook) {
  std::lock_guard<std::mutex> hold(mutex_);
  hooks_.erase(std::remove(hooks_.begin(), hooks_.end(), hook), hooks_.end());
}

ProxyCancelLink::ProxyCancelLink(CancelFlag& flag, cmd_system::CmdInvokeProxy& proxy)
    : flag_(flag), proxy_(proxy) {
  flag_.Attach(this);
}

ProxyCancelLink::~ProxyCancelLink() { flag_.Detach(this); }

void ProxyCancelLink::OnCancel() { proxy_.Cancel(); }

}  // namespace qor_calculate
