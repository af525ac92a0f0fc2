/*
 * Computes the configured indicators on the client and leaves the others to the base manager. A
 * change of the indicator list or the main security cancels the pending unit requests, deletes the
 * units and builds new ones, which send their own data requests. Answers go to the units that
 * accept them, and AssembleIndicator then copies the units' lines into the results held by
 * dataSource. Grown series and direct requests for an indicator take the same path, but make the
 * units compute first.
 */
#include "plugin_view/chart_data/common_dataman.h"

#include <algorithm>
#include <set>

#include "plugin_view/calc_units/calculate_unit.h"
#include "plugin_view/chart_data/chart_log.h"

namespace qor_chart {

namespace {

// Answers of these kinds are offered to the units; the requests sent from here all use 303.
constexpr int kUnitKindFirst = 301;
constexpr int kUnitKindLast = 303;
constexpr int kUnitRequestKind = 303;

}  // namespace

QorCommonDataman::QorCommonDataman() = default;

QorCommonDataman::QorCommonDataman(bool loadLibrary) : QorDataman(loadLibrary) {}

QorCommonDataman::~QorCommonDataman() {
  CancelUnitRequests();
  DestroyUnits();
}

void QorCommonDataman::SetIndices(const std::vector<IndiceTitle>& titles) {
  // All names are checked before anything is torn down, so one bad name leaves the old units,
  // their requests and the old list as they were.
  for (const IndiceTitle& t : titles)
    if (!CheckValue(t.name, "SetIndices")) return;
  CancelUnitRequests();
  DestroyUnits();
  // The units are built from the argument because the base is handed the new list only afterwards;
  // by then they are in place for any indicator it asks for.
  if (!dataSource.GetMainObj().empty()) BuildUnits(titles);
  QorDataman::SetIndices(titles);
}

void QorCommonDataman::RequestIndiceData(int period, const std::string& code, const IndiceTitle& title) {
  if (dataSource.library.IsConfiguredIndice(title.name)) {
    AssembleIndicator(true, title);
    return;
  }
  QorDataman::RequestIndiceData(period, code, title);
}

// The code only decides whether units are built. The request texts take the security from
// dataSource, which must therefore hold the new main object before this call.
void QorCommonDataman::OnMainObject(const std::string& code) {
  CancelUnitRequests();
  DestroyUnits();
  if (!code.empty()) BuildUnits(indices);
}

void QorCommonDataman::OnSeriesGrown() {
  // Looping over a copy keeps the iteration valid if the indicator list changes during assembly.
  const std::vector<IndiceTitle> titles = indices;
  for (const IndiceTitle& title : titles)
    if (dataSource.library.IsConfiguredIndice(title.name)) AssembleIndicator(true, title);
}

void QorCommonDataman::OnData(const PendingRequest& request, table_t* table) {
  // Only unit answers reach the units: the base's answers carry no tag, which
  // a unit without requests would take for its own.
  if (request.kind >= kUnitKindFirst && request.kind <= kUnitKindLast) {
    // The loop does not stop at the first taker: one answer may serve several units.
    for (auto& [name, unit] : units) {
      if (!unit || !unit->AcceptsRequest(request)) continue;
      unit->OnData(BuildUnitContext(dataSource, unit->GetName()), request, table);
    }
  }
  // This runs after every answer, whatever its kind, and takes the units' lines as they stand,
  // without computing again.
  const std::vector<IndiceTitle> titles = indices;
  for (const IndiceTitle& title : titles)
    if (dataSource.library.IsConfiguredIndice(title.name)) AssembleIndicator(false, title);
  QorDataman::OnData(request, table);
}

void QorCommonDataman::QueryIndice(const std::string& name) {
  if (!dataSource.library.IsConfiguredIndice(name)) QorDataman::QueryIndice(name);
}

void QorCommonDataman::AssembleIndicator(bool compute, const IndiceTitle& title) {
  auto desc = dataSource.library.descs.find(title.name);
  // The index operator creates the result entry when the title is new, so even an unknown
  // indicator ends up with a result of zero lines.
  QorIndiceData& result = dataSource.indiceResults[title];
  if (desc == dataSource.library.descs.end()) {
    result.SetLineCount(0);
    return;
  }
  // A reference, not a copy: the assignments in the loop write the units' descriptions back into
  // the library.
  std::vector<IndiceOutput>& outputs = desc->second.outputs;
  result.SetLineCount(static_cast<int>(outputs.size()));
  for (size_t i = 0; i < outputs.size(); ++i) {
    auto it = units.find(outputs[i].calcName);
    if (it == units.end() || !it->second) continue;
    ICalculateUnit* unit = it->second;
    outputs[i] = unit->output;
    // Copying the output overwrites calcName too, so the unit's name is put back; the next
    // assembly finds the unit by it.
    outputs[i].calcName = unit->GetName();
    if (compute) unit->Compute(BuildUnitContext(dataSource, unit->GetName()));
    // Only the unit's first line and first offset are used, and they are read after Compute so
    // that they show its new values.
    result.lines[i] = unit->result.GetLine(0);
    result.offsets[i] = unit->result.offsets.empty() ? 0 : unit->result.offsets[0];
  }
}

void QorCommonDataman::CancelUnitRequests() {
  for (int32_t seq : unitRequests) CancelBySeq(seq);
  unitRequests.clear();
  // Forgetting the texts matters as much as cancelling: a rebuilt unit with the same text would
  // otherwise be taken as already served and send nothing.
  sentRequests.clear();
}

void QorCommonDataman::DestroyUnits() {
  for (auto& entry : units) delete entry.second;
  units.clear();
}

std::vector<std::string> QorCommonDataman::CollectCalcNames(
    const std::vector<IndiceTitle>& titles) const {
  // The set merges units shared between indicators: lists {B, A} and {A} give A, B, so A is built
  // once.
  std::set<std::string> names;
  for (const IndiceTitle& title : titles) {
    if (!dataSource.library.HasCalcUnits(title.name)) continue;
    for (const std::string& name : dataSource.library.FindIndice(title.name).calcUnits)
      names.insert(name);
  }
  return {names.begin(), names.end()};
}

void QorCommonDataman::BuildUnits(const std::vector<IndiceTitle>& titles) {
  for (const std::string& name : CollectCalcNames(titles)) {
    auto found = dataSource.library.userOutputs.find(name);
    const UserOutput user = found != dataSource.library.userOutputs.end() ? found->second : UserOutput();
    // A script unit needs both a name and a path; with either one empty the ordinary unit of that
    // name is asked for.
    const bool script = !user.scriptName.empty() && !user.scriptPath.empty();
    ICalculateUnit* unit = CreateCalculateUnit(name, script);
    // A null unit is stored as well, which is why the loops over units and the assembly test for
    // null.
    units[name] = unit;
    if (!unit) continue;
    unit->chart = receiver;
    if (unit->kind != kUnitRequestKind) continue;
    for (const auto& [tag, text] : unit->todayRequests) SendUnitRequest(tag, text);
  }
}

void QorCommonDataman::SendUnitRequest(const std::string& tag, const std::string& text) {
  const std::string main = dataSource.GetMainObj();
  // Without a dot, find returns npos and substr keeps the whole code as the short code.
  const std::string shortCode = main.substr(0, main.find('.'));
  if (!CheckValue(main, "SendUnitRequest") || !CheckValue(shortCode, "SendUnitRequest")) return;
  const std::string sent = SubstituteUnitCode(text, main);
  // Texts are compared after substitution, in the form that is sent.
  if (std::find(sentRequests.begin(), sentRequests.end(), sent) != sentRequests.end()) return;
  const int times = sent.find("response_times=") == std::string::npos ? 1 : ResponseTimes(sent);
  PendingRequest* made = nullptr;
  // A count other than 1 asks for a request that outlives its first answer. The record is filled
  // in, and the text remembered, only after a successful send, so a failed text can be tried
  // again.
  if (!Send(main, kUnitRequestKind, sent, times != 1, &made)) return;
  made->responseTimes = times;
  made->tag = tag;
  made->requestText = sent;
  unitRequests.push_back(made->seq);
  sentRequests.push_back(sent);
}

}  // namespace qor_chart
