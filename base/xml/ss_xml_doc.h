// CSSXMLDoc: the DOM document the info-item engine and the plug-in panels
// make before they parse XML: the newest DOM document class the process
// offers (6.0, then 4.0, then the version-independent class, which the COM
// layer serves as 3.0), and readers of attribute values with defaults.
//
// The version that first succeeds is remembered for the process (an atomic
// value: any thread may create documents); later calls try that version
// only. A document is used on the thread that made it.
#pragma once

#include "base/xml/dom_document.h"
#include "base/xml/dom_node_list.h"
#include "platform/mfc/string.h"
#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API CSSXMLDoc : public CXMLDOMDocument2 {
 public:
  using CXMLDOMDocument2::operator=;
  CSSXMLDoc() = default;
  CSSXMLDoc(const CSSXMLDoc& other) = default;
  ~CSSXMLDoc() override;

  // A new document into `doc` (its previous one released): 1; 0, with
  // `doc` as it was, when none could be made. Only CComException from a
  // factory is caught.
  static int CreateXMLDOMDoc(CXMLDOMDocument2& doc);

  // The attribute's text; "" when the map has no attribute of that name.
  static mfc::CString GetAttrText(CXMLDOMNamedNodeMap& map, const char* name);
  // atoi of the text; the default when absent.
  static int GetAttrInt(CXMLDOMNamedNodeMap& map, const char* name, int def);
  // sscanf "%f" of the text; the default when absent or no number begins it.
  static float GetAttrFloat(CXMLDOMNamedNodeMap& map, const char* name, float def);
  // atof of the text; the default when absent.
  static double GetAttrDouble(CXMLDOMNamedNodeMap& map, const char* name, double def);

  // The version remembered: -1 before the first document, then 60, 40 or 30.
  static int CreatedDomVersion();
};

}  // namespace qor_base
