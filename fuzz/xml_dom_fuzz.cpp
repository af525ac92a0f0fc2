// XML text and an XPath query through the DOM wrappers. The first line of the
// input is the query, the rest the document: loaded as text (LoadXML, GBK)
// and as a file's bytes (Load, by its own declared encoding), then read the
// way the panels read documents, queried, written out and loaded again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/xml/msxml_wrappers.h"

namespace {

using qor_base::CComException;
using qor_base::CXMLDOMDocument2;
using qor_base::CXMLDOMNode;

// Every node the panels would read: names, text, XML, attributes.
void ReadAll(qor_base::CXMLDOMNodeList list) {
  for (int32_t i = 0; i < list.GetLength() && i < 256; ++i) {
    CXMLDOMNode node = list.GetItem(i);
    node.GetNodeName();
    node.GetText();
    node.GetXml();
    try {
      com::VARIANT typed = node.GetNodeTypedValue();
      com::VariantClear(&typed);
    } catch (CComException* e) {
      // A text that its declared data type cannot hold.
      if (e->m_hr != com::E_FAIL && e->m_hr != com::E_NOTIMPL) abort();
      e->Delete();
    }
    qor_base::CXMLDOMNamedNodeMap attributes = node.GetAttributes();
    if (!attributes) continue;
    for (int32_t a = 0; a < attributes.GetLength(); ++a) attributes.GetItem(a).GetText();
  }
}

void Exercise(CXMLDOMDocument2& doc, const std::string& query) {
  try {
    ReadAll(doc.SelectNodes(query.c_str()));
    doc.SelectSingleNode(query.c_str());
  } catch (CComException* e) {
    if (e->m_hr != com::E_FAIL) abort();  // a query that is not XPath fails, nothing else may
    e->Delete();
  }
  ReadAll(doc.SelectNodes("//node() | //@*"));
  for (CXMLDOMNode n = doc.GetFirstChild(); static_cast<com::IXMLDOMNode*>(n); n = n.GetNextSibling())
    n.GetXml();
  mfc::CString xml = doc.GetXml();
  CXMLDOMDocument2 again = qor_base::CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL);
  again.LoadXML(xml);
  again.Validate();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64 << 10)) return 0;
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t line = input.find('\n');
  std::string query = line == std::string::npos ? input : input.substr(0, line);
  std::string text = line == std::string::npos ? std::string() : input.substr(line + 1);
  try {
    CXMLDOMDocument2 doc = qor_base::CDOMDocument60Class::CreateXMLDOMDocument2(nullptr, com::CLSCTX_ALL);
    if (doc.LoadXML(text.c_str()) == -1) Exercise(doc, query);
    doc.GetParseError().GetReason();

    com::VARIANT bytes;
    bytes.vt = com::VT_ARRAY | com::VT_UI1;
    bytes.parray = com::SafeArrayCreateVector(com::VT_UI1, 0, static_cast<com::ULONG>(text.size()));
    if (!text.empty()) memcpy(bytes.parray->pvData, text.data(), text.size());
    doc.SetPreserveWhiteSpace(-1);
    if (doc.Load(com::_variant_t(bytes, false)) == -1) Exercise(doc, query);
  } catch (CComException*) {
    abort();  // loads, and reads of a loaded document, never fail
  }
  return 0;
}
