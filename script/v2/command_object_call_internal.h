// The run's object over qor_core's command system: each `this.NAME(args)`
// of one run is SendCommand(object, NAME, the argument Values, &result,
// CmdInvokeProxy::kInfinite) through one CmdInvokeProxy of the run, made
// with the object as its source and the script caller, so a method whose
// mark does not admit scripts is refused (core/object/caller.h). On the UI
// thread the call runs at once; from a pool thread it waits for the UI
// thread. The proxy and its ProxyCancelLink on the task's cancel flag are
// made at the first call: a cancel ends a waiting call at once, and its
// command never runs.
//
// The object is the run's as it was registered when the run was asked for:
// one that has left the tree since (or another object made at its address)
// is not called, and the call fails as for an unregistered object.
//
// Values: the command holds copies of the arguments that share nothing with
// the run's, and a result that comes over from the UI thread was copied
// whole there (the scheduler's hand-over), so nothing links the run's
// matrices with the UI thread's.
//
// Threads: one run's thread; destroyed on it, after the run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/command/cmd_invoke_proxy.h"
#include "core/object/object_manager.h"
#include "script/calc/cancel_flag.h"
#include "script/v2/object_call_internal.h"

namespace qor_script_v2 {

class CommandObjectCall final : public IObjectCall {
 public:
  CommandObjectCall(const obj_system::Registration& object, qor_calculate::CancelFlag& cancel)
      : object_(object), cancel_(cancel) {}
  ~CommandObjectCall();
  CommandObjectCall(const CommandObjectCall&) = delete;
  CommandObjectCall& operator=(const CommandObjectCall&) = delete;

  bool Call(const std::string& method, std::vector<qor_value::Value>& args, qor_value::Value* result,
            std::string* reason) override;

 private:
  const obj_system::Registration object_;
  qor_calculate::CancelFlag& cancel_;
  std::unique_ptr<cmd_system::CmdInvokeProxy> proxy_;
  std::unique_ptr<qor_calculate::ProxyCancelLink> link_;  // goes before the proxy
};

}  // namespace qor_script_v2
