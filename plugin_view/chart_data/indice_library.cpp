/*
 * Fills the indicator catalogue once at construction and then answers lookups and takes updates by
 * indicator name. Store puts each configured description into two maps. Later updates touch only
 * descs, so configuredDescs still tells which names came from configuration.
 */
#include "plugin_view/chart_data/indice_library.h"

#include "plugin_view/chart_data/indice_text.h"

namespace qor_chart {

QorIndiceLibrary::QorIndiceLibrary() : QorIndiceLibrary(true) {}

QorIndiceLibrary::QorIndiceLibrary(bool load) {
  if (!load) return;
  // Each reader runs even when an earlier one found nothing.
  LoadNewIndice();
  LoadIndice();
  LoadCalcOutputs();
  LoadUserOutputs();
  LoadFreqIndi();
  LoadTemplates();
}

// The fallback is static so that the returned reference outlives the call. An unknown name is not
// inserted.
const IndiceDesc& QorIndiceLibrary::FindIndice(const std::string& name) const {
  static const IndiceDesc kEmpty;
  auto it = descs.find(name);
  return it != descs.end() ? it->second : kEmpty;
}

IndiceTitle QorIndiceLibrary::GetIndiceTitle(const std::string& name) const {
  auto it = descs.find(name);
  if (it == descs.end()) return IndiceTitle(name, -1);
  // The count is the number of parameters, so a known indicator without any gets 0, not the -1 of
  // an unknown name.
  IndiceTitle title(it->first, static_cast<int32_t>(it->second.params.size()));
  for (const IndiceParam& p : it->second.params) title.values.push_back(p.value);
  return title;
}

// Replaces the whole parameter list, so a text with no readable parameter clears it; outputs,
// calculation units and extra values stay.
void QorIndiceLibrary::SetIndiceParams(const std::string& name, const std::string& text, int attrib,
                                       int type) {
  std::vector<IndiceParam> params = ParseIndiceParams(text);
  IndiceDesc& desc = descs[name];
  desc.attrib = attrib;
  desc.type = type;
  desc.params = std::move(params);
}

void QorIndiceLibrary::SetIndiceExtra(const std::vector<float>& values, const std::string& name) {
  descs[name].extraData = values;
}

std::vector<IndiceOutput> QorIndiceLibrary::GetIndiceOutputs(const std::string& name) {
  // Indexing inserts a missing name, which is why this method is not const; FindIndice then finds
  // that entry.
  return descs[name].outputs;
}

bool QorIndiceLibrary::IsConfiguredIndice(const std::string& name) const {
  return configuredDescs.count(name) != 0;
}

bool QorIndiceLibrary::HasCalcUnits(const std::string& name) const {
  auto it = descs.find(name);
  return it != descs.end() && !it->second.calcUnits.empty();
}

int QorIndiceLibrary::GetCalcOutput(const std::string& calcName, CalcOutput& out) const {
  auto it = calcOutputs.find(calcName);
  if (it == calcOutputs.end()) return 0;
  out = it->second;
  return 1;
}

void QorIndiceLibrary::Store(const std::string& name, const IndiceDesc& desc) {
  descs[name] = desc;
  configuredDescs[name] = desc;
}

}  // namespace qor_chart
