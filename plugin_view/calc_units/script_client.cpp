/*
 * Reduces the notices of a script task to one last message and passes the end of a run on to the
 * script object. Compile, output and print notices end in SetMessage, where each text replaces the
 * one before.
 */
#include "plugin_view/calc_units/script_client.h"

#include "core/command/cmd_invoke_proxy.h"
#include "plugin_view/calc_units/script_object.h"

namespace qor_chart {

QorScriptClient::QorScriptClient(QorScriptObject* object) : scriptObject(object) {}

QorScriptClient::~QorScriptClient() = default;

int QorScriptClient::AddRef() { return ++refCount_; }

void QorScriptClient::Release() {
  // The script object's reference goes first, while the pointer can still be read from this
  // client; the delete below may end it.
  if (scriptObject) scriptObject->Release();
  if (--refCount_ == 0) delete this;
}

void QorScriptClient::SetMessage(const char* text) {
  std::lock_guard<std::mutex> hold(lock_);
  // A null text is stored as empty, since a std::string can't be assigned from a null pointer.
  message_ = text ? text : "";
}

std::string QorScriptClient::Message() const {
  std::lock_guard<std::mutex> hold(lock_);
  return message_;
}

void QorScriptClient::Output(unsigned, const char* text, int, int) { SetMessage(text); }
void QorScriptClient::Print(unsigned, const char* text) { SetMessage(text); }
void QorScriptClient::CompileBegin(unsigned id, const char*) { Output(id, "开始编译", -1, -1); }
void QorScriptClient::CompileEnd(unsigned id, bool ok) {
  Output(id, ok ? "编译成功" : "编译失败", -1, -1);
}
void QorScriptClient::RunBegin(unsigned id) { Print(id, "开始运行"); }

void QorScriptClient::RunEnd(unsigned id, bool ok) {
  if (!ok) Print(id, "运行失败");
  if (scriptObject) {
    cmd_system::CmdInvokeProxy proxy(nullptr);
    const std::vector<qor_value::Value*> none;
    proxy.SendCommand(scriptObject, "NotifyCommand", &none, nullptr,
                      cmd_system::CmdInvokeProxy::kInfinite);
  }
  Print(id, "结束运行");
}

}  // namespace qor_chart
