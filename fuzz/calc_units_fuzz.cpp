// The per-bar calculation units' outside input: the request texts of their
// configuration (unescaped, given the code, read for their response count)
// and the record tables of the answers to them, routed through the common
// data manager to a unit that reads the records and to a script unit whose
// runs the stopped calculation centre refuses. Input: two bytes of text
// length (little-endian), the text, then a table buffer.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/table/table.h"
#include "plugin_view/calc_units/calculate_unit.h"
#include "plugin_view/chart/table_reader.h"
#include "plugin_view/chart_data/common_dataman.h"

namespace {

std::string g_text;  // the input's request text

// Reads every record it is given into its line, as the ETF units do.
class RecordUnit : public qor_chart::IDidCalculateUnit {
 public:
  RecordUnit() {
    output.calcName = "FUZZRECORDS";
    kind = 303;
    userOutput.reqs = {g_text};
    userOutput.hisReqs = {g_text + "&h=1"};
    userOutput.indiExp = g_text;
    userOutput.calcName = "FUZZRECORDS";
    ParseOutputs();
    BuildRequests();
  }
  void Init() override {}
  void Compute(const qor_chart::UnitContext&) override {}
  void OnRecords(const std::string&, table_t* records, bool first, bool) override {
    qor_chart::TableReader reader(records);
    static const char* const kColumns[] = {"time", "close"};
    reader.BindColumns(kColumns, 2);
    if (first) result.SetLineCount(1);
    for (int r = 0, n = reader.GetRows(); r < n; ++r) {
      const double time = reader.GetDouble(0, r);
      const bool fits = time >= INT32_MIN && time <= INT32_MAX;  // false for NaN
      result.lines[0].push_back(
          qor_chart::QorFloatData(fits ? static_cast<int32_t>(time) : 0, reader.GetFloat(1, r)));
    }
  }
};

qor_chart::ICalculateUnit* MakeRecords() { return new RecordUnit; }
qor_chart::ICalculateUnit* MakeScript() {
  qor_chart::ICalculateUnit* unit = qor_chart::CreateCalculateUnit("FUZZSCRIPT", true);
  unit->todayRequests = {{g_text, g_text}};
  return unit;
}
const int g_registered = qor_chart::RegisterUnitClass("FUZZRECORDS", MakeRecords) +
                         qor_chart::RegisterUnitClass("FUZZSCRIPT", MakeScript);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)g_registered;
  if (size < 2 || size > (1u << 20)) return 0;
  const size_t length = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
  g_text.assign(reinterpret_cast<const char*>(data + 2), length);
  const std::string code = "510050.SH";
  // Unescaping only shortens; the code's substitution grows by the code
  // per placeholder at most.
  {
    RecordUnit unit;
    for (const auto* requests : {&unit.todayRequests, &unit.historyRequests})
      for (const auto& [key, value] : *requests) {
        if (key != value || key.size() > g_text.size() + 4) abort();
        const std::string sent = qor_chart::SubstituteUnitCode(key, code);
        if (sent.size() > key.size() * (code.size() + 1)) abort();
        qor_chart::ResponseTimes(sent);
      }
  }
  table_clean_schema_pool();
  table_t* table = table_frombuff(data + 2 + length, static_cast<int>(size - 2 - length));
  if (!table) return 0;
  qor_chart::QorCommonDataman m(false);
  m.SetReceiver(nullptr, [n = 0]() mutable { return ++n; });
  qor_chart::IndiceDesc desc;
  desc.calcUnits = {"FUZZRECORDS", "FUZZSCRIPT"};
  qor_chart::IndiceOutput out;
  out.calcName = "FUZZRECORDS";
  desc.outputs = {out};
  out.calcName = "FUZZSCRIPT";
  desc.outputs.push_back(out);
  m.dataSource.library.descs["FUZZ"] = desc;
  m.dataSource.library.configuredDescs["FUZZ"] = desc;
  m.dataSource.library.userOutputs["FUZZSCRIPT"] = {"FUZZSCRIPT", "fuzz.qs", "Calc", "", {g_text}, {""}};
  m.dataSource.library.calcOutputs["FUZZSCRIPT"] = {"FUZZSCRIPT", 1, "fuzz.qs", "Calc"};
  m.dataSource.objects = {code};
  m.objects = {code};
  m.SetIndices({qor_chart::IndiceTitle("FUZZ", 1)});
  // Whatever was sent, and the tags of both units, answered first and as
  // pushes.
  for (auto& [name, unit] : m.units) {
    if (!unit) continue;
    for (const auto* requests : {&unit->todayRequests, &unit->historyRequests})
      for (const auto& [tag, text] : *requests) {
        (void)text;
        for (const int answers : {0, 1}) {
          qor_chart::PendingRequest& r = m.NewRequest(code, 303);
          r.responseTimes = -1;
          r.answers = answers;
          r.tag = tag;
          if (!m.DispatchResponse(r.seq, table)) abort();
        }
      }
  }
  // The stopped centre refuses every run: nothing may stay queued or running.
  for (const auto& [name, unit] : m.units)
    if (unit && (unit->runningTask != -1 || !unit->taskIds.empty())) abort();
  table_destory(table);
  return 0;
}
