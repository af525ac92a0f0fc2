// qor_calculate::CalculateCenter, the process-wide calculation centre: its
// start and stop, its compiled-code cache, and the tasks of every engine
// (formulas, both script languages) with one id space, queued on qor_core's
// thread pool oldest first or run on the caller's thread, and cancelled by
// id.
//
// Engines plug in without changing this frame: an engine entry (RunFormula*,
// RunScript*, GetIndiEnvironment, ...) is a member declared here and defined
// in the engine's own files; it wraps its work in a Task (task.h) and hands
// it to RunAsync or RunSync. An engine's start-up work (parse tables, the
// formula data center) is a step registered with RegisterCenterStep; its
// compiled code is a cache kind registered with RegisterCodeKind (rcode.h).
//
// Start and stop. Init runs the registered start steps in their order
// (kStepFormula, then kStepScriptV1, then kStepScriptV2) and accepts tasks
// only once all have completed; a step that fails stops the ones before it,
// in reverse, and Init returns false with the centre stopped. Init while
// started stores the new factory and runs nothing (true). UnInit refuses new
// tasks, cancels every task (flags and hooks), ends the queued and waiting
// ones itself, waits for the running ones while it dispatches the calling
// thread's messages (a pool task may be waiting for this very thread, the UI
// thread, in a command or in a client notice), empties the cache and runs
// the stop steps in reverse. After UnInit, Init starts the centre again. The
// centre never stops qor_core's pool; Init starts it (the pool's Init acts
// once per process), and after the pool's UnInit every asynchronous task is
// refused. A task still running 15 s after UnInit's cancel is logged and
// left to end by itself; the stop steps are then not run (they would free
// what it uses).
//
// Tasks. Ids run from 1 to kMaxTaskId (2^31 - 1, so a task id keeps its value
// in a signed 32-bit int, where callers keep 0 and -1 for "none"), wrap to 1
// and skip ids still live; 0 is never a task. Every accepted task ends with
// its client's RunEnd(id, ok) and then exactly one Release (task.h tells who
// sends which notice and when):
//   RunAsync  accepted: the id; the task runs on a pool thread. Refused (the
//             centre is not started or is stopping, or the pool takes no
//             item): 0, the task is destroyed, and the client gets no
//             notice and no Release: it stays its caller's.
//   RunSync   runs the task on the calling thread and returns its ok. It is
//             always answered: refused, the client still gets RunEnd(0,
//             false) and its Release, and the result is false.
// Cancel sets the task's flag and calls its hooks: a queued task ends
// without running, a running one ends when its Run returns (ok false), a
// waiting one ends at once on a pool thread.
//
// Threads: Init and UnInit belong to the thread that starts and ends the
// runtime (the UI thread) and never run inside a task or a notice; every
// other operation may be called from any thread, tasks and notices
// included. Locks: the centre has one lock of its own (a private mutex),
// held only to read and change its tables. It is never held while a task
// runs, a client notice is sent, a cancel hook or a step runs, the cache is
// used or a pool item is queued (ThreadPool::RunThread takes only the pool's
// port lock); no other lock is taken under it. So Wake and Cancel may be
// called under any lock of the caller's that no cancel hook takes (a data
// group calls Wake from its observer with its data locks held), and a notice
// may call back into the centre.
//
// The centre lives until the process ends (never destroyed, so a pool thread
// that ends a task late still finds it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/value/value.h"
#include "qor_script_export.h"
#include "script/calc/client.h"
#include "script/calc/environment_info.h"
#include "script/calc/rcode_cache.h"
#include "script/calc/task.h"

class IQorObject;

namespace qor_formula {
class Environment;
}

namespace qor_script_v2 {
class IExtenalSource;
}

namespace qor_calculate {

// The order of the start steps: lower first; stop steps run in reverse.
enum StepOrder : int32_t {
  kStepFormula = 100,   // the formula engine: request merger, data center
  kStepScriptV1 = 200,  // the first script language's parse tables
  kStepScriptV2 = 300,  // the second script language's tables
};

// A start step returns false when the centre cannot start without it; it
// runs at every Init that starts the centre (again after UnInit), so it must
// be safe to repeat after its stop step. The stop step may be null. Steps run
// on Init's and UnInit's thread with no lock of the centre held.
using StartStep = bool (*)();
using StopStep = void (*)();

// Registers a step; steps of equal order run in registration order. False for
// a null start or an empty name or one already registered. Registered at load
// by each engine; a step registered while the centre runs first starts at the
// next Init.
QOR_SCRIPT_API bool RegisterCenterStep(int32_t order, const char* name, StartStep start, StopStep stop);

class QOR_SCRIPT_API CalculateCenter {
 public:
  static constexpr unsigned kMaxTaskId = 0x7FFFFFFFu;

  static CalculateCenter* GetInstance();
  CalculateCenter(const CalculateCenter&) = delete;
  CalculateCenter& operator=(const CalculateCenter&) = delete;

  // factory may be null; the caller keeps it alive until UnInit.
  bool Init(qor_script::IIndicatorFactory* factory);
  void UnInit();
  // Started and accepting tasks.
  bool IsRunning() const;

  // The factory of the last Init, null when none was given or when stopped.
  qor_script::IIndicatorFactory* GetFactory() const;
  // The one compiled-code cache; lives as long as the centre.
  IRCodeCache* GetCodeCache();

  // A null client stands for qor_script::DefaultClient(). See above.
  unsigned RunAsync(std::unique_ptr<Task> task, qor_script::IClient* client);
  bool RunSync(std::unique_ptr<Task> task, qor_script::IClient* client);
  // Queues the next pass of a waiting asynchronous task, or, while a pass
  // runs, one more pass after it; a queued pass is not queued twice. False
  // for an id that is not live, a synchronous task, a cancelled or ending
  // task, and while the centre stops.
  bool Wake(unsigned id);
  // True when the id names a live task (its cancel is then under way, or was
  // already); false for 0, unknown and finished ids, and for a task whose
  // last notices are being sent.
  bool Cancel(unsigned id);

  // The first script language (script/v1/compile/center_entries.cpp). The
  // script is a text (cached under "B:") or a file path (under "F:");
  // names are the script's argument names and values the run's arguments,
  // GBK, one value per name (another count fails the run with a report).
  // host is the object the run's commands go to (may be null); a null
  // client stands for the default one. Each run is a task: CompileBegin,
  // the messages and CompileEnd, then RunBegin, the prints and messages,
  // RunEnd and Release as above. The synchronous forms return whether the
  // script compiled and ran to its end; the asynchronous ones the task id
  // (0: refused, as RunAsync). None of them throws.
  bool RunScriptSync_v1(const char* text, const std::vector<std::string>& names,
                        const std::vector<std::string>& values, IQorObject* host,
                        qor_script::IClient* client);
  unsigned RunScriptAsync_v1(const char* text, const std::vector<std::string>& names,
                             const std::vector<std::string>& values, IQorObject* host,
                             qor_script::IClient* client);
  bool RunScriptSyncbyPath_v1(const char* path, const std::vector<std::string>& names,
                              const std::vector<std::string>& values, IQorObject* host,
                              qor_script::IClient* client);
  unsigned RunScriptAsyncbyPath_v1(const char* path, const std::vector<std::string>& names,
                                   const std::vector<std::string>& values, IQorObject* host,
                                   qor_script::IClient* client);
  // Compiles text with task id 0 (through the cache, names as above) and
  // runs nothing; its client (null: none) gets the compile notices only.
  // Whether it compiled.
  bool GrammarCheck(const char* text, const std::vector<std::string>& names, qor_script::IClient* client);

  // The formula engine (script/formula_engine/).
  //
  // A new environment for the indicator run that info describes, with one
  // reference for the caller; null for an indicator type other than 2, 3, 4
  // and 7, a run type other than 0, 1 and 2, and an indicator without a
  // script (see run_type in environment_info.h). Reads info during the call
  // only; the observer is stored and never called.
  qor_formula::Environment* GetIndiEnvironment(const EnvironmentInfo& info);
  // Starts the run of an environment: the caller's reference on env passes
  // to this call. A synchronous environment (info.sync) runs once: it waits
  // for its data, calculates, posts one result and ends. Any other keeps
  // calculating after every change of its data until Cancel or UnInit. Each
  // result goes to receiver as the posted command "OnInvoke_SetIndiceData"
  // (name, result table id, task id). The task id, or 0 for a null
  // environment, one that has a run already, and when the centre refuses
  // the task; a refused run releases env at once and leaves the client its
  // caller's. client may be null (the default client); receiver may be null
  // (nothing is posted) and must outlive the run.
  unsigned RunFormulaAsync_v2(qor_formula::Environment* env, qor_script::IClient* client,
                              IQorObject* receiver);

  // The second script language (script/v2/language.md), defined in
  // script/v2/center_entries.cpp. Texts are GBK, a null text is empty; a
  // null client stands for the default one, a null object gives a run
  // without `this`. Each run is a task: RunBegin, RunEnd and Release as
  // above, CompileBegin/CompileEnd around each compile that happens, one
  // Output per error. None of them throws.
  //
  // Host sources, asked after the local script folder in the order added;
  // a second add of one source is refused, and removal waits for a call into
  // it under way (never called again afterwards).
  bool AddSource(qor_script_v2::IExtenalSource* source);
  bool RemoveSource(qor_script_v2::IExtenalSource* source);
  // Compiles text as a module named module (cached under "B:" and the
  // text), links it (again on every run, so changed and removed sources are
  // seen) and runs its top-level statements on this thread for the object.
  bool RunScriptSync_v2(const char* text, const char* module, IQorObject* object,
                        qor_script::IClient* client);
  // Runs function of the module named source (a file by absolute path or
  // under the local script folder, else a name the host sources resolve;
  // empty: the module found by the function's name) on this thread, with
  // deep copies of args (may be null: none), so the caller's matrices and
  // tables never change. True with the function's value in *result (null
  // when it returns none); false with a null result. Never waits for the
  // pool: the UI thread calls it while it paints. `this` calls run at once
  // on the UI thread and wait for it from any other.
  bool RunScriptFunctionSync_v2(const char* function, const std::vector<qor_value::Value>* args,
                                qor_value::Value* result, const char* source, IQorObject* object,
                                qor_script::IClient* client);
  // The same queued on the pool: the arguments are copied before it returns
  // the task id (0, as RunAsync: refused, or arguments that cannot be
  // copied). The task's `this` calls wait for the UI thread; its cancel
  // ends a waiting call at once, and that call never runs.
  unsigned RunScriptFunctionAsync_v2(const char* function, const std::vector<qor_value::Value>* args,
                                     const char* source, IQorObject* object,
                                     qor_script::IClient* client);

 private:
  friend struct CenterTestAccess;
  struct State;
  struct Record;

  CalculateCenter();
  ~CalculateCenter();

  static uint32_t PoolItem(void* argument);
  void RunNext();
  unsigned NextId();
  // A pass returned: ends the task, or keeps it waiting or queued. The ok the
  // task ends with, when it ends.
  bool Settle(unsigned id, Task::Result result);
  // Sends RunEnd, destroys the task and releases the client of a task taken
  // out of the table (counted in ending until then).
  void End(unsigned id, std::unique_ptr<Task> task, bool ok);
  // Queues the pool item of an id just queued; without the lock.
  bool PostItem(unsigned id);

  std::unique_ptr<State> state_;
};

}  // namespace qor_calculate
