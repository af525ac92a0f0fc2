// The unit's script runs, its result line and its chart's redraw.
#include "base/time/fixed_point.h"
#include "base/time/qor_time.h"
#include "core/command/cmd_invoke_proxy.h"
#include "core/value/matrix.h"
#include "core/value/runtime_error.h"
#include "plugin_view/calc_units/calculate_unit.h"
#include "plugin_view/calc_units/script_client.h"
#include "plugin_view/calc_units/script_object.h"
#include "plugin_view/chart_data/chart_log.h"
#include "script/calc/calculate_center.h"

namespace qor_chart {

void ICalculateUnit::EnsureScriptObjects() {
  if (!scriptObject) scriptObject = new QorScriptObject(this);
  // The client is built on the object, so the object has to exist first.
  if (!scriptClient) scriptClient = new QorScriptClient(scriptObject);
}

void ICalculateUnit::RunScript(const std::string& entry, const std::string& module,
                               std::vector<qor_value::Value> args, bool async) {
  if (!scriptObject || !scriptClient || calcOutput.calcType != 1) return;
  qor_calculate::CalculateCenter* center = qor_calculate::CalculateCenter::GetInstance();
  if (!async) {
    // A synchronous run that fails or gives no matrix leaves the result line as it was.
    if (center->RunScriptFunctionSync_v2(entry.c_str(), &args, &scriptResult, module.c_str(),
                                         scriptObject, nullptr) &&
        scriptResult.IsMatrix())
      Redraw();
    return;
  }
  // The set is queued before the check for a running task: on a busy unit it waits, and the end of
  // that task starts it. The queue holds arguments alone; entry and module are stored once on the
  // client.
  scriptClient->queue.push_back(std::move(args));
  if (runningTask != -1) return;
  scriptClient->function = entry;
  scriptClient->source = module;
  StartQueuedRun();
}

void ICalculateUnit::StartQueuedRun() {
  if (!scriptObject || !scriptClient || runningTask != -1) return;
  qor_calculate::CalculateCenter* center = qor_calculate::CalculateCenter::GetInstance();
  QorScriptClient* client = scriptClient;
  while (!client->queue.empty()) {
    // Both references are taken before the call, because the task needs them from its start and
    // the client's Release gives both back.
    client->AddRef();
    scriptObject->AddRef();
    const unsigned id = center->RunScriptFunctionAsync_v2(
        client->function.c_str(), &client->queue.front(), client->source.c_str(), scriptObject, client);
    // An id of 0 means refused. With three sets waiting and the first refused, the loop drops it
    // and starts the second, which stays at the front with the third behind it. The centre was
    // given its address, so it must not be popped here.
    if (id != 0) {
      runningTask = static_cast<int>(id);
      taskIds[runningTask] = runningTask;
      return;
    }
    // Refused: the centre keeps no reference, so the task's two go again.
    client->queue.pop_front();
    client->Release();
  }
}

void ICalculateUnit::FillLine(QorSeries& series) {
  if (!scriptResult.IsMatrix()) return;
  const qor_value::Matrix& m = scriptResult.Matrix();
  if (m.ColumnNum() < 5) return;
  int skipped = 0;
  for (uint32_t row = 0, rows = m.RowNum(); row < rows; ++row) {
    // The matrix is the script's: a cell that is no time or price (a null
    // one included) throws, and its row is left out.
    try {
      // The point is appended after all five cells have converted, so a throwing cell leaves no
      // half-filled point behind.
      QorFloatData point;
      point.time = qor_time_t(m.GetAt(row, 0u).QorTimeT()).ToTime();
      for (uint32_t v = 0; v < 4; ++v)
        point.values[v] = static_cast<float>(PFloat(m.GetAt(row, v + 1).Pfloat()).GetValue());
      series.push_back(point);
    } catch (const cmd_system::RuntimeError&) {
      ++skipped;
    }
  }
  if (skipped)
    QOR_CHART_LOG(kWarning, "<unit:%s>结果矩阵有%d行不是时间和价格，已略过", GetName().c_str(), skipped);
}

void ICalculateUnit::Redraw() {
  result.SetLineCount(1);
  FillLine(result.lines[0]);
  result.offsets[0] = 0;
  // Without a chart the line is still filled, but no redraw is sent.
  if (!chart) return;
  cmd_system::CmdInvokeProxy proxy(nullptr);
  const std::vector<qor_value::Value*> none;
  proxy.SendCommand(chart, "OnInvoke_ReDraw", &none, nullptr, cmd_system::CmdInvokeProxy::kInfinite);
}

void ICalculateUnit::Cancel(int id) {
  qor_calculate::CalculateCenter* center = qor_calculate::CalculateCenter::GetInstance();
  if (id != -1) {
    // An id that is not recorded, such as one already cancelled, is ignored.
    auto it = taskIds.find(id);
    if (it == taskIds.end()) return;
    center->Cancel(static_cast<unsigned>(it->first));
    taskIds.erase(it);
    return;
  }
  for (const auto& task : taskIds) center->Cancel(static_cast<unsigned>(task.first));
  taskIds.clear();
}

}  // namespace qor_chart
