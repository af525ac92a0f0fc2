/*
 * Keeps the registry that maps a calc name to a unit, reads a unit's settings from two
 * configuration documents and handles the answers to its requests. LoadUserOutput fills
 * userOutput, from which ParseOutputs takes the line's description and BuildRequests the request
 * texts, so it has to run before both. OnData recognises an answer by those texts, hands its rows
 * to OnRecords or to the script queue, and ends in Compute.
 */
#include "plugin_view/calc_units/calculate_unit.h"

#include <cstdlib>
#include <cstring>

#include "base/config/cfg_help.h"
#include "base/config/config_manager.h"
#include "base/fs/path.h"
#include "platform/text/dbcs.h"
#include "plugin_view/calc_units/script_calc_unit.h"
#include "plugin_view/calc_units/script_client.h"
#include "plugin_view/calc_units/script_object.h"
#include "plugin_view/chart/read_named_element.h"
#include "plugin_view/chart/table_reader.h"
#include "plugin_view/chart_data/chart_log.h"
#include "plugin_view/chart_data/indice_text.h"

namespace qor_chart {

namespace {

struct UnitEntry {
  std::string name;
  UnitCreator create;
};

// A local static is built on the first call, so static initialisers in other files can register
// before this file's own statics are set up.
std::vector<UnitEntry>& Registry() {
  static std::vector<UnitEntry> entries;
  return entries;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains `from` is not
  // expanded again. `from` must not be empty.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The value of `key` up to the first ";" after it; false when either is missing.
bool KeyValue(const std::string& text, const char* key, std::string& value) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return false;
  // A value without its closing ";" counts as missing: in "name=AB;type=3" the name is found and
  // the type is not.
  const size_t end = text.find(';', at);
  if (end == std::string::npos) return false;
  const size_t start = at + std::strlen(key);
  value = start <= end ? text.substr(start, end - start) : std::string();
  return true;
}

// Calls visit(cfg, first child) for every "DIDOutput" record of the document.
template <class Visit>
void ForEachOutputRecord(const char* document, Visit visit) {
  CCfgHelp cfg;
  if (!CConfigManager::GetInstance()->GetConfig(document, cfg)) return;
  CCfgNode* root = cfg.RootNode();
  if (!root) return;
  for (CCfgNode* node = cfg.FirstChild(root, nullptr); node; node = cfg.NextSiblingNode(node, nullptr)) {
    const char* name = node->GetNodeName();
    if (!name || std::strcmp(name, "DIDOutput") != 0) continue;
    if (visit(cfg, cfg.FirstChild(node, nullptr))) return;
  }
}

// Reads the record's fields by position: each element must carry its name.
std::vector<std::string> ReadFields(CCfgHelp& cfg, CCfgNode* child,
                                    std::initializer_list<const char*> names) {
  // There is one entry per name even when the record runs out of children, so callers index the
  // result without a size check.
  std::vector<std::string> fields;
  for (const char* name : names) {
    std::string text;
    if (child) {
      ReadNamedElementText(child, name, text);
      child = cfg.NextSiblingNode(child, nullptr);
    }
    fields.push_back(text);
  }
  return fields;
}

// A configured script path stays inside the script folder.
bool InsideScriptFolder(const std::string& path) {
  if (path.empty()) return true;
  if (path[0] == '\\' || path[0] == '/' || path.find(':') != std::string::npos) return false;
  size_t start = 0;
  // Each part between separators is compared as a whole: a\..\b is refused at its second part,
  // while ..a passes.
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

ICalculateUnit::ICalculateUnit() {
  result.SetLineCount(1);
  output.lineType = 1;
}

ICalculateUnit::~ICalculateUnit() {
  // The order matters. Tasks are cancelled first; then the object forgets its owner, because a
  // task's reference can keep it alive longer than this unit. The client goes last, since its
  // release also drops the object's creation reference.
  Cancel(-1);
  if (scriptObject) scriptObject->owner = nullptr;
  if (scriptClient) scriptClient->Release();
}

int ICalculateUnit::Register(UnitCreator create) { return RegisterUnitClass(GetName(), create); }

bool ICalculateUnit::AcceptsRequest(const PendingRequest&) { return true; }

void ICalculateUnit::OnData(const UnitContext& context, const PendingRequest& request, table_t* table) {
  const std::string& label = request.tag;
  const std::string todayLabel = todayRequests.empty() ? std::string() : todayRequests.begin()->first;
  const std::string historyLabel =
      historyRequests.empty() ? std::string() : historyRequests.begin()->first;
  if (label != todayLabel && label != historyLabel) return;
  calcOutput = context.calcOutput;
  TableReader reader(table);
  static const char* const kColumns[] = {"obj", "data"};
  if (table && reader.BindColumns(kColumns, 2)) {
    const int dataColumn = reader.GetColumn(1);
    const bool script = !userOutput.scriptName.empty() && !userOutput.scriptPath.empty();
    int dropped = 0;
    for (int row = 0, rows = reader.GetRows(); row < rows; ++row) {
      const std::string code = reader.GetString(0, row);
      table_t* records = table_get_table(table, row, dataColumn);
      if (!records || code.empty()) continue;
      if (!script) {
        OnRecords(code, records, request.answers == 0, label == historyLabel);
        continue;
      }
      EnsureScriptObjects();
      // RunScript drops the arguments of a unit that runs no script; past
      // the queue's bound a row's copy of the answer is not made at all.
      if (calcOutput.calcType != 1) continue;
      // With a task running and 60 sets in the queue, ten usable rows queue four and drop six.
      if (scriptClient->queue.size() >= kMaxQueuedRuns) {
        ++dropped;
        continue;
      }
      objectInfoMatrix =
          context.objectInfo ? ObjectInfoToMatrix(*context.objectInfo) : qor_value::Value();
      // The script gets the security's info, today's table and the history table. A today answer
      // passes an empty "data" table as history; a history answer leaves the second argument
      // unset. The clones are needed because the caller keeps its table and the run may start
      // after this call returns.
      std::vector<qor_value::Value> args(3);
      objectInfoMatrix.Clone(args[0]);
      if (label == todayLabel) {
        args[1].ToMatrix(table_clone(table), true);
        args[2].ToMatrix(table_create("", 0, "data"), true);
      } else {
        args[2].ToMatrix(table_clone(table), true);
      }
      if (args[1].IsMatrix() || args[2].IsMatrix())
        RunScript(userOutput.scriptName, userOutput.scriptPath, std::move(args), true);
    }
    if (dropped)
      QOR_CHART_LOG(kWarning, "<unit:%s>等待运行的脚本已满(%zu)，%d行未排队", GetName().c_str(),
                    kMaxQueuedRuns, dropped);
  }
  Compute(context);
}

void ICalculateUnit::SetCalcOutput(const UnitContext& context) { calcOutput = context.calcOutput; }

void ICalculateUnit::OnRecords(const std::string&, table_t*, bool, bool) {}

void ICalculateUnit::ParseOutputs() {
  if (userOutput.calcName.empty()) return;
  output.calcName = userOutput.calcName;
  const std::string& text = userOutput.indiExp;
  std::string value;
  // calcName is already set when a missing name ends the parse. After that a missing key leaves
  // just its own field alone.
  if (!KeyValue(text, "name=", value)) return;
  output.name = qor_platform::GbkToUpper(value);
  if (KeyValue(text, "color=", value)) output.color = ParseColorText(value);
  if (KeyValue(text, "type=", value)) output.lineType = static_cast<uint8_t>(std::atoi(value.c_str()));
  if (KeyValue(text, "attrib=", value))
    output.displayType = static_cast<int16_t>(std::atoi(value.c_str()));
}

void ICalculateUnit::BuildRequests() {
  auto unescape = [](std::string text) {
    ReplaceAll(text, "&amp;", "&");
    ReplaceAll(text, "&gt;", ">");
    ReplaceAll(text, "&lt;", "<");
    return text;
  };
  for (const std::string& text : userOutput.reqs) {
    std::string plain = unescape(text);
    // Keying by the unescaped text merges duplicates and gives OnData the form it compares with
    // the tag.
    todayRequests[plain] = plain;
  }
  for (const std::string& text : userOutput.hisReqs) {
    std::string plain = unescape(text);
    historyRequests[plain] = plain;
  }
}

void ICalculateUnit::LoadCalcOutput(const std::string& name) {
  ForEachOutputRecord("qor_indicenew\\IndiceOutput", [&](CCfgHelp& cfg, CCfgNode* child) {
    auto f = ReadFields(cfg, child, {"CalcName", "CalcType", "ScriptPath", "ScriptName"});
    if (f[0] != name) return false;
    calcOutput = CalcOutput{f[0], std::atoi(f[1].c_str()), f[2], f[3]};
    return true;
  });
}

bool ICalculateUnit::LoadUserOutput(const std::string& name) {
  bool found = false;
  ForEachOutputRecord("qor_indicenew\\UserNameOutput", [&](CCfgHelp& cfg, CCfgNode* child) {
    auto f = ReadFields(cfg, child, {"CalcName", "ScriptPath", "ScriptName", "indiexp", "req", "hisreq"});
    if (qor_platform::GbkToUpper(f[0]) != name) return false;
    // The raw text is tested before the folder is put in front, since an absolute joined path
    // would fail the test itself. Returning true ends the walk, so a later record of the same name
    // is not tried.
    if (!InsideScriptFolder(f[1])) return true;  // refused: the record is not taken
    UserOutput out{qor_platform::GbkToUpper(f[0]), f[1], f[2], f[3], {f[4]}, {f[5]}};
    if (!out.scriptPath.empty())
      out.scriptPath = qor_base::GPath::GetModuleFolder().string() + "cfg\\script\\" + out.scriptPath;
    userOutput = out;
    found = true;
    return true;
  });
  return found;
}

int RegisterUnitClass(const std::string& name, UnitCreator create) {
  Registry().push_back({name, create});
  return 0;
}

ICalculateUnit* CreateCalculateUnit(const std::string& name, bool script) {
  // A script unit's name must be registered too, though the class's own creator is then not
  // called. The first match decides, so a null creator gives null without a look at later entries.
  for (const UnitEntry& entry : Registry()) {
    if (entry.name != name) continue;
    if (script) return new CScriptCalcUnit(name);
    return entry.create ? entry.create() : nullptr;
  }
  return nullptr;
}

std::string SubstituteUnitCode(const std::string& text, const std::string& code) {
  std::string out = text;
  // For the code 123456.XY the first pass inserts 123456.XY and the second 123456. "{obj}" does
  // not occur inside "{shortobj}", so the first pass leaves that alone.
  ReplaceAll(out, "{obj}", code);
  ReplaceAll(out, "{shortobj}", code.substr(0, code.find('.')));
  return out;
}

int ResponseTimes(const std::string& text) {
  static const char kKey[] = "response_times=";
  const size_t at = text.find(kKey);
  if (at == std::string::npos) return 0;
  // sizeof counts the terminating zero, hence the minus 1. "response_times=3&n=1" gives 3.
  const size_t start = at + sizeof kKey - 1;
  const size_t end = text.find('&', start);
  if (end == std::string::npos) return 0;
  return std::atoi(text.substr(start, end - start).c_str());
}

}  // namespace qor_chart
