// LoadXML and SelectNodes through the DOM wrappers against libxml2's own
// xmlReadMemory and xmlXPathEvalExpression on the same 1 MB document: the
// ratio is the cost of the COM layer (GBK to UTF-16 to UTF-8, the parser's
// safe options and error capture, the DOM's white-space rule, node objects).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <string>

#include "base/xml/msxml_wrappers.h"
#include "platform/text/code_page.h"

namespace {

// About 1 MB of quote rows with Chinese names, as GBK (what LoadXML takes).
const std::string& DocumentGbk() {
  static const std::string text = [] {
    std::string out = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<quotes market=\"sh\">\n";
    for (int i = 0; out.size() < (1 << 20); ++i) {
      out += "  <quote code=\"" + std::to_string(600000 + i) +
             "\" name=\"\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0" + std::to_string(i % 97) + "\" price=\"" +
             std::to_string(i % 50) + ".52\">\xC9\xCF\xBA\xA3 " + std::to_string(i) + "</quote>\n";
    }
    return out + "</quotes>\n";
  }();
  return text;
}

// The same document as UTF-8 with its declaration saying so, for libxml2.
const std::string& DocumentUtf8() {
  static const std::string text = [] {
    std::string utf8 = qor_platform::GbkToUtf8(DocumentGbk());
    utf8.replace(utf8.find("GBK"), 3, "UTF-8");
    return utf8;
  }();
  return text;
}

constexpr const char kQuery[] = "//quote[@price > 40]";
// The parser options of the DOM's loads: no network, no blank nodes, quiet.
constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS;

void LoadXmlQor(benchmark::State& state) {
  qor_base::CXMLDOMDocument2 doc =
      qor_base::CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL);
  const std::string& text = DocumentGbk();
  for (auto _ : state) {
    if (doc.LoadXML(text.c_str()) != -1) state.SkipWithError("not loaded");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void LoadXmlLibxml2(benchmark::State& state) {
  const std::string& text = DocumentUtf8();
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, kOptions);
    if (!doc) state.SkipWithError("not parsed");
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DocumentGbk().size()));
  state.SetLabel("wrapper overhead check");
}

void SelectNodesQor(benchmark::State& state) {
  qor_base::CXMLDOMDocument2 doc =
      qor_base::CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL);
  doc.LoadXML(DocumentGbk().c_str());
  int32_t found = 0;
  for (auto _ : state) {
    qor_base::CXMLDOMNodeList list = doc.SelectNodes(kQuery);
    found = list.GetLength();
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["found"] = found;
}

void SelectNodesLibxml2(benchmark::State& state) {
  const std::string& text = DocumentUtf8();
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, kOptions);
  int found = 0;
  for (auto _ : state) {
    xmlXPathContextPtr ctxt = xmlXPathNewContext(doc);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(kQuery), ctxt);
    found = result && result->nodesetval ? result->nodesetval->nodeNr : 0;
    benchmark::DoNotOptimize(found);
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(ctxt);
  }
  xmlFreeDoc(doc);
  state.SetItemsProcessed(state.iterations());
  state.counters["found"] = found;
  state.SetLabel("wrapper overhead check");
}

BENCHMARK(LoadXmlQor)->Name("load_xml/qor")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadXmlLibxml2)->Name("load_xml/libxml2")->Unit(benchmark::kMillisecond);
BENCHMARK(SelectNodesQor)->Name("select_nodes/qor")->Unit(benchmark::kMillisecond);
BENCHMARK(SelectNodesLibxml2)->Name("select_nodes/libxml2")->Unit(benchmark::kMillisecond);

}  // namespace
