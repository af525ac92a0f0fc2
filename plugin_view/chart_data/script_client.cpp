#include "plugin_view/chart_data/script_client.h"

#include <utility>

#include "formula/runtime/environment.h"
#include "platform/win/thread.h"
#include "plugin_view/chart_data/environment_records.h"
#include "plugin_view/chart_data/formula_dataman.h"
#include "plugin_view/chart_data/formula_period.h"
#include "script/calc/calculate_center.h"

namespace qor_chart {

namespace {

constexpr float kParamMin = -1.0f;
constexpr float kParamMax = 100.0f;
constexpr float kParamStep = 1.0f;

}  // namespace

FormulaTarget::FormulaTarget(QorFormulaDataman* manager)
    : manager_(manager), thread_(win::GetCurrentThreadId()) {}

QorFormulaDataman* FormulaTarget::Get() const {
  return win::GetCurrentThreadId() == thread_ ? manager_.load() : nullptr;
}

void ScriptObserver::Notify(int) {
  QorFormulaDataman* manager = target ? target->Get() : nullptr;
  if (!manager || !environment) return;
  // The id the centre gave the run: the client is the centre's once the run
  // started, so Start writes nothing into it afterwards.
  for (const qor_formula::Environment::Task& task : environment->GetTasks())
    if (task.observer == this) taskId = task.id;
  if (taskId == 0) return;
  if (table_t* table = environment->FormulaOutputsToTable())
    manager->SetIndiceTable(environment->GetName(), table, static_cast<int>(taskId));
}

ScriptClient::ScriptClient(std::shared_ptr<FormulaTarget> m) : manager(std::move(m)) {
  InitEnvironmentInfo(info);
}

ScriptClient::~ScriptClient() { FreeEnvironmentInfo(info); }

void ScriptClient::Release() { delete this; }

void ScriptClient::AddObject(const std::string& code) { info.objects.push_back(code); }

uint32_t ScriptClient::Start(const std::string& name, const std::vector<float>& values,
                             IQorObject* receiver) {
  info.name = name;
  observer.target = manager;
  for (size_t k = 0; k < values.size(); ++k) {
    const ParamSpec spec{std::string(), values[k], kParamMin, kParamMax, kParamStep};
    // The first value refused ends the list: the formula's defaults apply from there.
    if (!AddEnvironmentParam(static_cast<int>(k), info, spec)) break;
  }
  info.observer = &observer;
  qor_calculate::CalculateCenter* center = qor_calculate::CalculateCenter::GetInstance();
  observer.environment = center->GetIndiEnvironment(info);
  if (!observer.environment) return 0;
  // Accepted, the run may end and free this client before the call returns:
  // nothing here touches the client after it. Refused, the centre has
  // released the environment already.
  qor_formula::Environment* environment = observer.environment;
  const uint32_t id = center->RunFormulaAsync_v2(environment, this, receiver);
  if (id == 0) observer.environment = nullptr;
  return id;
}

uint32_t StartFormulaRun(const std::string& code, std::shared_ptr<FormulaTarget> manager,
                         IQorObject* receiver, const std::string& name, DataPeriod period,
                         const std::vector<float>& values, int32_t startTime, int32_t split) {
  auto client = std::make_unique<ScriptClient>(std::move(manager));
  client->info.cycleStart = startTime;
  client->info.cycleEnd = -1;
  client->info.dataStart = 0;
  client->info.dataCount = 0;
  client->AddObject(code);
  client->info.period = period;
  client->info.split = SplitText(split);
  const uint32_t id = client->Start(name, values, receiver);
  // Accepted, the centre frees the client through Release.
  if (id != 0) client.release();
  return id;
}

}  // namespace qor_chart
