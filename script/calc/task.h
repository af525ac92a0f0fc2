// qor_calculate::Task, the unit of work of the calculation centre. Each
// engine derives its tasks from it (a script of the first language, a
// function of the second, a formula run) and hands them to
// CalculateCenter::RunAsync or RunSync, which give the task its id, its
// client, the indicator factory and its cancel flag before Run is called.
//
// What a task's Run does and what the centre does around it:
//   the engine, inside Run: CompileBegin/CompileEnd around a compile,
//     RunBegin when it starts running, Output and Print as it goes; a
//     long-lived task also RunEnd after each pass that it reports;
//   the centre, once the task is over: RunEnd(id, ok) with ok true only for
//     kSucceeded without a cancel, then the task's destructor, then the
//     client's Release. A task cancelled before it ran is never Run: the
//     centre gives it RunEnd(id, false), destroys it and releases its client.
//
// Results: kSucceeded and kFailed end the task. kWaiting (asynchronous tasks
// only) keeps it alive without running: CalculateCenter::Wake queues its
// next pass, and Cancel or UnInit end it. Passes of one task never overlap.
//
// Threads: Run is called on a pool thread (asynchronous) or the caller's
// thread (synchronous), with no lock of the centre held; it may block, but
// every wait it makes must end on the task's cancel (poll IsCancelled, or
// attach a hook to cancel_flag(): see cancel_flag.h). The destructor runs on
// the thread that ends the task, before the client's Release, so a task
// frees what its client's owner waits for (an environment) first.
#pragma once

#include <cstdint>
#include <memory>

#include "qor_script_export.h"
#include "script/calc/cancel_flag.h"
#include "script/calc/client.h"

namespace qor_calculate {

class QOR_SCRIPT_API Task {
 public:
  enum Result : int32_t { kFailed = 0, kSucceeded = 1, kWaiting = 2 };

  Task();
  virtual ~Task();
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  virtual Result Run() = 0;

  // Set by the centre before the first Run, fixed afterwards.
  unsigned id() const { return id_; }
  // Never null: the caller's client or the default one.
  qor_script::IClient* client() const { return client_; }
  // The factory given to CalculateCenter::Init when the task was accepted;
  // may be null.
  qor_script::IIndicatorFactory* factory() const { return factory_; }
  CancelFlag& cancel_flag() const { return *cancel_; }
  bool IsCancelled() const { return cancel_->IsCancelled(); }

 private:
  friend class CalculateCenter;

  unsigned id_ = 0;
  qor_script::IClient* client_ = nullptr;
  qor_script::IIndicatorFactory* factory_ = nullptr;
  // Shared with the centre, which may cancel it while the task ends.
  std::shared_ptr<CancelFlag> cancel_;
};

}  // namespace qor_calculate
