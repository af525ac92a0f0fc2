// cmd_system::CmdScheduler, the process-wide queue through which every
// command passes. Its thread orders the queue by priority and age and
// dispatches each entry: a local command goes to the UI thread by posting the
// scheduler's message (1025) to the UI window, whose procedure calls
// ExecuteCommand; a command for another application goes over the
// command-centre link and its reply is awaited. Synchronous callers wait with
// a time-out (on the UI thread while still dispatching its messages); a
// synchronous local command from the UI thread itself runs at once.
//
// Ordering: the thread wakes on every new entry and at least once a second;
// entries waiting over 1.5 s rise one priority step; entries without a
// transaction are kept in priority order; at most four local commands wait
// for the UI thread at a time. A command whose lock object is held by another
// transaction waits until that transaction ends. A remote command fails
// after 10 s whatever its caller's time-out.
//
// A caller that gave up (its time-out passed or its cancel event was set)
// leaves its entry marked: it is never run afterwards, and nothing is
// written into the caller's Value once it has returned (a command runs into
// a Value of its entry, copied to the caller's only while the caller still
// waits).
//
// Threads: callers queue from any thread; the scheduler thread orders and
// dispatches; the UI thread executes local commands and end-of-transaction
// markers in posting order; the link's delivery thread hands over requests
// and replies of the command centre. Lock order: the queue lock, then the
// local list's, then the state lock, then the remote set's or the object
// locks'; no lock is held while a command runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>

#include "base/runtime/lazy_singleton.h"
#include "core/command/qor_command.h"
#include "core/value/value.h"
#include "platform/win/event.h"
#include "platform/win/thread.h"
#include "platform/win/window_types.h"
#include "qor_core_export.h"

namespace cmd_system {

class QOR_CORE_API CmdScheduler {
 public:
  enum Priority : int32_t { kLow = 0, kNormal = 1, kHigh = 2 };
  enum State : int32_t { kQueued = 0, kDispatched = 1, kDone = 2, kFailed = 3 };
  // The UI window's message for the scheduler.
  static constexpr win::UINT kCommandMessage = 1025;

  // One queue entry. An end-of-transaction marker has no command.
  struct QOR_CORE_API COMMAND_DATA {
    COMMAND_DATA(QorCommand* command, Priority priority, uint32_t transaction, qor_value::Value* result,
                 bool waited);
    // Drops the command's reference.
    ~COMMAND_DATA();
    COMMAND_DATA(const COMMAND_DATA&) = delete;
    COMMAND_DATA& operator=(const COMMAND_DATA&) = delete;

    QorCommand* command;  // one reference, or null
    Priority priority;
    uint32_t transaction;               // 0 for none
    qor_value::Value* result;           // a waiting caller's
    std::unique_ptr<win::Event> event;  // a waiting caller's (manual reset), else null
    // The waiting caller's cancel event, or null; read under the state lock
    // while the state is kQueued or kDispatched (the caller waits, so the
    // event lives).
    win::Event* cancel = nullptr;
    uint32_t tick;                      // when queued, aged or dispatched
    State state = kQueued;              // under the state lock once queued
    uint64_t correlation = 0;           // the remote reply's id, for a waited-for remote entry
    qor_value::Value answer;            // what the command left, handed to the caller
  };

  static CmdScheduler* GetInstance();
  ~CmdScheduler();
  CmdScheduler(const CmdScheduler&) = delete;
  CmdScheduler& operator=(const CmdScheduler&) = delete;

  // Starts the scheduler thread for the UI window (whose thread is the UI
  // thread) and its message; only the first call acts, later ones give true.
  bool Init(win::HWND window, win::UINT message);
  // Stops the thread, then runs what is still queued for this process on the
  // calling thread and fails the rest. Posting is over for the process.
  void UnInit();

  bool InvokeAsyncCommand(QorCommand* command, uint32_t transaction, Priority priority);
  // Waits up to timeout_ms for the command. A set cancel event (manual
  // reset, may be null) ends the wait as the time-out does, but writes
  // nothing into *result; the entry is marked and never runs.
  bool InvokeSyncCommand(QorCommand* command, qor_value::Value* result, uint32_t transaction,
                         uint32_t timeout_ms, Priority priority, win::Event* cancel = nullptr);
  // The next transaction id (the first is 1).
  uint32_t BeginTransaction();
  // Waits for an end marker to run on the UI thread (wait non-zero); else,
  // and when that fails, releases the transaction's locks at once: false.
  bool EndTransaction(uint32_t transaction, int wait);
  // The UI window's handler of the scheduler's message; runs one entry.
  void ExecuteCommand(win::WPARAM wparam, win::LPARAM lparam);
  // A reply of the command centre for the entry of that correlation id.
  void OnIPCInvokeReply(bool success, const qor_value::Value* result, uint64_t id);
  // False when the entry's lock object is held by another transaction, or
  // when transaction is not 0 and the entry belongs to another one.
  bool CheckCanSchedule(const COMMAND_DATA& entry, uint32_t transaction);
  // The aging pass, then the reordering pass.
  void DoSchedule();

 private:
  friend class qor_base::LazySingleton<CmdScheduler>;
  friend struct SchedulerTestAccess;
  using Entry = std::shared_ptr<COMMAND_DATA>;
  CmdScheduler();

  static bool OnIPCommandRecv(int type, const char* data, unsigned int length, void* user);
  void RunRemoteRequest(const core_message::MSG_HEADER& header,
                        core_message::MSG_CMD_INVOKE_REQUEST& request);

  bool Queue(const Entry& entry);
  bool WaitForEntry(const Entry& entry, uint32_t timeout_ms, win::Event* cancel);
  uint32_t Run();
  void Age(uint32_t now);
  void Reorder(uint32_t now);
  void DispatchPass();
  bool Dispatch(const Entry& entry);
  void DispatchLocal(const Entry& entry);
  void DispatchRemote(const Entry& entry);
  void CheckRemoteTimeouts(uint32_t now);
  // Runs a local entry (a command or an end marker) and finishes it.
  void Execute(const Entry& entry);
  // Finishes a waited-for entry with a state and wakes its caller.
  void Finish(const Entry& entry, State state);
  // Under the state lock: whether a waited-for entry's caller gave up or
  // cancelled; a cancelled one is marked failed here, so a cancel made on
  // the UI thread holds before the waiting caller has woken to mark it.
  bool Abandoned(COMMAND_DATA& entry);
  void ReleaseLocks(uint32_t transaction);
  bool LockedByOther(const COMMAND_DATA& entry);

  std::atomic<bool> stopped_{true};
  std::atomic<bool> initialised_{false};
  win::Thread thread_;
  win::Event wake_{false, false};

  std::mutex queue_mutex_;
  std::list<Entry> queue_;  // the newest in front
  std::mutex local_mutex_;
  std::deque<Entry> local_;  // posted to the UI thread, oldest first
  std::mutex state_mutex_;
  std::mutex remote_mutex_;
  std::map<uint64_t, Entry> remote_;  // awaiting a reply, by correlation id
  uint64_t next_correlation_ = 0;     // under remote_mutex_
  std::mutex locks_mutex_;
  std::map<IQorObject*, uint32_t> object_locks_;

  std::atomic<uint32_t> transactions_{0};
  win::HWND window_ = nullptr;
  win::UINT message_ = 0;
  win::DWORD ui_thread_ = 0;
  // When each periodic pass last ran (scheduler thread only).
  uint32_t last_aging_ = 0;
  uint32_t last_reorder_ = 0;
  uint32_t last_remote_check_ = 0;
};

}  // namespace cmd_system
