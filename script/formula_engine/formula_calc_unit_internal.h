// qor_formula_v2::FormulaCalcUnit, the calculation unit that keeps one
// formula alive between data changes: the centre-owned task of an
// asynchronous formula run (CalculateCenter::RunFormulaAsync_v2) and the
// observer of its environment's data group.
//
// Its first pass attaches the task, compiles, registers the bar times, runs
// the registration pass and registers the merged needs (FormulaRun), then
// waits. Every Notify records what it heard (a negative position as the
// error code, else that the data changed) and asks the centre for a pass
// (CalculateCenter::Wake); the centre never runs two passes at once and
// queues one more when a Notify comes during a pass. A pass with changed
// data runs RunBegin, the calculation and DataUpdate, then RunEnd(true), and
// waits again; a pass after an error, a failed step, or a cancel ends the
// run, whose last RunEnd(false) and Release the centre sends.
//
// Threads: Run on pool threads, one at a time; Notify on any data thread
// with the data locks held: it only stores and wakes, never blocks.
#pragma once

#include <atomic>

#include "script/calc/task.h"
#include "script/formula_engine/formula_run_internal.h"

namespace qor_formula_v2 {

class FormulaCalcUnit final : public qor_calculate::Task, public RunObserver {
 public:
  // Takes over one reference on env.
  FormulaCalcUnit(qor_formula::Environment* env, IQorObject* receiver);
  ~FormulaCalcUnit() override;

  Result Run() override;
  void Notify(int position) override;
  void Reset() override;

  // Calculation passes run so far.
  int passes() const { return passes_; }

 private:
  // Before run_, so they outlive it: its destruction stops the Notify calls.
  std::atomic<int> error_{0};
  std::atomic<bool> changed_{false};
  FormulaRun run_;
  bool started_ = false;
  int passes_ = 0;
};

}  // namespace qor_formula_v2
