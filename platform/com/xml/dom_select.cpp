// DomNode: XPath selection and XSLT transforms started from a node.
#include "platform/com/xml/dom_node_internal.h"
#include "platform/com/xml/node_list_internal.h"
#include "platform/com/xml/text_internal.h"
#include "platform/com/xml/xpath_internal.h"
#include "platform/com/xml/xslt_internal.h"

namespace qor_platform {
namespace xml {

// NewSelection does the work from a reference to this node and the query text. The selection it
// makes serves directly as the node list, and on failure *nodes stays null.
com::HRESULT DomNode::selectNodes(com::BSTR query, com::IXMLDOMNodeList** nodes) {
  if (!nodes) return com::E_INVALIDARG;
  *nodes = nullptr;
  com::IXMLDOMSelection* selection = nullptr;
  com::HRESULT hr = NewSelection(Ref<DomNode>(this), std::u16string(BstrView(query)), &selection);
  if (com::FAILED(hr)) return hr;
  *nodes = selection;
  return com::S_OK;
}

// Collects the matches of the whole query and keeps the first entry. When nothing matches,
// HandNode gets null and its result is the return code.
com::HRESULT DomNode::selectSingleNode(com::BSTR query, com::IXMLDOMNode** node) {
  if (!node) return com::E_INVALIDARG;
  *node = nullptr;
  std::vector<xmlNodePtr> found;
  com::HRESULT hr = SelectXPath(tree_->doc, node_, Utf8(query), state().namespaces, &found);
  if (com::FAILED(hr)) return hr;
  return HandNode(found.empty() ? nullptr : found.front(), node);
}

namespace {

// On success the caller owns *result and must free it or give it to a tree. The compiled sheet
// comes back too, because ResultText needs it to write the result as text. On failure *compiled is
// untouched, and the error text is dropped.
com::HRESULT Transform(DomNode* source, com::IXMLDOMNode* stylesheet, xmlDocPtr* result,
                       std::shared_ptr<CompiledStylesheet>* compiled) {
  Ref<DomNode> sheet_node = DomNode::FromInterface(stylesheet);
  if (!sheet_node) return com::E_INVALIDARG;
  std::string error;
  std::shared_ptr<CompiledStylesheet> sheet = CompileStylesheet(sheet_node.get(), &error);
  if (!sheet) return com::E_FAIL;
  TransformRequest request;
  request.sheet = sheet;
  request.source = Ref<DomNode>(source);
  com::HRESULT hr = RunTransform(request, result, &error);
  if (com::SUCCEEDED(hr)) *compiled = std::move(sheet);
  return hr;
}

}  // namespace

com::HRESULT DomNode::transformNode(com::IXMLDOMNode* stylesheet, com::BSTR* output) {
  if (!output) return com::E_INVALIDARG;
  *output = nullptr;
  xmlDocPtr result = nullptr;
  std::shared_ptr<CompiledStylesheet> sheet;
  com::HRESULT hr = Transform(this, stylesheet, &result, &sheet);
  if (com::FAILED(hr)) return hr;
  std::u16string text;
  hr = ResultText(result, *sheet, &text);
  // Freed before hr is tested, so the tree is released whether or not ResultText succeeded.
  xmlFreeDoc(result);
  if (com::FAILED(hr)) return hr;
  return ReturnText(text, output);
}

com::HRESULT DomNode::transformNodeToObject(com::IXMLDOMNode* stylesheet, com::VARIANT output) {
  const com::VARIANT* v = &output;
  // A by-reference variant is unwrapped one level.
  if (v->vt == (com::VT_BYREF | com::VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  if (v->vt != com::VT_UNKNOWN && v->vt != com::VT_DISPATCH) return com::E_INVALIDARG;
  // A document receives the result tree; there are no streams here.
  Ref<DomNode> target = DomNode::FromInterface(v->punkVal);
  // Checked before the transform runs, so a wrong target leaves no result tree to free.
  if (!target || !target->IsDocument()) return com::E_INVALIDARG;
  xmlDocPtr result = nullptr;
  std::shared_ptr<CompiledStylesheet> sheet;
  com::HRESULT hr = Transform(this, stylesheet, &result, &sheet);
  if (com::FAILED(hr)) return hr;
  // The new DomTree takes ownership of result, so there is no xmlFreeDoc here.
  target->ReplaceTree(std::make_shared<DomTree>(result));
  return com::S_OK;
}

}  // namespace xml
}  // namespace qor_platform
