// The calculation centre's entries for the first script language: its start
// step (the parse tables), the script task, and the five entries.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/calc/calculate_center.h"
#include "script/calc/cancel_flag.h"
#include "script/calc/module_log.h"
#include "script/calc/task.h"
#include "script/v1/compile/compiler_internal.h"
#include "script/v1/runtime/runtime.h"
#include "script/v1/syntax/parse_tables_internal.h"
#include "script/v1/value/text_convert.h"

namespace qor_script_v1 {

namespace {

// An exception from the build is logged and becomes false, since a start step reports failure by
// its return value.
bool Start() {
  try {
    BuildParseTables();
    return true;
  } catch (...) {
    QOR_SCRIPT_LOG(kError, "脚本语言v1：语法表无法建立");
    return false;
  }
}

const bool g_registered =
    qor_calculate::RegisterCenterStep(qor_calculate::kStepScriptV1, "script_v1", &Start, nullptr);

// The returned vector holds its own strings, so it outlives the converter.
std::vector<std::u16string> Names(const std::vector<std::string>& names) {
  const AnsiArrayToUtf wide(names);
  return wide;
}

// Passes every notice on but RunEnd, which the centre sends once the task
// is over.
class RunClient final : public qor_script::IClient {
 public:
  explicit RunClient(qor_script::IClient* client) : client_(client) {}
  // Does nothing, because this object lives on the stack of ScriptTask::Execute and the wrapped
  // client belongs to the caller.
  void Release() override {}
  void Output(unsigned id, const char* text, int line, int column) override {
    client_->Output(id, text, line, column);
  }
  void CompileBegin(unsigned id, const char* source) override { client_->CompileBegin(id, source); }
  void CompileEnd(unsigned id, bool ok) override { client_->CompileEnd(id, ok); }
  void Print(unsigned id, const char* text) override { client_->Print(id, text); }
  void RunBegin(unsigned id) override { client_->RunBegin(id); }
  void RunEnd(unsigned, bool) override {}

 private:
  qor_script::IClient* client_;
};

}  // namespace

// A script text or file compiled through the cache and run for its host.
class ScriptTask final : public qor_calculate::Task {
 public:
  // A null script is kept null: a null path is refused by the compile.
  ScriptTask(const char* script, bool by_path, const std::vector<std::string>& names,
             const std::vector<std::string>& values, IQorObject* host)
      : script_(script ? script : ""),
        null_(!script),
        by_path_(by_path),
        names_(Names(names)),
        values_(values),
        host_(host) {}

  // A refused compile, a cancel before the run and a failed run all end as kFailed; an exception
  // becomes a message and the same answer.
  Result Run() override {
    try {
      return Execute() ? kSucceeded : kFailed;
    } catch (...) {  // no memory: the caller is answered false
      client()->Output(id(), "运行错误：脚本异常终止", -1, -1);
      return kFailed;
    }
  }

 private:
  bool Execute() {
    qor_calculate::IRCodeCache* cache = qor_calculate::CalculateCenter::GetInstance()->GetCodeCache();
    Compiler compiler(names_, cache, factory(), client(), id());
    // script_ is an empty string for a null script, so null_ is needed to pass a real null on and
    // get the "Argument invalid" answer of CompileFile. For a text, null and empty mean the same.
    qor_calculate::IRCode* entry = by_path_ ? compiler.CompileFile(null_ ? nullptr : script_.c_str())
                                            : compiler.CompileBuffer(script_.c_str());
    if (!entry) return false;
    bool ran = false;
    // The kind test guards the cast of payload() below: for this kind the payload is a Code.
    if (entry->kind() == qor_calculate::kCodeScriptV1 && !IsCancelled()) {
      // Leaving this block ends the cancel link first and the runtime after it, both before the
      // entry is released. The run reads the Code that this entry keeps alive, so the release must
      // stay behind the block.
      RunClient run_client(client());
      Runtime runtime(host_);
      const AnsiArrayToUtf arguments(values_);
      runtime.Reset(id(), static_cast<Code*>(entry->payload()), &run_client, factory(), arguments);
      qor_calculate::ProxyCancelLink link(cancel_flag(), runtime.InvokeProxy());
      // Tested again because a cancel may have come in after the first test, while the runtime was
      // being set up and linked.
      if (!IsCancelled()) ran = runtime.Run();
    }
    entry->Release();
    return ran;
  }

  // The script, names and values are copies, since an asynchronous caller's strings may be gone
  // before the task runs.
  const std::string script_;
  const bool null_;
  const bool by_path_;
  const std::vector<std::u16string> names_;
  const std::vector<std::string> values_;
  // Neither owned nor released here, so it must stay valid until the task has run.
  IQorObject* const host_;
};

}  // namespace qor_script_v1

namespace qor_calculate {

namespace {

// The task's constructor copies the script and converts the names before Run and its own handler
// come into play, so exceptions from that work have to be caught here.
std::unique_ptr<Task> MakeTask(const char* script, bool by_path, const std::vector<std::string>& names,
                               const std::vector<std::string>& values, IQorObject* host) {
  try {
    return std::make_unique<qor_script_v1::ScriptTask>(script, by_path, names, values, host);
  } catch (...) {  // no memory: refused
    return nullptr;
  }
}

}  // namespace

// The synchronous entries hand a refused, null task on to RunSync; the asynchronous ones answer 0
// for it themselves.
bool CalculateCenter::RunScriptSync_v1(const char* text, const std::vector<std::string>& names,
                                       const std::vector<std::string>& values, IQorObject* host,
                                       qor_script::IClient* client) {
  return RunSync(MakeTask(text, false, names, values, host), client);
}

unsigned CalculateCenter::RunScriptAsync_v1(const char* text, const std::vector<std::string>& names,
                                            const std::vector<std::string>& values, IQorObject* host,
                                            qor_script::IClient* client) {
  std::unique_ptr<Task> task = MakeTask(text, false, names, values, host);
  return task ? RunAsync(std::move(task), client) : 0;
}

bool CalculateCenter::RunScriptSyncbyPath_v1(const char* path, const std::vector<std::string>& names,
                                             const std::vector<std::string>& values, IQorObject* host,
                                             qor_script::IClient* client) {
  return RunSync(MakeTask(path, true, names, values, host), client);
}

unsigned CalculateCenter::RunScriptAsyncbyPath_v1(const char* path, const std::vector<std::string>& names,
                                                  const std::vector<std::string>& values,
                                                  IQorObject* host, qor_script::IClient* client) {
  std::unique_ptr<Task> task = MakeTask(path, true, names, values, host);
  return task ? RunAsync(std::move(task), client) : 0;
}

// Compiles on the calling thread without making a task, using task id 0, and gives the result back
// at once. The compile goes through the shared cache, so a later run of the same text with the
// same argument names may find the Code there.
bool CalculateCenter::GrammarCheck(const char* text, const std::vector<std::string>& names,
                                   qor_script::IClient* client) {
  try {
    // Has to be a named local that outlives the compiler, which holds the names by reference; a
    // temporary would be gone before CompileBuffer builds its key.
    const std::vector<std::u16string> wide = qor_script_v1::Names(names);
    qor_script_v1::Compiler compiler(wide, GetCodeCache(), GetFactory(), client, 0);
    IRCode* entry = compiler.CompileBuffer(text);
    if (!entry) return false;
    entry->Release();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace qor_calculate
