// The calculation centre's entries for the second script language: host
// sources, a module text run at once, and a function run at once or on the
// pool. Each run is a task of the centre over an Engine (engine_internal.h).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/object/object_manager.h"
#include "script/calc/calculate_center.h"
#include "script/calc/module_log.h"
#include "script/calc/task.h"
#include "script/v2/command_object_call_internal.h"
#include "script/v2/engine_internal.h"
#include "script/v2/sources_internal.h"

namespace qor_script_v2 {

namespace {

using qor_value::Value;

std::string Text(const char* text) { return text ? text : ""; }

// Deep copies of the caller's arguments, made on the caller's thread: the
// run may change them, and an asynchronous run reads them on a pool thread.
bool CopyArguments(const std::vector<Value>* from, std::vector<Value>* to) {
  to->clear();
  if (!from) return true;
  try {
    to->resize(from->size());
    for (size_t i = 0; i < from->size(); ++i)
      if (!(*from)[i].Clone((*to)[i])) return false;
    return true;
  } catch (...) {  // a matrix that cannot be read, or no memory: no copy
    to->clear();
    return false;
  }
}

// One run of the engine for a task; every failure is false.
class ScriptTask : public qor_calculate::Task {
 public:
  // The object as registered when the run is asked for: its `this` calls
  // reach that registration only.
  explicit ScriptTask(IQorObject* object) : object_(obj_system::ObjectManager::GetRegistration(object)) {}

  Result Run() override {
    try {
      CommandObjectCall call(object_, cancel_flag());
      RunContext context;
      context.client = client();
      context.task_id = id();
      context.cancel = &cancel_flag();
      context.object = object_.object ? &call : nullptr;
      Engine engine(qor_calculate::CalculateCenter::GetInstance()->GetCodeCache(), Sources::Shared());
      return RunWith(engine, context) ? kSucceeded : kFailed;
    } catch (...) {  // the caller is answered false whatever went wrong
      Failed();
      client()->Output(id(), "运行错误：脚本异常终止", -1, -1);
      return kFailed;
    }
  }

 protected:
  virtual bool RunWith(Engine& engine, const RunContext& context) = 0;
  virtual void Failed() {}

 private:
  const obj_system::Registration object_;
};

class ModuleTextTask final : public ScriptTask {
 public:
  ModuleTextTask(std::string text, std::string name, IQorObject* object)
      : ScriptTask(object), text_(std::move(text)), name_(std::move(name)) {}

 private:
  bool RunWith(Engine& engine, const RunContext& context) override {
    return engine.RunModuleText(text_, name_, context);
  }

  const std::string text_;
  const std::string name_;
};

class FunctionTask final : public ScriptTask {
 public:
  // A synchronous run copies the caller's arguments when it runs (from is
  // the caller's, read on its thread); an asynchronous one is given its
  // copies.
  FunctionTask(std::string function, std::string source, const std::vector<Value>* from,
               std::vector<Value> copies, Value* result, IQorObject* object, bool* started = nullptr)
      : ScriptTask(object),
        started_(started),
        function_(std::move(function)),
        source_(std::move(source)),
        from_(from),
        args_(std::move(copies)),
        result_(result) {}

 private:
  bool RunWith(Engine& engine, const RunContext& context) override {
    if (started_) *started_ = true;
    if (from_ && !CopyArguments(from_, &args_)) {
      Failed();
      context.client->Output(context.task_id, "运行错误：参数无法复制", -1, -1);
      return false;
    }
    return engine.RunFunction(source_, function_, std::move(args_), result_, context);
  }
  void Failed() override {
    if (result_) *result_ = Value();
  }

  bool* const started_;
  const std::string function_;
  const std::string source_;
  const std::vector<Value>* const from_;
  std::vector<Value> args_;
  Value* const result_;
};

}  // namespace

}  // namespace qor_script_v2

namespace qor_calculate {

bool CalculateCenter::AddSource(qor_script_v2::IExtenalSource* source) {
  return qor_script_v2::Sources::Shared().Add(source);
}

bool CalculateCenter::RemoveSource(qor_script_v2::IExtenalSource* source) {
  return qor_script_v2::Sources::Shared().Remove(source);
}

bool CalculateCenter::RunScriptSync_v2(const char* text, const char* module, IQorObject* object,
                                       qor_script::IClient* client) {
  std::unique_ptr<Task> task;
  try {
    task = std::make_unique<qor_script_v2::ModuleTextTask>(qor_script_v2::Text(text),
                                                           qor_script_v2::Text(module), object);
  } catch (...) {  // no memory for the texts: refused, still answered
  }
  return RunSync(std::move(task), client);
}

bool CalculateCenter::RunScriptFunctionSync_v2(const char* function, const std::vector<qor_value::Value>* args,
                                               qor_value::Value* result, const char* source,
                                               IQorObject* object, qor_script::IClient* client) {
  // The result is nulled once the arguments are copied (it may be one of
  // them), or here when the run never started.
  bool started = false;
  std::unique_ptr<Task> task;
  try {
    task = std::make_unique<qor_script_v2::FunctionTask>(qor_script_v2::Text(function),
                                                         qor_script_v2::Text(source), args,
                                                         std::vector<qor_value::Value>(), result, object,
                                                         &started);
  } catch (...) {
  }
  const bool ok = RunSync(std::move(task), client);
  if (!ok && !started && result) *result = qor_value::Value();
  return ok;
}

unsigned CalculateCenter::RunScriptFunctionAsync_v2(const char* function,
                                                    const std::vector<qor_value::Value>* args,
                                                    const char* source, IQorObject* object,
                                                    qor_script::IClient* client) {
  std::vector<qor_value::Value> copies;
  if (!qor_script_v2::CopyArguments(args, &copies)) {
    QOR_SCRIPT_LOG(kError, "计算中心：脚本函数%s的参数无法复制，任务被拒绝", function ? function : "");
    return 0;
  }
  std::unique_ptr<Task> task;
  try {
    task = std::make_unique<qor_script_v2::FunctionTask>(qor_script_v2::Text(function),
                                                         qor_script_v2::Text(source), nullptr,
                                                         std::move(copies), nullptr, object);
  } catch (...) {
    return 0;
  }
  return RunAsync(std::move(task), client);
}

}  // namespace qor_calculate
