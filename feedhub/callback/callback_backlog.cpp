#include "feedhub/callback/callback_backlog_internal.h"

#include <utility>

#include "base/net/cmd_base.h"
#include "base/net/dm_kernel.h"

namespace feedhub {

namespace {

class TellCmd : public CmdBase {
 public:
  explicit TellCmd(int32_t token) : token_(token) {}
  int Execute() override {
    CallbackBacklog::Instance().Tell(token_);
    return 0;
  }

 private:
  int32_t token_;
};

}  // namespace

CallbackBacklog& CallbackBacklog::Instance() {
  static CallbackBacklog backlog;
  return backlog;
}

void CallbackBacklog::Queued(size_t bytes) {
  const size_t now = bytes_.fetch_add(bytes) + bytes;
  if (now > kMostPendingCallbackBytes && !held_.load()) Change();
}

void CallbackBacklog::Done(size_t bytes) {
  // What this thread counted out and has not yet taken off the count; what
  // is left goes with the thread.
  struct Unsettled {
    size_t bytes = 0;
    ~Unsettled() {
      if (bytes) CallbackBacklog::Instance().Settle(bytes);
    }
  };
  thread_local Unsettled t_unsettled;
  t_unsettled.bytes += bytes;
  // A hold begins with more than a batch waiting, so answers counted out
  // after it settle what this thread still has.
  if (t_unsettled.bytes < kSettleCallbackBytes && !held_.load(std::memory_order_relaxed)) return;
  Settle(std::exchange(t_unsettled.bytes, 0));
}

void CallbackBacklog::Settle(size_t bytes) {
  const size_t now = bytes_.fetch_sub(bytes) - bytes;
  if (now <= kResumeCallbackBytes && held_.load()) Change();
}

void CallbackBacklog::Change() {
  std::lock_guard<std::mutex> hold(lock_);
  const size_t now = bytes_.load();
  const bool want = held_.load() ? now > kResumeCallbackBytes : now > kMostPendingCallbackBytes;
  if (want == held_.load()) return;
  held_.store(want);
  for (const auto& [token, watching] : watching_) Post(token, watching.kernel);
}

void CallbackBacklog::Post(int32_t token, void* kernel) {
  auto* cmd = new TellCmd(token);
  if (qor_base::DMAsyncCommand(kernel, cmd, 0) == 0) delete cmd;
}

int32_t CallbackBacklog::Watch(void* kernel, Watcher watcher, void* user) {
  std::lock_guard<std::mutex> hold(lock_);
  const int32_t token = next_token_++;
  watching_[token] = {kernel, watcher, user};
  if (held_.load()) Post(token, kernel);
  return token;
}

void CallbackBacklog::Unwatch(int32_t token) {
  std::lock_guard<std::mutex> hold(lock_);
  watching_.erase(token);
}

void CallbackBacklog::Tell(int32_t token) {
  Watching watching{};
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = watching_.find(token);
    if (it == watching_.end()) return;
    watching = it->second;
  }
  // Outside the lock: the watcher stops or starts reading its link.
  watching.watcher(held_.load(), watching.user);
}

}  // namespace feedhub
