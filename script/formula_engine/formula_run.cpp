/*
 * Takes one environment through setup, repeated calculation and teardown. The steps depend on each
 * other's results: Compile provides the code that Register and Calculate run, and Register's pass
 * over the first object settles the data needs and the look-back, which LoadAxis turns into output
 * offsets. Calculate can then run again for each data change. A process-wide set of claimed
 * environments, guarded by its own mutex, keeps two runs off the same environment.
 */
#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "formula/runtime/data_group.h"
#include "formula/runtime/merge_req_group.h"
#include "platform/win/clock.h"
#include "script/calc/module_log.h"
#include "script/formula_engine/formula_run_internal.h"
#include "script/formula_engine/formula_runner_internal.h"

namespace qor_formula_v2 {

const char FormulaRun::kCancelledText[] = "任务被取消";
const char FormulaRun::kRegistFailedText[] = "公式引擎：数据登记失败";
const char FormulaRun::kRequestFailedText[] = "公式引擎：数据请求失败";

namespace {

// Tells the client how a run of the chunk ended; true when it ran through.
bool Reported(FormulaRunner::Outcome outcome, const std::string& error, qor_script::IClient* client,
              unsigned id) {
  // Cancellation gets a fixed text and no log entry, while an error goes to both the client and
  // the log.
  switch (outcome) {
    case FormulaRunner::kDone: return true;
    case FormulaRunner::kCancelled: client->Output(id, FormulaRun::kCancelledText, -1, -1); return false;
    case FormulaRunner::kError:
      client->Output(id, error.c_str(), -1, -1);
      QOR_SCRIPT_LOG(kError, "公式引擎：任务%u运行出错：%s", id, error.c_str());
      return false;
  }
  return false;
}

struct Claims {
  std::mutex mutex;
  std::set<const qor_formula::Environment*> running;
};

// Never destroyed: a run may end on a pool thread late at exit.
Claims& RunClaims() {
  static Claims* const claims = new Claims;
  return *claims;
}

}  // namespace

bool FormulaRun::Claim(qor_formula::Environment* env) {
  Claims& claims = RunClaims();
  std::lock_guard<std::mutex> hold(claims.mutex);
  // insert reports false for an environment already in the set, so the test and the marking are
  // one step under the lock.
  return claims.running.insert(env).second;
}

FormulaRun::FormulaRun(qor_formula::Environment* env, IQorObject* receiver)
    : env_(env), receiver_(obj_system::ObjectManager::GetRegistration(receiver)) {}

FormulaRun::~FormulaRun() {
  // Comes first, so that data threads stop calling the observer before the task, the code and the
  // environment go.
  env_->GetDataGroup()->UnRegist();
  // A zero id means Attach never ran, so there is no task to remove.
  if (task_id_ && !kept_) {
    uint32_t id = task_id_;
    env_->RemoveTask(id);
  }
  if (code_) code_->Release();
  {
    Claims& claims = RunClaims();
    std::lock_guard<std::mutex> hold(claims.mutex);
    // Done while our reference still holds the environment. After Release its address could be
    // reused, and this erase could then drop the claim of a different run.
    claims.running.erase(env_);
  }
  env_->Release();
}

void FormulaRun::Attach(unsigned id) {
  task_id_ = id;
  env_->SetTask(id);
  if (env_->IsFirstTask()) env_->AddObj(id, receiver_);
}

bool FormulaRun::Compile(qor_script::IClient* client, unsigned id) {
  std::vector<std::string> names;
  // Only the names go to the compiler; a changed parameter value therefore finds the same cache
  // entry.
  for (const auto& param : env_->GetParams()) names.push_back(param.first);
  code_ = FormulaCompiler::Translate(env_->GetScriptText(), env_->GetRunType(), names, client, id);
  return code_ != nullptr;
}

bool FormulaRun::RegisterTimes(RunObserver* observer, qor_script::IClient* client, unsigned id) {
  qor_formula::DataGroup* group = env_->GetDataGroup();
  // Rewinds the object cursor and steps to the first object, which the registration below is made
  // for.
  env_->ResetCurrentObject();
  env_->NextObject();
  group->Begin(observer, env_);
  observer->Reset();
  // A batch whose only registration is refused is never told anything.
  const bool ok = group->Regist(*env_, 4001, {"time"});
  group->End();
  if (!ok) {
    client->Output(id, kRegistFailedText, -1, -1);
    QOR_SCRIPT_LOG(kError, "公式引擎：任务%u登记K线时间失败(-1)", id);
  }
  return ok;
}

bool FormulaRun::Register(RunObserver* observer, qor_script::IClient* client, unsigned id,
                          qor_calculate::CancelFlag& cancel) {
  qor_formula::DataGroup* group = env_->GetDataGroup();
  group->Begin(observer, env_);
  observer->Reset();
  // The look-back starts from zero for the pass below; LoadAxis reads what is in this field
  // afterwards.
  env_->dp_offset = 0;
  env_->ResetCurrentObject();
  env_->NextObject();
  FormulaRunner& runner = FormulaRunner::ForThisThread();
  std::string error;
  const FormulaRunner::Outcome outcome = runner.Run(env_, *code(), cancel, error);
  runner.Collect();
  // Returns with the batch still open; the destructor's UnRegist clears it when the failed run
  // ends.
  if (!Reported(outcome, error, client, id)) return false;
  if (code()->run_type != kRunTypeLua) {
    env_->SetOutputInfo(code()->outputs);
    env_->SetDrawInfo(code()->draws);
  }
  qor_formula::MergeReqGroup::MergeResult needs;
  qor_formula::MergeReqGroup::GetInstance()->MergeAPIReq(
      code()->run_type == kRunTypeLua ? env_->GetAllDependencyApis() : code()->used, needs);
  // The bar times are needed even by a formula that names no built-in using them, since LoadAxis
  // reads them. It also means the loop below has at least one need to register.
  needs[4001].insert("time");
  // The batch stands while one of its registrations does; a refused need
  // leaves its built-ins without data.
  bool any = false;
  for (const auto& need : needs) {
    if (group->Regist(*env_, need.first, need.second)) {
      any = true;
    } else {
      QOR_SCRIPT_LOG(kError, "公式引擎：任务%u登记数据组%d失败", id, static_cast<int>(need.first));
    }
  }
  group->End();
  if (!any) {
    client->Output(id, kRegistFailedText, -1, -1);
    return false;
  }
  if (!env_->settings->deferred_time_table) axis_loaded_ = LoadAxis();
  // With no axis yet, requests made from now on start at the cycle start.
  if (!axis_loaded_) env_->lookback_start_time = std::max(env_->settings->cycle_start, 0);
  env_->first_run = false;
  return true;
}

// Example outside the intraday period: times 10, 20, 30, 40, 50 with cycle 30 to 40 and look-back
// 1. The end cuts off 50, the start gives s = 2, one bar is dropped and out_offset is 1. A false
// return comes before the axis fields are written, so the load can be tried again later.
bool FormulaRun::LoadAxis() {
  env_->ResetCurrentObject();
  env_->NextObject();
  std::vector<int32_t> times;
  if (env_->GetDataGroup()->GetTimeTable(*env_, times) <= 0) return false;
  const int32_t end = env_->settings->cycle_end;
  // upper_bound keeps a bar exactly at the end time. The cut may leave nothing, hence the empty
  // test before front() and back() are used.
  if (end != -1) times.erase(std::upper_bound(times.begin(), times.end(), end), times.end());
  if (times.empty()) return false;
  const int32_t start = env_->settings->cycle_start;
  const int32_t s =
      start == -1
          ? 0
          : static_cast<int32_t>(std::lower_bound(times.begin(), times.end(), start) - times.begin());
  const bool intraday = env_->GetPeriod() == kPeriodIntraday;
  const int32_t dropped = intraday ? 0 : std::min(std::max(env_->dp_offset, 0), s);
  env_->cycle_times = std::move(times);
  // Replaces the look-back with the number of bars dropped, so a repeated load would begin from
  // the reduced value. Both callers guard against that with axis_loaded_.
  env_->dp_offset = dropped;
  env_->out_offset = intraday ? 0 : s - dropped;
  env_->calc_base = 0;
  env_->calc_offset = 0;
  env_->lookback_start_time = env_->cycle_times.front();
  if (intraday) {
    int32_t first = 0, count = 0;
    env_->SetMinTypeRange(first, count, env_->cycle_times.back());
    env_->SetDataAmount(first, count);
  }
  return true;
}

bool FormulaRun::Calculate(qor_script::IClient* client, unsigned id, qor_calculate::CancelFlag& cancel) {
  // Tried on each pass until it succeeds: the axis may have been deferred, or its times not yet
  // there at registration.
  if (!axis_loaded_) axis_loaded_ = LoadAxis();
  FormulaRunner& runner = FormulaRunner::ForThisThread();
  client->RunBegin(id);
  env_->run_begin_tick = win::GetTickCount();
  // LoadAxis may have moved the cursor to the first object; without this rewind the loop would
  // start at the second.
  env_->ResetCurrentObject();
  FormulaRunner::Outcome outcome = FormulaRunner::kDone;
  std::string error;
  // The outcome is tested first, so a failed or cancelled object ends the loop without moving the
  // cursor on.
  while (outcome == FormulaRunner::kDone && env_->NextObject()) {
    env_->SetHistTime();
    outcome = runner.Run(env_, *code(), cancel, error);
  }
  runner.Collect();
  env_->run_end_tick = win::GetTickCount();
  if (!Reported(outcome, error, client, id)) return false;
  // A cancelled run posts nothing more.
  if (!cancel.IsCancelled()) env_->DataUpdate(env_->GetUpdatePos(), false);
  return true;
}

}  // namespace qor_formula_v2
