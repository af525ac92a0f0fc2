/*
 * Turns a script's method call into a command through a proxy made on first use, and a failed send
 * into a reason text.
 */
#include "script/v2/command_object_call_internal.h"

#include <utility>

namespace qor_script_v2 {

namespace {

// What a failed send left in its result, as the proxy reports it.
std::string FailureReason(const qor_value::Value& answer) {
  if (!answer.IsInt()) return "方法执行失败";
  switch (answer.Int()) {
    case 0: return "命令无法发送";
    case 1: return "等待超时";
    case 5: return "对象没有此方法";
    case 6: return "命令未执行";
    case 7: return "参数数量不正确";
    default: return "方法执行失败";
  }
}

}  // namespace

CommandObjectCall::~CommandObjectCall() {
  // The link refers to the proxy, so it must go first.
  link_.reset();
  proxy_.reset();
}

bool CommandObjectCall::Call(const std::string& method, std::vector<qor_value::Value>& args,
                             qor_value::Value* result, std::string* reason) {
  if (!proxy_) {
    proxy_ = std::make_unique<cmd_system::CmdInvokeProxy>(object_.object, obj_system::Caller::kScript);
    link_ = std::make_unique<qor_calculate::ProxyCancelLink>(cancel_, *proxy_);
  }
  // Pointers into args go to the command, so args must not grow or shrink until SendCommand
  // returns.
  std::vector<qor_value::Value*> params;
  params.reserve(args.size());
  for (qor_value::Value& a : args) params.push_back(&a);
  // Kept apart so that a failure leaves *result untouched; it is then what FailureReason reads,
  // unless the proxy was cancelled.
  qor_value::Value answer;
  if (proxy_->SendCommand(object_, method.c_str(), &params, &answer, cmd_system::CmdInvokeProxy::kInfinite)) {
    *result = std::move(answer);
    return true;
  }
  *reason = proxy_->IsCancelled() ? std::string("任务已取消") : FailureReason(answer);
  return false;
}

}  // namespace qor_script_v2
