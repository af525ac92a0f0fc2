// QorIndiceLibrary: the catalogue of indicators one chart knows, built from
// six configuration documents when it is constructed, then grown by what the
// calculation centre reports while the chart runs (parameters and extra
// values). Every data source owns one, so each chart reads the documents
// once.
//
// The documents, opened by name through CConfigManager, in this order; each
// is a root element whose children of the record name are records, and each
// record's values are its child elements taken by position, each under its
// expected name (an element named otherwise gives an empty value):
//   "qor_indicenew\newindice"       DIDIndice: name, exportnum, indicetype,
//                                   export1 .. export<exportnum>, repeatable
//   "qor_indicenew\indice"          DIDIndice: name, indicetype, datatype, calcunit
//   "qor_indicenew\Indiceoutput"    DIDOutput: CalcName, CalcType, ScriptPath, ScriptName
//   "qor_indicenew\UserNameOutput"  DIDOutput: CalcName, ScriptPath, ScriptName,
//                                   indiexp, req, hisreq
//   "qor_indicenew\FreqIndi"        Indis: Name, Type, Indi
//   "qor_indicenew\templatecfg"     Template: Name, Type, TPT, TPM
// Texts are UTF-8 in the documents and GBK here; lists are split on ";"
// (indice_text.h). A later description of a name replaces an earlier one
// whole, so the indice document wins over newindice. A document that cannot
// be had adds nothing and nothing is reported.
//
// Indicator names are keys without regard to letter case (GBK-aware),
// calculation, template and group names exact keys. Lookups return
// references into the maps, valid until the next change; FindIndice's empty
// description is shared and read-only. Built and used on the thread of the
// chart that owns it; no locks. Exhausted memory throws std::bad_alloc.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "plugin_view/chart/no_case.h"
#include "plugin_view/chart_data/indice_records.h"
#include "plugin_view/chart_data/indice_title.h"

class CCfgNode;

namespace qor_chart {

class QorIndiceLibrary {
 public:
  // Reads the six documents.
  QorIndiceLibrary();
  // With load false nothing is read: an empty library that a test fills.
  explicit QorIndiceLibrary(bool load);
  virtual ~QorIndiceLibrary() = default;

  // The description, or the shared empty one (type 4).
  const IndiceDesc& FindIndice(const std::string& name) const;
  // The name as stored with the parameter values; for an unknown name the
  // caller's name with count -1.
  IndiceTitle GetIndiceTitle(const std::string& name) const;
  // Parameters from the centre's text (ParseIndiceParams), with attrib and
  // type, into the name's description (made empty when absent).
  void SetIndiceParams(const std::string& name, const std::string& text, int attrib, int type);
  void SetIndiceExtra(const std::vector<float>& values, const std::string& name);
  // A copy of the outputs; makes an empty description for an unknown name.
  std::vector<IndiceOutput> GetIndiceOutputs(const std::string& name);
  // Whether the newindice or indice document described the name.
  bool IsConfiguredIndice(const std::string& name) const;
  bool HasCalcUnits(const std::string& name) const;
  // 1 with the entry copied into `out`, 0 with `out` untouched.
  int GetCalcOutput(const std::string& calcName, CalcOutput& out) const;
  std::map<std::string, TemplateDesc> GetTemplates() const { return templates; }

  NoCaseMap<IndiceDesc> descs;            // configuration and the centre
  NoCaseMap<IndiceDesc> configuredDescs;  // configuration only
  std::map<std::string, CalcOutput> calcOutputs;
  std::map<std::string, UserOutput> userOutputs;
  std::map<std::string, TemplateDesc> templates;
  std::map<std::string, FreqIndiGroup> freqGroups;

 private:
  void LoadNewIndice();
  void LoadIndice();
  void LoadCalcOutputs();
  void LoadUserOutputs();
  void LoadFreqIndi();
  void LoadTemplates();
  void Store(const std::string& name, const IndiceDesc& desc);
};

}  // namespace qor_chart
