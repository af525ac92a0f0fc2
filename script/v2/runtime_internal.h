// The stack runtime of the second script language: runs a function of a
// linked Program over qor_value::Value with call frames on one value stack.
//
// Bounds: at most kMaxCallDepth frames and kMaxStackValues values (an
// endless recursion ends with a report, never a stack overflow: frames are
// not C++ calls); at every backward jump and every call the task's cancel
// flag is checked, and, when the context sets one, a budget of such steps.
// Locals start null.
//
// Errors: APIRuntimeError (built-ins), CmdRuntimeError (object calls),
// cmd_system::RuntimeError (conversions, operators, matrix access), a
// cancel, a bound reached or memory running out end the run: one
// Output(id, text, line, column) at the failing step, and false.
//
// A cell read of a nested-table column gives a matrix that holds its own
// reference on the nested table, so it stays valid whatever becomes of the
// matrix it was read from.
//
// Threads: a Runtime belongs to the thread that runs it; several runtimes
// may run the same Program's modules at once (they only read them).
#pragma once

#include <cstdint>
#include <vector>

#include "core/value/value.h"
#include "script/calc/cancel_flag.h"
#include "script/calc/client.h"
#include "script/v2/object_call_internal.h"
#include "script/v2/program_internal.h"

namespace qor_script_v2 {

constexpr int kMaxCallDepth = 200;
constexpr size_t kMaxStackValues = 1u << 16;

struct RunContext {
  qor_script::IClient* client = nullptr;  // never null when a run starts
  unsigned task_id = 0;
  const qor_calculate::CancelFlag* cancel = nullptr;  // null: never cancelled
  IObjectCall* object = nullptr;                      // null: `this` calls fail
  uint64_t step_budget = 0;                           // backward jumps and calls; 0: none
};

// Runs the function with the arguments (as many as it has parameters). True
// when it returned, with its value in *result (null when it returned none)
// when result is not null.
bool Execute(const Program& program, const Target& entry, std::vector<qor_value::Value> args,
             const RunContext& context, qor_value::Value* result);

}  // namespace qor_script_v2
