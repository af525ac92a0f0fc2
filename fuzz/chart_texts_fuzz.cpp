// The texts a chart's indicator catalogue takes from configuration and from
// the quote server: list texts, export texts, colour texts and the centre's
// parameter text, each read whole, and the library fed the same text as an
// indicator's parameters. Checks what every reader promises whatever the
// bytes: lists join back to their text, one output per export text, colours
// of 24 bits, parameters named and shorter than 80 bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plugin_view/chart_data/indice_library.h"
#include "plugin_view/chart_data/indice_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::string joined;
  for (const std::string& item : qor_chart::SplitIndiceList(text)) joined += item + ';';
  joined.pop_back();  // there is always one item
  if (joined != text) abort();

  qor_chart::IndiceDesc desc;
  qor_chart::AddExportText(text, desc);
  if (desc.outputs.size() != 1 || desc.outputs[0].color > 0xFFFFFF) abort();
  for (size_t i = 0; i < desc.dids.size(); ++i)
    for (size_t j = i + 1; j < desc.dids.size(); ++j)
      if (desc.dids[i] == desc.dids[j]) abort();

  if (qor_chart::ParseColorText(text) > 0xFFFFFF) abort();
  qor_chart::ExportValue(text, "name=");
  qor_chart::ConfigNumber(text);

  qor_chart::QorIndiceLibrary library(false);
  library.SetIndiceParams("X", text, 1, 2);
  const qor_chart::IndiceTitle title = library.GetIndiceTitle("x");
  if (title.count != static_cast<int32_t>(library.FindIndice("X").params.size())) abort();
  for (const qor_chart::IndiceParam& p : library.FindIndice("X").params)
    if (p.name.empty() || p.name.size() >= 80) abort();
  return 0;
}
