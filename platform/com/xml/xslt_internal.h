// XSLT over libxslt: compiled style sheets and the transforms that run them.
//
// Transforms run under libxslt's security preferences: no file is written,
// no folder made, nothing read over the network; local files are read
// (document(), xsl:include, xsl:import) only when the style sheet's
// document allows the document function. The result is written out as
// xsltproc writes it: the style sheet's xsl:output decides method, encoding
// and declaration.
#pragma once

#include <libxslt/xsltInternals.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/msxml.h"
#include "platform/com/xml/dom_node_internal.h"

namespace qor_platform {
namespace xml {

struct CompiledStylesheet {
  xsltStylesheetPtr style = nullptr;
  bool allow_document_function = true;
  CompiledStylesheet() = default;
  ~CompiledStylesheet();
  CompiledStylesheet(const CompiledStylesheet&) = delete;
  CompiledStylesheet& operator=(const CompiledStylesheet&) = delete;
};

// Compiles the style sheet that `node` holds (a document, or an element
// taken as one); null with *error (UTF-8) when it is not a style sheet.
std::shared_ptr<CompiledStylesheet> CompileStylesheet(DomNode* node, std::string* error);

// A parameter of a transform: an XPath string, number or boolean, or nodes.
struct XsltParameter {
  enum Kind { kString, kNumber, kBoolean, kNodes } kind = kString;
  std::string text;  // kString, UTF-8
  double number = 0;
  bool boolean = false;
  std::vector<Ref<DomNode>> nodes;
};

struct TransformRequest {
  std::shared_ptr<CompiledStylesheet> sheet;
  Ref<DomNode> source;                                 // a document or any node
  std::map<std::string, XsltParameter> parameters;     // by "{uri}name" or "name"
  std::map<std::string, Ref<com::IDispatch>> objects;  // extension objects by namespace URI
  std::string start_mode, start_mode_uri;
};

// Runs the transform into a new document (the caller frees it); E_FAIL with
// *error (UTF-8) when the transform fails.
com::HRESULT RunTransform(const TransformRequest& request, xmlDocPtr* result, std::string* error);
// The result written out as text.
com::HRESULT ResultText(xmlDocPtr result, const CompiledStylesheet& sheet, std::u16string* text);

// A new XSLTemplate, asked for `iid`.
com::HRESULT NewXslTemplate(com::REFIID iid, void** out);

}  // namespace xml
}  // namespace qor_platform
