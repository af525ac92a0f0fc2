// The scheduler's queue, its thread and the UI thread's side.
#include "core/command/cmd_scheduler.h"

#include <algorithm>
#include <vector>

#include "base/log/qor_log.h"
#include "core/command/scheduler_internal.h"
#include "core/link/ipc_socket.h"
#include "core/message/messages.h"
#include "core/proxy/proxy_register.h"
#include "core/runtime/module_log.h"
#include "platform/win/clock.h"
#include "platform/win/last_error.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace cmd_system {

namespace {

qor_base::LazySingleton<CmdScheduler> g_scheduler;

constexpr uint32_t kAgingMs = 1500;
constexpr uint32_t kReorderMs = 500;
constexpr uint32_t kRemoteCheckMs = 1000;
// Counted from the moment of sending and applied even when the sender's own time-out is longer or
// infinite. The failure comes at the first check after the 10 seconds have passed.
constexpr uint32_t kRemoteTimeoutMs = 10000;
// The thread also wakes without a signal, so remote time-outs are noticed and entries held back by
// a lock are tried again.
constexpr win::DWORD kWakeMs = 1000;
// Local commands that may wait for the UI thread at once.
constexpr size_t kMaxPosted = 4;

uint32_t Now() { return win::GetTickCount(); }

// Milliseconds from since to now, on the wrapping tick count. A stamp taken
// after now (another thread stamped its entry once this pass read the clock)
// is 0 ms old, not 49 days.
uint32_t Elapsed(uint32_t now, uint32_t since) {
  // Across a wrap, now = 5 and since = 0xFFFFFFFB give 10. With now = 100 and since = 103 the
  // signed difference is -3, which becomes 0.
  const int32_t d = static_cast<int32_t>(now - since);
  return d > 0 ? static_cast<uint32_t>(d) : 0;
}

}  // namespace

// A null command marks the end of a transaction. The event exists only for an entry somebody waits
// on, and later stages use its absence to recognise a posted one.
CmdScheduler::COMMAND_DATA::COMMAND_DATA(QorCommand* c, Priority p, uint32_t t, qor_value::Value* r,
                                         bool waited)
    : command(c),
      priority(p),
      transaction(t),
      result(r),
      event(waited ? new win::Event(true, false) : nullptr),
      tick(Now()) {
  if (command) command->AddRef();
}

CmdScheduler::COMMAND_DATA::~COMMAND_DATA() {
  if (command) command->Release();
}

CmdScheduler::CmdScheduler() {
  IPCSocket::GetInstance()->Register(core_message::kCommand, &OnIPCommandRecv, this);
}

CmdScheduler::~CmdScheduler() {
  // An exception must not leave a destructor, since that would terminate the process.
  try {
    IPCSocket::GetInstance()->UnRegister(core_message::kCommand);
  } catch (...) {
    qor_base::QorLog::GetInstance()->OutputA(qor_base::QorLog::kMessage, "throw exception!");
  }
  if (initialised_ && !stopped_) {
    {
      std::lock_guard<std::mutex> hold(queue_mutex_);
      stopped_ = true;
    }
    wake_.Set();
    thread_.Join(win::INFINITE);
  }
}

CmdScheduler* CmdScheduler::GetInstance() { return g_scheduler.Get(); }

bool CmdScheduler::Init(win::HWND window, win::UINT message) {
  // Only the first call has an effect; a later one returns true and its window and message are
  // ignored.
  if (initialised_.exchange(true)) return true;
  // Set before the thread starts, since waits and direct calls are decided by comparing against
  // this id.
  ui_thread_ = win::GetWindowThreadProcessId(window, nullptr);
  window_ = window;
  message_ = message;
  stopped_ = false;
  if (!thread_.Start([this] { return Run(); })) {
    QOR_CORE_LOG(kError, "命令调度：创建调度线程失败！");
    stopped_ = true;
    return false;
  }
  return true;
}

uint32_t CmdScheduler::BeginTransaction() { return transactions_.fetch_add(1) + 1; }

bool CmdScheduler::Queue(const Entry& entry) {
  {
    std::lock_guard<std::mutex> hold(queue_mutex_);
    // Checked under the same mutex that covers setting stopped_, so no entry can slip into the
    // queue after shutdown has begun.
    if (stopped_) return false;
    entry->tick = Now();
    // The newest entry is at the front and the oldest at the back, the end where DispatchPass
    // starts.
    queue_.push_front(entry);
  }
  wake_.Set();
  return true;
}

bool CmdScheduler::InvokeAsyncCommand(QorCommand* command, uint32_t transaction, Priority priority) {
  if (stopped_ || !command ||
      !Queue(std::make_shared<COMMAND_DATA>(command, priority, transaction, nullptr, false))) {
    QOR_CORE_LOG(kWarning, "命令调度：无法执行异步命令！[Terminate]");
    return false;
  }
  return true;
}

bool CmdScheduler::InvokeSyncCommand(QorCommand* command, qor_value::Value* result, uint32_t transaction,
                                     uint32_t timeout_ms, Priority priority, win::Event* cancel) {
  if (stopped_ || !command) {
    QOR_CORE_LOG(kWarning, "命令调度：无法执行同步命令！[Terminate]");
    return false;
  }
  // On the UI thread a local command runs in place. It bypasses the queue, the object locks and
  // the time-out, and so runs ahead of commands queued earlier.
  if (command->IsLocal() && win::GetCurrentThreadId() == ui_thread_) return command->Invoke(result);
  auto entry = std::make_shared<COMMAND_DATA>(command, priority, transaction, result, true);
  // Entry keeps bare pointers to the sender's event and result. They stay usable because the
  // sender does not return before the state is kDone or kFailed, and later stages check that state
  // before touching either.
  entry->cancel = cancel;
  if (!Queue(entry)) {
    QOR_CORE_LOG(kWarning, "命令调度：无法执行同步命令！[Terminate]");
    return false;
  }
  if (WaitForEntry(entry, timeout_ms, cancel)) {
    std::lock_guard<std::mutex> hold(state_mutex_);
    return entry->state == kDone;
  }
  {
    // From here no stage touches the caller's Value: a marked entry is never run.
    std::lock_guard<std::mutex> hold(state_mutex_);
    // It ran (and wrote the caller's Value) just as the wait gave up.
    if (entry->state == kDone) return true;
    if (entry->state != kFailed) {
      entry->state = kFailed;
      entry->event->Set();
    }
  }
  // A zero wait only tests the event. It separates a cancelled send, whose result stays untouched,
  // from a timed-out one, which gets 1.
  if (cancel && cancel->Wait(0) == win::WAIT_OBJECT_0) return false;  // cancelled: nothing written
  if (result) *result = 1;
  return false;
}

bool CmdScheduler::WaitForEntry(const Entry& entry, uint32_t timeout_ms, win::Event* cancel) {
  // The UI thread must keep handling messages while it waits, because local entries and
  // transaction markers are executed through messages to its window. A plain wait on its own
  // marker would never end.
  if (win::GetCurrentThreadId() == ui_thread_) return PumpingWait(entry->event.get(), timeout_ms, cancel);
  if (!cancel) return entry->event->Wait(timeout_ms) == win::WAIT_OBJECT_0;
  win::Event* const events[] = {entry->event.get(), cancel};
  // When both events are set the lowest index is reported, so an entry that has finished counts as
  // finished even if a cancel arrived too.
  return win::WaitForMultipleObjects(2, events, false, timeout_ms) == win::WAIT_OBJECT_0;
}

bool CmdScheduler::EndTransaction(uint32_t transaction, int wait) {
  if (wait) {
    if (stopped_) {
      QOR_CORE_LOG(kWarning, "命令调度：无法执行同步命令！[Terminate]");
    } else {
      // The marker travels through the queue like a command, and Execute releases the
      // transaction's locks when it reaches it.
      auto marker = std::make_shared<COMMAND_DATA>(nullptr, kNormal, transaction, nullptr, true);
      if (Queue(marker) && WaitForEntry(marker, win::INFINITE, nullptr)) {
        std::lock_guard<std::mutex> hold(state_mutex_);
        if (marker->state == kDone) return true;
      }
    }
  } else if (!stopped_) {
    Queue(std::make_shared<COMMAND_DATA>(nullptr, kNormal, transaction, nullptr, false));
  }
  QOR_CORE_LOG(kWarning, "命令调度：结束事务(%d) 失败, 自动释放对象！", static_cast<int>(transaction));
  // Reached without waiting as well, so the locks are freed at once. A command still queued can
  // take a lock again when it is dispatched, and the marker's turn then clears it.
  ReleaseLocks(transaction);
  return false;
}

uint32_t CmdScheduler::Run() {
  while (!stopped_) {
    wake_.Wait(kWakeMs);
    if (stopped_) break;
    // Locks are taken in the order queue, local, state, then remote or object locks. Code that
    // needs several of them must keep this order or it can deadlock.
    std::lock_guard<std::mutex> queue(queue_mutex_);
    std::lock_guard<std::mutex> local(local_mutex_);
    const uint32_t now = Now();
    if (!queue_.empty()) {
      Age(now);
      Reorder(now);
      DispatchPass();
    }
    CheckRemoteTimeouts(now);
  }
  return 0;
}

void CmdScheduler::DoSchedule() {
  std::lock_guard<std::mutex> queue(queue_mutex_);
  const uint32_t now = Now();
  Age(now);
  Reorder(now);
}

void CmdScheduler::Age(uint32_t now) {
  if (Elapsed(now, last_aging_) <= kAgingMs) return;
  for (const Entry& e : queue_) {
    if (Elapsed(now, e->tick) > kAgingMs) {
      // The new stamp makes each rise cost a fresh wait. An entry queued at 0 ms and lifted by a
      // pass at 1600 ms needs a pass after 3100 ms for its next level.
      e->tick = now;
      if (e->priority < kHigh) e->priority = static_cast<Priority>(e->priority + 1);
    }
  }
  last_aging_ = now;
}

void CmdScheduler::Reorder(uint32_t now) {
  if (Elapsed(now, last_reorder_) <= kReorderMs) return;
  // Entries without a transaction go into ascending priority from the front
  // (the highest is dispatched first), each priority keeping its age order;
  // entries of a transaction keep their places.
  std::vector<std::list<Entry>::iterator> places;
  std::vector<Entry> free;
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if ((*it)->transaction == 0) {
      places.push_back(it);
      free.push_back(*it);
    }
  }
  std::stable_sort(free.begin(), free.end(),
                   [](const Entry& a, const Entry& b) { return a->priority < b->priority; });
  // With T for an entry of a transaction, priorities 2, T, 1, 0 from the front become 0, T, 1, 2,
  // and dispatch from the back takes the 2 first.
  for (size_t i = 0; i < places.size(); ++i) *places[i] = free[i];
  last_reorder_ = now;
}

bool CmdScheduler::LockedByOther(const COMMAND_DATA& entry) {
  if (!entry.command || !entry.command->GetLockObj()) return false;
  std::lock_guard<std::mutex> hold(locks_mutex_);
  auto it = object_locks_.find(entry.command->GetLockObj());
  // An entry of the transaction that holds the object may pass. One without a transaction (0)
  // waits too, since locks are only recorded for non-zero numbers.
  return it != object_locks_.end() && it->second != entry.transaction;
}

bool CmdScheduler::CheckCanSchedule(const COMMAND_DATA& entry, uint32_t transaction) {
  if (LockedByOther(entry)) return false;
  return transaction == 0 || !entry.command || entry.transaction == transaction;
}

void CmdScheduler::DispatchPass() {
  // From the oldest entry towards the newest.
  auto it = queue_.end();
  while (it != queue_.begin()) {
    // Four waiting local entries stop the whole pass, remote commands included. ExecuteCommand
    // wakes the thread once it has run one.
    if (local_.size() >= kMaxPosted) break;
    --it;
    // A locked entry keeps its place and newer ones may overtake it.
    if (LockedByOther(**it)) continue;
    Entry entry = *it;
    // erase returns the next older neighbour, so the following decrement lands on the next newer
    // entry and skipped ones are not visited twice.
    it = queue_.erase(it);
    Dispatch(entry);
  }
}

bool CmdScheduler::Dispatch(const Entry& entry) {
  std::lock_guard<std::mutex> hold(state_mutex_);
  if (Abandoned(*entry)) return false;
  entry->state = kDispatched;
  if (entry->command && !entry->command->IsLocal()) {
    DispatchRemote(entry);
  } else {
    DispatchLocal(entry);
  }
  return true;
}

void CmdScheduler::DispatchLocal(const Entry& entry) {
  // The message carries no entry; ExecuteCommand takes the front of local_. Posting before the
  // push is sound because the scheduler thread holds local_mutex_ for the whole pass, so the UI
  // thread cannot look before the entry is there.
  if (!win::PostMessage(window_, message_, 0, 0)) {
    QOR_CORE_LOG(kError, "命令调度：调用命令失败，无法投递消息，错误码= %d",
                 static_cast<int>(win::GetLastError()));
    if (entry->event) {
      entry->state = kFailed;
      entry->event->Set();
    }
    return;
  }
  entry->tick = Now();
  local_.push_back(entry);
  if (entry->command && entry->transaction && entry->command->GetLockObj()) {
    std::lock_guard<std::mutex> hold(locks_mutex_);
    // An existing record stays, and it can only be this transaction's own, as DispatchPass skips
    // objects held by another. The lock lasts until the transaction's locks are released, not
    // until the command is done.
    object_locks_.emplace(entry->command->GetLockObj(), entry->transaction);
  }
}

void CmdScheduler::DispatchRemote(const Entry& entry) {
  std::lock_guard<std::mutex> hold(remote_mutex_);
  const bool waited = entry->event != nullptr;
  if (waited) {
    // Zero is skipped when the counter wraps, because it stands for a command without a reply and
    // OnIPCInvokeReply ignores it.
    if (++next_correlation_ == 0) ++next_correlation_;
    entry->correlation = next_correlation_;
    remote_[entry->correlation] = entry;
  }
  entry->tick = Now();
  if (ProxyRegister::GetInstance()->SendCommand(entry->command, entry->correlation, waited)) return;
  if (waited) remote_.erase(entry->correlation);
  QOR_CORE_LOG(kError, "命令调度：调用命令失败，无法发送远程命令，错误码= %d",
               static_cast<int>(win::GetLastError()));
  if (waited) {
    // The caller still waits (the state lock is held): its Value may be written.
    if (entry->result) *entry->result = 2;
    entry->state = kFailed;
    entry->event->Set();
  }
}

void CmdScheduler::CheckRemoteTimeouts(uint32_t now) {
  if (Elapsed(now, last_remote_check_) < kRemoteCheckMs) return;
  last_remote_check_ = now;
  std::vector<Entry> expired;
  {
    std::lock_guard<std::mutex> hold(remote_mutex_);
    for (auto it = remote_.begin(); it != remote_.end();) {
      if (Elapsed(now, it->second->tick) > kRemoteTimeoutMs) {
        expired.push_back(it->second);
        it = remote_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Finish takes state_mutex_, so it is called after remote_mutex_ is dropped; DispatchRemote
  // takes the two in the opposite order.
  for (const Entry& e : expired) Finish(e, kFailed);
}

void CmdScheduler::Finish(const Entry& entry, State state) {
  std::lock_guard<std::mutex> hold(state_mutex_);
  // The first outcome stands: an entry that has been given up stays failed.
  if (!entry->event || entry->state == kFailed) return;
  entry->state = state;
  entry->event->Set();
}

void CmdScheduler::ReleaseLocks(uint32_t transaction) {
  std::lock_guard<std::mutex> hold(locks_mutex_);
  for (auto it = object_locks_.begin(); it != object_locks_.end();) {
    if (it->second == transaction) {
      it = object_locks_.erase(it);
    } else {
      ++it;
    }
  }
}

void CmdScheduler::ExecuteCommand(win::WPARAM, win::LPARAM) {
  Entry entry;
  {
    std::lock_guard<std::mutex> hold(local_mutex_);
    // After a stop the entries are left for UnInit, which runs them itself.
    if (stopped_ || local_.empty()) return;
    entry = local_.front();
    local_.pop_front();
  }
  Execute(entry);
  wake_.Set();
}

bool CmdScheduler::Abandoned(COMMAND_DATA& entry) {
  if (!entry.event) return false;
  // Needs state_mutex_ held. The state is tested before the cancel event because the sender, and
  // the event with it, may be gone once the entry has failed.
  if (entry.state == kFailed) return true;
  if (entry.state == kDone || !entry.cancel || entry.cancel->Wait(0) != win::WAIT_OBJECT_0) return false;
  entry.state = kFailed;
  entry.event->Set();
  return true;
}

void CmdScheduler::Execute(const Entry& entry) {
  {
    std::lock_guard<std::mutex> hold(state_mutex_);
    if (Abandoned(*entry)) return;
  }
  if (!entry->command) {
    ReleaseLocks(entry->transaction);
    Finish(entry, kDone);
    return;
  }
  // Runs without the state lock, so the sender can time out meanwhile. The answer goes into the
  // entry's own Value and is copied only if the sender is still waiting, even when ok is false.
  const bool ok = entry->command->Invoke(entry->event ? &entry->answer : nullptr);
  std::lock_guard<std::mutex> hold(state_mutex_);
  if (!entry->event || entry->state == kFailed) return;
  // The caller's Value belongs to another thread: it gets a copy that shares
  // no cells with what stays here.
  if (entry->result) *entry->result = Detached(entry->answer);
  entry->state = ok ? kDone : kFailed;
  entry->event->Set();
}

void CmdScheduler::OnIPCInvokeReply(bool success, const qor_value::Value* result, uint64_t id) {
  if (stopped_ || id == 0) return;
  Entry entry;
  {
    std::lock_guard<std::mutex> hold(remote_mutex_);
    auto it = remote_.find(id);
    if (it == remote_.end()) return;  // timed out already
    entry = it->second;
    // Whoever removes the entry from remote_ settles it, so a reply and a time-out cannot both do
    // so.
    remote_.erase(it);
  }
  std::lock_guard<std::mutex> hold(state_mutex_);
  if (entry->state == kFailed) return;
  if (entry->result && result) *entry->result = Detached(*result);
  entry->state = success ? kDone : kFailed;
  entry->event->Set();
}

void CmdScheduler::UnInit() {
  if (!initialised_) return;
  {
    std::lock_guard<std::mutex> hold(queue_mutex_);
    if (stopped_) return;
    stopped_ = true;
  }
  wake_.Set();
  if (win::GetCurrentThreadId() == ui_thread_) {
    PumpingWait(thread_.Ended(), win::INFINITE);
  }
  // After the join no pass can move entries between the lists, so what is collected below is
  // final.
  thread_.Join(win::INFINITE);

  // What is left: the local list first, then the queue from its oldest entry.
  std::vector<Entry> left;
  {
    std::lock_guard<std::mutex> queue(queue_mutex_);
    std::lock_guard<std::mutex> local(local_mutex_);
    left.assign(local_.begin(), local_.end());
    local_.clear();
    // The queue is read backwards because its oldest entry is at the back.
    left.insert(left.end(), queue_.rbegin(), queue_.rend());
    queue_.clear();
  }
  for (const Entry& e : left) {
    if (e->command && !e->command->IsLocal()) {
      Finish(e, kFailed);
    } else {
      // Local commands still run, on the thread that called UnInit and with no list mutex held, so
      // waiting senders get real results.
      Execute(e);
    }
  }
  // Remote commands still waiting for a reply fail now rather than wait on.
  std::map<uint64_t, Entry> remote;
  {
    std::lock_guard<std::mutex> hold(remote_mutex_);
    remote.swap(remote_);
  }
  for (auto& r : remote) Finish(r.second, kFailed);
  window_ = nullptr;
  message_ = 0;
}

}  // namespace cmd_system
