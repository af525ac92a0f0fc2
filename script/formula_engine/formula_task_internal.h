// qor_formula_v2::FormulaTask, the one-off task of a synchronous
// environment: it attaches, compiles, registers the bar times, runs the
// registration pass and registers the merged needs (FormulaRun), waits for
// the batch, runs one calculation pass and posts its results once.
//
// Notify stores a negative position as the error code, otherwise sets the
// environment's update position to it, and in both cases sets the task's
// event. The wait ends on that event, on the task's cancel (a hook sets the
// event) or after kDataWaitMs, logged; a batch none of whose registrations
// stands is a failure at once, as no Notify would come.
//
// Threads: Run on the pool thread the centre gives it; Notify on any data
// thread with the data locks held: it only stores and signals.
#pragma once

#include <atomic>

#include "platform/win/event.h"
#include "script/calc/task.h"
#include "script/formula_engine/formula_run_internal.h"

namespace qor_formula_v2 {

class FormulaTask final : public qor_calculate::Task,
                          public RunObserver,
                          private qor_calculate::CancelHook {
 public:
  static constexpr win::DWORD kDataWaitMs = 60000;

  // Takes over one reference on env.
  FormulaTask(qor_formula::Environment* env, IQorObject* receiver);
  ~FormulaTask() override;

  Result Run() override;
  void Notify(int position) override;
  void Reset() override;

 private:
  void OnCancel() override { event_.Set(); }

  std::atomic<int> error_{0};
  win::Event event_{true, false};  // manual reset
  FormulaRun run_;
};

}  // namespace qor_formula_v2
