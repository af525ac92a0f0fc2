/*
 * Implements the reference counting and interface lookup that tasks inherit, with a Run that
 * succeeds without doing anything.
 */
#include "platform/xpcom/runnable.h"

namespace xpcom {

nsresult nsRunnable::QueryInterface(REFNSIID iid, void** result) {
  if (!result) return NS_ERROR_NULL_POINTER;
  if (iid == nsIRunnable::kIid || iid == nsISupports::kIid) {
    AddRef();
    *result = static_cast<nsIRunnable*>(this);
    return NS_OK;
  }
  *result = nullptr;
  return NS_NOINTERFACE;
}

nsrefcnt nsRunnable::AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

nsrefcnt nsRunnable::Release() {
  // Acquire and release ordering makes other holders' earlier writes visible before the delete;
  // the local copy stays readable after it.
  nsrefcnt left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

nsresult nsRunnable::Run() { return NS_OK; }

nsRunnable::~nsRunnable() = default;

}  // namespace xpcom
