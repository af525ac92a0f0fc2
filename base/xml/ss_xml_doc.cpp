/*
 * Makes DOM documents from the newest class factory that works and reads attribute values with
 * defaults. CreateXMLDOMDoc tries the factories in falling order through TryCreate, which stores
 * the version that succeeded in a process-wide atomic; later calls read it first. The readers look
 * the attribute up in the caller's map and convert its text.
 */
#include "base/xml/ss_xml_doc.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/xml/class_factories.h"
#include "base/xml/com_exception.h"

namespace qor_base {

namespace {

std::atomic<int> g_dom_version{-1};

constexpr com::DWORD kAllContexts = 23;  // CLSCTX_ALL

// One factory's document into `doc`: true when it made one.
template <typename Factory>
bool TryCreate(CXMLDOMDocument2& doc, int version) {
  try {
    doc = Factory::CreateXMLDOMDocument2(nullptr, kAllContexts);
  } catch (CComException* e) {
    e->Delete();
    return false;
  }
  g_dom_version.store(version);
  return true;
}

// The attribute's node; empty when there is none.
CXMLDOMNode Attribute(CXMLDOMNamedNodeMap& map, const char* name) { return map.GetNamedItem(name); }

}  // namespace

CSSXMLDoc::~CSSXMLDoc() = default;

int CSSXMLDoc::CreatedDomVersion() { return g_dom_version.load(); }

int CSSXMLDoc::CreateXMLDOMDoc(CXMLDOMDocument2& doc) {
  const int known = g_dom_version.load();
  // With 40 remembered, the tests for 60 and 30 fail, so just the 4.0 factory is tried, and its
  // failure returns 0 without falling back.
  if ((known < 0 || known == 60) && TryCreate<CDOMDocument60Class>(doc, 60)) return 1;
  if ((known < 0 || known == 40) && TryCreate<CDOMDocument40Class>(doc, 40)) return 1;
  if ((known < 0 || known == 30) && TryCreate<CDOMDocumentClass>(doc, 30)) return 1;
  return 0;
}

mfc::CString CSSXMLDoc::GetAttrText(CXMLDOMNamedNodeMap& map, const char* name) {
  CXMLDOMNode node = Attribute(map, name);
  if (!node) return mfc::CString();
  return node.GetText();
}

int CSSXMLDoc::GetAttrInt(CXMLDOMNamedNodeMap& map, const char* name, int def) {
  CXMLDOMNode node = Attribute(map, name);
  if (!node) return def;
  // The default covers a missing attribute alone: a present "abc" gives 0.
  return atoi(node.GetText());
}

float CSSXMLDoc::GetAttrFloat(CXMLDOMNamedNodeMap& map, const char* name, float def) {
  CXMLDOMNode node = Attribute(map, name);
  if (!node) return def;
  float value = def;
  // "1.5x" gives 1.5; "abc" or an empty text converts nothing and gives the default.
  if (sscanf(node.GetText(), "%f", &value) != 1) value = def;
  return value;
}

double CSSXMLDoc::GetAttrDouble(CXMLDOMNamedNodeMap& map, const char* name, double def) {
  CXMLDOMNode node = Attribute(map, name);
  if (!node) return def;
  return atof(node.GetText());
}

}  // namespace qor_base
