// The seam between the runtime of the second script language and the run's
// object: `this.NAME(args)` becomes one Call of the run's IObjectCall. The
// calculation centre's entries give the run an implementation over the
// command system (a command to the object, by name, with the argument
// Values); a run without an object has none, and every `this` call fails.
//
// Call is made on the run's thread and may block until the object has run
// the method; it must end when the run's cancel flag is set (the entry
// attaches the flag's hook to what it waits in). The arguments are the
// run's own, independent copies (no matrix shares cells with another Value),
// and the callee may keep or change them. On success it returns true with
// the method's result in *result (left null for none), which must share
// nothing with Values of another thread; on failure false with a GBK reason
// in *reason, and the runtime raises CmdRuntimeError with it.
#pragma once

#include <string>
#include <vector>

#include "core/value/value.h"

namespace qor_script_v2 {

class IObjectCall {
 public:
  virtual bool Call(const std::string& method, std::vector<qor_value::Value>& args,
                    qor_value::Value* result, std::string* reason) = 0;

 protected:
  ~IObjectCall() = default;  // never deleted through this interface
};

}  // namespace qor_script_v2
