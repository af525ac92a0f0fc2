// qor_script_v1::Runtime, one run of a compiled Code of the first script
// language: its value stack, its program counter, and what the run reaches
// outside: the task id, the client that receives its notices, the indicator
// factory, the host object it runs for and a command proxy for that host.
//
// Use: construct for the host (may be null), Reset to bind a Code with the
// run's arguments, Run, destroy. Run performs the instructions front to
// back; a run-time error ends it with one report through Errors (entry
// 0x3102 for an APIRuntimeError, 0x3101 for an EnvRuntimeError, 0xFFFF for
// anything else, memory exhaustion included) at the failing instruction's
// line, and RunEnd(id, false). Every 4096 instructions Run also looks at the
// command proxy's cancel flag (InvokeProxy().Cancel(), which any thread may
// call while the run lasts): a cancelled run ends the same way with
// "运行被取消".
//
// The stack (value_stack.h): SP(0) is the top, SP(i) the i-th Value below
// it; a Value's address stays the same while it is on the stack. A push that makes the
// stack hold more than the limit (max_stack_size_k Values unless lowered)
// throws "栈溢出"; Reset's argument pushes are not held to it.
//
// Indicators that a run builds from formula text (DynamicRegistIndi) belong
// to the run: they are released with the Runtime (or at the next Reset),
// never added to the shared Code.
//
// Threads: a Runtime belongs to the thread that runs it, but for
// InvokeProxy().Cancel(). Several Runtimes may run one Code at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/command/cmd_invoke_proxy.h"
#include "platform/debug/check.h"
#include "qor_script_export.h"
#include "script/v1/code/code.h"
#include "script/v1/runtime/value_stack.h"
#include "script/v1/value/value.h"

class IQorObject;

namespace qor_script {
class IClient;
class IIndicatorFactory;
}  // namespace qor_script

namespace qor_value {
class IIndicator;
}

namespace qor_script_v1 {

class QOR_SCRIPT_API Runtime {
 public:
  // Values, not bytes.
  static constexpr size_t max_stack_size_k = 104857600;
  // Instructions between two looks at the cancel flag.
  static constexpr unsigned kCancelCheckInterval = 4096;

  explicit Runtime(IQorObject* host);
  // Copies every field (the stack Value by Value, the program counter by its
  // index), with a command proxy of its own for the same host.
  Runtime(const Runtime& other);
  Runtime& operator=(const Runtime&) = delete;
  // Ends the command proxy, then destroys the stack.
  ~Runtime();

  // Binds code (kept by the caller for the run) with its client and factory
  // (either may be null), empties the stack and pushes the arguments as
  // strings from the last to the first, so that the first is SP(0). False,
  // with a report and no Code bound (Run then fails), when the Code was
  // compiled for another number of arguments.
  bool Reset(unsigned id, Code* code, qor_script::IClient* client, qor_script::IIndicatorFactory* factory,
             const std::vector<std::u16string>& arguments);
  // Performs the bound Code between RunBegin and RunEnd (see above); true
  // when it ran to its end. The stack keeps what the script left on it.
  bool Run();

  void Push(const Value& value) {
    stack_.push_back(value);
    if (stack_.size() > stack_limit_) Overflow();
  }
  void Push(Value&& value) {
    stack_.push_back(std::move(value));
    if (stack_.size() > stack_limit_) Overflow();
  }
  // Nothing on an empty stack.
  void Pop() {
    if (!stack_.empty()) stack_.pop_back();
  }
  // i must be below StackSize(): the builder's promise, as jump targets
  // inside the Code are (both checked in debug builds).
  Value& SP(unsigned i) {
    QOR_DCHECK_MSG(i < stack_.size(), "a slot below the stack");
    return stack_.FromTop(i);
  }
  size_t StackSize() const { return stack_.size(); }
  // The next instruction performed is target + 1 (Run advances after each).
  void Jump(unsigned target) {
    QOR_DCHECK_MSG(target < program_.size(), "a jump out of the Code");
    pc_ = program_.data() + target;
  }

  unsigned Args() const { return args_; }
  unsigned ArgCount() const { return args_; }
  void SetArgs(unsigned count) { args_ = count; }

  qor_script::IClient* Client() const { return client_; }
  const ObjectPool& Objects() const { return code_->Objects(); }
  unsigned Id() const { return id_; }
  IQorObject* GetObj() const { return host_; }
  cmd_system::CmdInvokeProxy& InvokeProxy() { return proxy_; }

  // An indicator built by the factory from the formula text of a string
  // Value (a number gives its number text), kept for the rest of the run.
  // Throws APIRuntimeError "不支持该类型公式动态编译:" for a Value that is no
  // text, "公式动态编译失败:<reason>" when the factory refuses or there is
  // no factory.
  const qor_value::IIndicator* DynamicRegistIndi(const Value& text);

  // Tests lower the stack limit to reach it; max_stack_size_k otherwise.
  void SetStackLimit(size_t limit) { stack_limit_ = limit; }

 protected:
  // The line of the instruction at the program counter.
  int32_t Line() const;

 private:
  [[noreturn]] static void Overflow();

  // The instructions of the run's Code in their order, and the program
  // counter, a position in them (null before the first run).
  std::vector<const IR*> program_;
  const IR* const* pc_ = nullptr;
  unsigned args_ = 0;
  Code* code_ = nullptr;
  qor_script::IClient* client_ = nullptr;
  qor_script::IIndicatorFactory* factory_ = nullptr;
  unsigned id_ = 0;
  size_t stack_limit_ = max_stack_size_k;
  std::vector<std::shared_ptr<qor_value::IIndicator>> built_indicators_;
  ValueStack stack_;
  IQorObject* host_;
  cmd_system::CmdInvokeProxy proxy_;
};

}  // namespace qor_script_v1
