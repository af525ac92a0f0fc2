/*
 * Performs the instructions that redirect a run, call built-ins or set indicator parameters;
 * handles are resolved through the bound Code's object pool at each execution, and one that yields
 * null ends the run.
 */
#include "script/v1/instructions/control.h"

#include "core/value/value.h"
#include "script/v1/api/api.h"
#include "script/v1/errors/runtime_errors.h"
#include "script/v1/runtime/runtime.h"

namespace qor_script_v1 {

void Pop::Execute(Runtime& runtime) const { runtime.Pop(); }

void Jump::Execute(Runtime& runtime) const { runtime.Jump(target_); }

void JumpZero::Execute(Runtime& runtime) const {
  if (!runtime.SP(condition_).Bool()) runtime.Jump(target_);
}

void CallAPI::Execute(Runtime& runtime) const {
  const API* api = runtime.Objects().GetAPI(handle_);
  // The builder only uses handles of the same pool; a foreign one fails the
  // run instead of calling through null.
  if (!api) throw EnvRuntimeError(u"无效的函数句柄");
  // Stored before the call, because the built-in is handed nothing but the Runtime.
  runtime.SetArgs(argument_count_);
  try {
    api->Execute(runtime);
  } catch (APIRuntimeError& error) {
    error.SetDomain(api->Domain());
    error.SetName(api->Name());
    throw;
  }
}

void BuildIndi::Execute(Runtime& runtime) const {
  qor_value::IIndicator* indicator = runtime.Objects().GetIndicator(handle_);
  if (!indicator) throw EnvRuntimeError(u"无效的指标句柄");
  for (unsigned i = 0; i < parameter_count_; ++i) {
    indicator->SetParam(runtime.SP(i).Float(), static_cast<int>(i));
  }
  // Written after the loop, so the result slot may be one of the parameter slots already read.
  runtime.SP(result_) = static_cast<const qor_value::IIndicator*>(indicator);
}

}  // namespace qor_script_v1
