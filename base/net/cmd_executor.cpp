/*
 * Forwards each call to the worker thread or the window that Start made, whichever the shared Impl
 * holds. Copies of an executor share that Impl, and the last one to go closes it. After Close the
 * Impl stays in place, so later calls still reach an existing, stopped object.
 */
#include "base/net/cmd_executor.h"

#include "base/log/qor_log.h"
#include "base/net/cmd_executor_internal.h"

using qor_base::CCmdThread;
using qor_base::CmdWindow;
using qor_base::QorLog;

CCmdExecutor::CCmdExecutor() : mode_(-1) {}

CCmdExecutor::CCmdExecutor(const CCmdExecutor& other) : mode_(other.mode_.load()), impl_(other.impl_) {}

CCmdExecutor& CCmdExecutor::operator=(const CCmdExecutor& other) {
  if (this == &other) return *this;
  // The worker or window this copy shared goes on for the others.
  if (impl_ && impl_.use_count() == 1) Close();
  mode_.store(other.mode_.load());
  impl_ = other.impl_;
  return *this;
}

CCmdExecutor::~CCmdExecutor() {
  // A count of 1 means that no other copy uses the worker or window.
  if (impl_ && impl_.use_count() == 1) Close();
}

bool CCmdExecutor::Start(int type, QorLog* log) {
  if (mode_.load() != -1) return false;
  if (!log) log = QorLog::GetInstance();
  // Built in a local, so a failed start leaves the executor unchanged and ready for another try.
  auto impl = std::make_shared<Impl>();
  if (type == THREAD_MODE) {
    impl->thread = std::make_unique<CCmdThread>(log);
    if (!impl->thread->Start()) return false;
  } else if (type == WINDOW_MODE) {
    impl->window = CmdWindow::Create(log);
    if (!impl->window) return false;
  } else {
    return false;
  }
  impl_ = std::move(impl);
  mode_.store(type);
  return true;
}

bool CCmdExecutor::Close() {
  mode_.store(-1);
  // The exchange lets one caller through, even when several copies close at once; the others get
  // false.
  if (!impl_ || impl_->closed.exchange(true)) return false;
  if (impl_->thread) impl_->thread->Stop();
  if (impl_->window) impl_->window->Destroy();
  return true;
}

int CCmdExecutor::AsyncExeCmd(CmdBase* cmd, int priority) {
  Impl* impl = impl_.get();
  // Null until the first successful Start.
  if (!impl) return 0;
  if (impl->thread) return impl->thread->Async(cmd, priority);
  return impl->window->Post(cmd);
}

int CCmdExecutor::SyncExeCmd(CmdBase* cmd) {
  Impl* impl = impl_.get();
  if (!impl) return 0;
  if (impl->thread) return impl->thread->Sync(cmd);
  return impl->window->Send(cmd);
}

int CCmdExecutor::CancelCmd(int seq_no) {
  Impl* impl = impl_.get();
  // Only the worker has numbered commands to cancel, so window mode gives 0.
  return impl && impl->thread ? impl->thread->Cancel(seq_no) : 0;
}

int CCmdExecutor::DispatchOne(uint32_t ms) {
  Impl* impl = impl_.get();
  if (!impl) return 0;
  if (impl->thread) return impl->thread->DispatchOne(ms);
  return impl->window->DispatchOne(ms);
}

namespace qor_base {

CCmdThread* WorkerOf(CCmdExecutor& executor) {
  CCmdExecutor::Impl* impl = executor.impl();
  return impl ? impl->thread.get() : nullptr;
}

}  // namespace qor_base
