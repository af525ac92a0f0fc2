// The readers of the six catalogue documents.
#include <cstdio>
#include <cstring>

#include "base/config/cfg_help.h"
#include "base/config/config_manager.h"
#include "platform/text/dbcs.h"
#include "plugin_view/chart/read_named_element.h"
#include "plugin_view/chart_data/indice_library.h"
#include "plugin_view/chart_data/indice_text.h"

namespace qor_chart {

namespace {

// The values of one record: its child elements in order, each read under
// the name the caller expects at that position.
class RecordValues {
 public:
  RecordValues(CCfgHelp& cfg, CCfgNode* record) : cfg_(cfg), child_(cfg.FirstChild(record, nullptr)) {}

  bool More() const { return child_ != nullptr; }
  // The value at the current position, empty when the element is named
  // otherwise or the children have run out.
  std::string Next(const char* name) {
    std::string text;
    NextInto(name, text);
    return text;
  }
  // The same into `text`, which stays as it was in those cases.
  void NextInto(const char* name, std::string& text) {
    if (!child_) return;
    ReadNamedElementText(child_, name, text);
    child_ = cfg_.NextSiblingNode(child_, nullptr);
  }

 private:
  CCfgHelp& cfg_;
  CCfgNode* child_;
};

// Calls visit(values) for every child of the document's root named `record`.
template <class Visit>
void ForEachRecord(const char* document, const char* record, Visit visit) {
  CCfgHelp cfg;
  if (!CConfigManager::GetInstance()->GetConfig(document, cfg)) return;
  CCfgNode* root = cfg.RootNode();
  if (!root) return;
  for (CCfgNode* node = cfg.FirstChild(root, nullptr); node; node = cfg.NextSiblingNode(node, nullptr)) {
    const char* name = node->GetNodeName();
    if (!name || std::strcmp(name, record) != 0) continue;
    RecordValues values(cfg, node);
    visit(values);
  }
}

std::string DocumentName(const char* name) {
  char text[64];
  std::snprintf(text, sizeof text, "qor_indicenew\\%s", name);
  return text;
}

template <class T>
bool Holds(const std::vector<T>& list, const T& item) {
  for (const T& x : list)
    if (x == item) return true;
  return false;
}

}  // namespace

void QorIndiceLibrary::LoadNewIndice() {
  ForEachRecord("qor_indicenew\\newindice", "DIDIndice", [this](RecordValues& values) {
    std::string name;
    IndiceDesc desc;
    desc.type = 0;
    std::vector<std::string> exports;
    // Groups of name, exportnum, indicetype and the exports while children
    // remain; a later group's name counts only when its element is "name".
    while (values.More()) {
      values.NextInto("name", name);
      const int32_t count = ConfigNumber(values.Next("exportnum"));
      desc.type = ConfigNumber(values.Next("indicetype"));
      for (int32_t i = 1; i <= count && values.More(); ++i) {
        char element[32];
        std::snprintf(element, sizeof element, "export%d", i);
        exports.push_back(values.Next(element));
      }
    }
    for (const std::string& text : exports) AddExportText(text, desc);
    Store(name, desc);
  });
}

void QorIndiceLibrary::LoadIndice() {
  ForEachRecord("qor_indicenew\\indice", "DIDIndice", [this](RecordValues& values) {
    const std::string name = values.Next("name");
    IndiceDesc desc;
    desc.type = ConfigNumber(values.Next("indicetype"));
    const std::string data_types = values.Next("datatype");
    const std::string units = qor_platform::GbkToUpper(values.Next("calcunit"));
    for (std::string& unit : SplitIndiceList(units)) {
      if (Holds(desc.calcUnits, unit)) continue;
      IndiceOutput out;
      out.lineType = 1;
      out.calcName = unit;
      desc.outputs.push_back(std::move(out));
      desc.calcUnits.push_back(std::move(unit));
    }
    for (const std::string& item : SplitIndiceList(data_types))
      desc.dataTypes.push_back(ConfigNumber(item));
    Store(name, desc);
  });
}

void QorIndiceLibrary::LoadCalcOutputs() {
  ForEachRecord("qor_indicenew\\Indiceoutput", "DIDOutput", [this](RecordValues& values) {
    CalcOutput out;
    out.calcName = values.Next("CalcName");
    out.calcType = ConfigNumber(values.Next("CalcType"));
    out.scriptPath = values.Next("ScriptPath");
    out.scriptName = values.Next("ScriptName");
    calcOutputs[out.calcName] = out;
  });
}

void QorIndiceLibrary::LoadUserOutputs() {
  ForEachRecord("qor_indicenew\\UserNameOutput", "DIDOutput", [this](RecordValues& values) {
    UserOutput out;
    out.calcName = qor_platform::GbkToUpper(values.Next("CalcName"));
    out.scriptPath = values.Next("ScriptPath");
    out.scriptName = values.Next("ScriptName");
    out.indiExp = values.Next("indiexp");
    out.reqs.push_back(values.Next("req"));
    out.hisReqs.push_back(values.Next("hisreq"));
    userOutputs[out.calcName] = out;
  });
}

void QorIndiceLibrary::LoadFreqIndi() {
  freqGroups.clear();
  ForEachRecord(DocumentName("FreqIndi").c_str(), "Indis", [this](RecordValues& values) {
    FreqIndiGroup group;
    group.name = values.Next("Name");
    group.type = values.Next("Type");
    for (std::string& item : SplitIndiceList(values.Next("Indi")))
      if (!item.empty() && !Holds(group.indis, item)) group.indis.push_back(std::move(item));
    freqGroups[group.name] = group;
  });
}

void QorIndiceLibrary::LoadTemplates() {
  templates.clear();
  ForEachRecord(DocumentName("templatecfg").c_str(), "Template", [this](RecordValues& values) {
    const std::string name = values.Next("Name");
    const std::string type = values.Next("Type");
    const std::string tpt = values.Next("TPT");
    const std::string tpm = values.Next("TPM");
    // A template named twice keeps the files of both, each once.
    TemplateDesc& entry = templates[name];
    entry.name = name;
    entry.type = type;
    for (std::string& item : SplitIndiceList(tpt))
      if (!Holds(entry.tptFiles, item)) entry.tptFiles.push_back(std::move(item));
    for (std::string& item : SplitIndiceList(tpm))
      if (!Holds(entry.tpmFiles, item)) entry.tpmFiles.push_back(std::move(item));
  });
}

}  // namespace qor_chart
