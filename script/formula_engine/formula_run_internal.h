// One formula run over one environment, in the calculation centre's order,
// shared by the asynchronous calculation unit (formula_calc_unit_internal.h)
// and the one-off task of a synchronous environment
// (formula_task_internal.h):
//   Attach         SetTask with the task id; AddObj of the chart object
//                  while the environment has its first task
//   Compile        the formula-kind cache entry (FormulaCompiler)
//   RegisterTimes  a batch of data group 4001 {"time"}
//   Register       a batch: the registration pass (look-back reset, one
//                  run over the first object, whose built-ins register
//                  their own needs), the translator's descriptions, the
//                  merged needs with 4001 "time", End; the time axis unless
//                  it is deferred to the first calculation
//   Calculate      the time axis when it is not loaded yet, then per object
//                  SetHistTime and one run, then DataUpdate
// A step that fails has told the client why (Output) and the run ends.
//
// The time axis is the bar times the data group holds for the first object
// (up to a closed cycle end), from the oldest: every pass calculates all of
// it (calc_base and calc_offset stay 0, since the readers put the bar at the
// calculation start into slot 0). The cycle start's index s on it decides
// what the result tables carry: dp_offset = min(look-back, s) bars are
// dropped from each output and out_offset = s - dp_offset more are skipped,
// so each line's values begin at the cycle start's bar (the intraday period
// drops nothing: its tables start at the axis' first bar).
//
// Threads: a run belongs to its task; the centre never runs two passes of
// one task at once. The observer given to the batches is the task's, called
// on data threads (see qor_formula::Observer).
#pragma once

#include <string>

#include "core/object/object_manager.h"
#include "formula/runtime/environment.h"
#include "formula/runtime/observer.h"
#include "script/calc/cancel_flag.h"
#include "script/calc/client.h"
#include "script/calc/rcode.h"
#include "script/formula_engine/formula_compiler.h"

class IQorObject;

namespace qor_formula_v2 {

// What a run's batches tell: Reset comes after each Begin, before the
// batch's registrations, so that what an earlier batch told is forgotten.
class RunObserver : public qor_formula::Observer {
 public:
  virtual void Reset() = 0;

 protected:
  ~RunObserver() = default;
};

class FormulaRun {
 public:
  // An environment has one run at a time: Claim marks it as having one
  // (false when it has one already); the run drops the mark as it ends.
  static bool Claim(qor_formula::Environment* env);

  // Takes over one reference on env, and its claim; receiver (may be null)
  // gets the results.
  FormulaRun(qor_formula::Environment* env, IQorObject* receiver);
  // Forgets the data group's registrations (and with them the observer),
  // removes the task (releasing a result table not taken) unless the run
  // was Kept, releases the code, the claim and the environment.
  ~FormulaRun();
  FormulaRun(const FormulaRun&) = delete;
  FormulaRun& operator=(const FormulaRun&) = delete;

  qor_formula::Environment* env() const { return env_; }
  const CompiledFormula* code() const { return FormulaCompiler::Payload(code_); }

  void Attach(unsigned id);
  bool Compile(qor_script::IClient* client, unsigned id);
  bool RegisterTimes(RunObserver* observer, qor_script::IClient* client, unsigned id);
  bool Register(RunObserver* observer, qor_script::IClient* client, unsigned id,
                qor_calculate::CancelFlag& cancel);
  bool Calculate(qor_script::IClient* client, unsigned id, qor_calculate::CancelFlag& cancel);
  // A run that ends with its work done keeps its task, so that its last
  // result waits for the chart to take it.
  void Keep() { kept_ = true; }

  // The texts of the failures the client is told.
  static const char kCancelledText[];
  static const char kRegistFailedText[];
  static const char kRequestFailedText[];

 private:
  bool LoadAxis();

  qor_formula::Environment* const env_;
  const obj_system::Registration receiver_;  // as registered when the run was made
  qor_calculate::IRCode* code_ = nullptr;  // one reference, ours
  unsigned task_id_ = 0;                   // set by Attach
  bool axis_loaded_ = false;
  bool kept_ = false;
};

}  // namespace qor_formula_v2
