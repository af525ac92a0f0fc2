/*
 * Compiles style sheets with libxslt, runs them and turns their results into text.
 * CompileStylesheet works on a private copy of the DOM, RunTransform applies the compiled sheet to
 * the source in a TransformRequest, and ResultText serialises the outcome as the sheet's output
 * settings ask. Parameters reach libxslt as XPath expressions; node lists and extension objects
 * are reached through callbacks, which find their data in a RunState that lives on RunTransform's
 * stack. Each of the three captures library errors for its own duration, and compiling and running
 * also limit what may be loaded.
 */
#include "platform/com/xml/xslt_internal.h"

#include <libxml/xpathInternals.h>
#include <libxslt/extensions.h>
#include <libxslt/imports.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>

#include <cmath>
#include <cstdio>

#include "platform/com/xml/libxml_guard_internal.h"
#include "platform/com/xml/node_list_internal.h"
#include "platform/com/xml/parse_internal.h"
#include "platform/com/xml/text_internal.h"
#include "platform/text/code_page.h"

namespace qor_platform {
namespace xml {

namespace {

// Start of the made-up function names through which node parameters are passed. A number follows,
// as in qor-node-parameter-1.
const char kNodeParameterPrefix[] = "qor-node-parameter-";

bool IsDeclaration(xmlNodePtr n) {
  return n && n->type == XML_PI_NODE && xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>("xml"));
}

// Takes the document's declaration node out for the length of a transform
// (libxslt would copy it as a processing instruction) and puts it back.
class DeclarationAside {
 public:
  explicit DeclarationAside(xmlDocPtr doc) : doc_(doc) {
    // Only the first child is examined, because an XML declaration can stand nowhere else.
    if (doc && IsDeclaration(doc->children)) {
      node_ = doc->children;
      xmlUnlinkNode(node_);
    }
  }
  // Links the node back in as the first child. Unlinking has cleared its prev, as a first child
  // needs, and last must be set too when the document has no other child. Until this has run the
  // document lacks its declaration, so nothing else may use it meanwhile.
  ~DeclarationAside() {
    if (!node_) return;
    node_->parent = reinterpret_cast<xmlNodePtr>(doc_);
    node_->next = doc_->children;
    if (doc_->children)
      doc_->children->prev = node_;
    else
      doc_->last = node_;
    doc_->children = node_;
  }
  DeclarationAside(const DeclarationAside&) = delete;
  DeclarationAside& operator=(const DeclarationAside&) = delete;

 private:
  xmlDocPtr doc_;
  xmlNodePtr node_ = nullptr;
};

// A string as an XPath literal, whatever quotes it holds.
std::string Literal(const std::string& s) {
  // XPath 1.0 literals have no escapes, so the string goes into whichever quotes it does not
  // contain. One that holds both kinds is split at its single quotes and joined again by concat.
  if (s.find('\'') == std::string::npos) return "'" + s + "'";
  if (s.find('"') == std::string::npos) return "\"" + s + "\"";
  // For a'b"c the loop adds 'a', then "'", then 'b"c', each with a comma, and the result is
  // concat('a',"'",'b"c','').
  std::string out = "concat(";
  size_t start = 0;
  while (true) {
    size_t q = s.find('\'', start);
    std::string piece = s.substr(start, q == std::string::npos ? std::string::npos : q - start);
    if (!piece.empty()) out += "'" + piece + "',";
    if (q == std::string::npos) break;
    out += "\"'\",";
    start = q + 1;
  }
  // The empty last argument takes up the comma that the loop leaves behind.
  out += "'')";
  return out;
}

std::string NumberExpression(double d) {
  if (std::isnan(d)) return "number('NaN')";
  if (std::isinf(d)) return d > 0 ? "(1 div 0)" : "(-1 div 0)";
  char buf[40];
  // Seventeen significant digits are enough to read back the same double: 0.1 becomes
  // 0.10000000000000001 and -2.5 becomes (-2.5). 1e21 prints as 1e+21 and goes through number(),
  // whose libxml2 version reads exponents.
  std::snprintf(buf, sizeof buf, "%.17g", d);
  std::string s = buf;
  // XPath numbers have no exponent.
  if (s.find_first_of("eE") != std::string::npos) return "number('" + s + "')";
  return s[0] == '-' ? "(" + s + ")" : s;
}

// What the callbacks of one transform need.
struct RunState {
  // Borrowed from RunTransform's caller, as are the vectors that node_parameters points to; they
  // must stay unchanged until the transform ends.
  const TransformRequest* request;
  std::map<std::string, const std::vector<Ref<DomNode>>*> node_parameters;  // by function name
  // The function lookup that was installed before ours, with its data. It still answers for
  // namespaces that have no object.
  xmlXPathFuncLookupFunc outer_lookup = nullptr;
  void* outer_lookup_data = nullptr;
};

// RunTransform stores the state in the context's _private. Null means that the expression is not
// being evaluated inside a transform.
RunState* StateOf(xmlXPathParserContextPtr ctxt) {
  xsltTransformContextPtr t = xsltXPathGetTransformContext(ctxt);
  return t ? static_cast<RunState*>(t->_private) : nullptr;
}

// One callback serves all node parameters: the name it is called under selects the vector.
// Arguments or an unknown name make the expression fail.
void NodeParameter(xmlXPathParserContextPtr ctxt, int nargs) {
  RunState* run = StateOf(ctxt);
  if (!run || nargs != 0 || !ctxt->context->function) {
    xmlXPathErr(ctxt, XPATH_UNKNOWN_FUNC_ERROR);
    return;
  }
  auto it = run->node_parameters.find(C(ctxt->context->function));
  if (it == run->node_parameters.end()) {
    xmlXPathErr(ctxt, XPATH_UNKNOWN_FUNC_ERROR);
    return;
  }
  // The set refers to the nodes without owning them, so freeing it leaves the DOM intact. Nodes
  // without a ChildParent() are left out, so the set can be smaller than the parameter.
  xmlNodeSetPtr set = xmlXPathNodeSetCreate(nullptr);
  for (const Ref<DomNode>& n : *it->second)
    if (n->ChildParent()) xmlXPathNodeSetAdd(set, n->node());
  valuePush(ctxt, xmlXPathWrapNodeSet(set));
}

// A call into an extension object: its IDispatch member of the function's name.
void CallObject(xmlXPathParserContextPtr ctxt, int nargs) {
  RunState* run = StateOf(ctxt);
  const xmlChar* name = ctxt->context->function;
  const xmlChar* uri = ctxt->context->functionURI;
  // Without a state or URI the iterator is only a placeholder. The test below checks those two
  // first, so the placeholder is not compared with end().
  auto it = run && uri ? run->request->objects.find(C(uri))
                       : std::map<std::string, Ref<com::IDispatch>>::const_iterator();
  if (!run || !uri || !name || it == run->request->objects.end()) {
    xmlXPathErr(ctxt, XPATH_UNKNOWN_FUNC_ERROR);
    return;
  }
  // GetIDsOfNames takes writable strings, so the name is converted into a local one. A call
  // my:total(2) asks the object under my's URI for the member total.
  std::u16string wide = Utf16(name);
  com::LPOLESTR names[] = {wide.data()};
  com::DISPID id = com::DISPID_UNKNOWN;
  if (com::FAILED(it->second->GetIDsOfNames(com::IID_NULL, names, 1, 0, &id))) {
    xmlXPathErr(ctxt, XPATH_UNKNOWN_FUNC_ERROR);
    return;
  }
  // Arguments come off the stack last first, the order DISPPARAMS wants.
  std::vector<com::VARIANT> args(static_cast<size_t>(nargs));
  // Numbers and booleans keep their type; other values, node-sets included, are passed as their
  // string value. For f(1, 'a') args[0] holds 'a' and args[1] holds 1.
  for (com::VARIANT& a : args) {
    com::VariantInit(&a);
    xmlXPathObjectPtr value = valuePop(ctxt);
    if (!value) continue;
    if (value->type == XPATH_NUMBER) {
      a.vt = com::VT_R8;
      a.dblVal = value->floatval;
    } else if (value->type == XPATH_BOOLEAN) {
      a.vt = com::VT_BOOL;
      a.boolVal = value->boolval ? com::VARIANT_TRUE : com::VARIANT_FALSE;
    } else {
      xmlChar* s = xmlXPathCastToString(value);
      a.vt = com::VT_BSTR;
      a.bstrVal = AllocBstr(Utf16(s));
      xmlFree(s);
    }
    xmlXPathFreeObject(value);
  }
  com::DISPPARAMS params = {args.data(), nullptr, static_cast<com::UINT>(args.size()), 0};
  com::VARIANT result;
  com::VariantInit(&result);
  com::HRESULT hr =
      it->second->Invoke(id, com::IID_NULL, 0, com::DISPATCH_METHOD, &params, &result, nullptr, nullptr);
  // The caller of Invoke owns the arguments, so their strings are freed here whether or not the
  // call succeeded.
  for (com::VARIANT& a : args) com::VariantClear(&a);
  if (com::FAILED(hr)) {
    com::VariantClear(&result);
    xmlXPathErr(ctxt, XPATH_EXPR_ERROR);
    return;
  }
  // XPath knows four types, so the result is mapped onto a boolean, a number, a string or a
  // node-set. Each branch must push exactly one value, as the evaluator expects one from a
  // function.
  switch (result.vt) {
    case com::VT_BOOL: valuePush(ctxt, xmlXPathNewBoolean(result.boolVal != 0)); break;
    case com::VT_EMPTY: valuePush(ctxt, xmlXPathNewCString("")); break;
    case com::VT_DISPATCH:
    case com::VT_UNKNOWN: {
      xmlNodeSetPtr set = xmlXPathNodeSetCreate(nullptr);
      if (Ref<DomNode> node = DomNode::FromInterface(result.punkVal)) {
        if (node->ChildParent()) xmlXPathNodeSetAdd(set, node->node());
      } else if (result.punkVal) {
        com::IXMLDOMNodeList* list = nullptr;
        if (com::SUCCEEDED(result.punkVal->QueryInterface(com::IID_IXMLDOMNodeList,
                                                          reinterpret_cast<void**>(&list)))) {
          com::LONG length = 0;
          list->get_length(&length);
          for (com::LONG i = 0; i < length; ++i) {
            com::IXMLDOMNode* item = nullptr;
            if (list->get_item(i, &item) == com::S_OK && item) {
              if (Ref<DomNode> n = DomNode::FromInterface(item))
                if (n->ChildParent()) xmlXPathNodeSetAdd(set, n->node());
              item->Release();
            }
          }
          list->Release();
        }
      }
      valuePush(ctxt, xmlXPathWrapNodeSet(set));
      break;
    }
    default: {
      com::VARIANT number;
      com::VariantInit(&number);
      // A string stays a string even when it looks like a number, so "12" is not turned into 12.
      // Other types are tried as a number, then as text, and end as an empty string when neither
      // works.
      if (result.vt != com::VT_BSTR &&
          com::SUCCEEDED(com::VariantChangeType(&number, &result, 0, com::VT_R8))) {
        valuePush(ctxt, xmlXPathNewFloat(number.dblVal));
      } else {
        com::VARIANT text;
        com::VariantInit(&text);
        if (com::SUCCEEDED(com::VariantChangeType(&text, &result, 0, com::VT_BSTR)))
          valuePush(ctxt, xmlXPathNewCString(Utf8(text.bstrVal).c_str()));
        else
          valuePush(ctxt, xmlXPathNewCString(""));
        com::VariantClear(&text);
      }
      break;
    }
  }
  com::VariantClear(&result);
}

// libxml2 asks this before it looks at registered functions, so an object takes over its whole
// namespace, including names it has no member for. A null return lets the search go on to the
// registered functions, among them those of NodeParameter.
xmlXPathFunction LookupObjectFunction(void* data, const xmlChar* name, const xmlChar* uri) {
  auto* run = static_cast<RunState*>(data);
  if (uri && run->request->objects.count(C(uri))) return CallObject;
  return run->outer_lookup ? run->outer_lookup(run->outer_lookup_data, name, uri) : nullptr;
}

}  // namespace

// This also frees the document the sheet was parsed from. style is null when parsing failed.
CompiledStylesheet::~CompiledStylesheet() {
  if (style) xsltFreeStylesheet(style);
}

std::shared_ptr<CompiledStylesheet> CompileStylesheet(DomNode* node, std::string* error) {
  // libxslt takes ownership of the document it parses and changes it while compiling, so it must
  // not be given the DOM's own tree.
  xmlDocPtr copy = nullptr;
  if (node->IsDocument()) {
    copy = xmlCopyDoc(node->tree()->doc, 1);
  } else if (node->Type() == com::NODE_ELEMENT) {
    copy = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (copy) {
      xmlNodePtr root = xmlDocCopyNode(node->node(), copy, 1);
      if (root) xmlDocSetRootElement(copy, root);
      // Relative addresses in xsl:include and xsl:import are resolved against the document's URL,
      // which a new document does not have.
      if (node->tree()->doc->URL) copy->URL = xmlStrdup(node->tree()->doc->URL);
    }
  } else {
    *error = "The style sheet is neither a document nor an element.";
    return nullptr;
  }
  if (!copy) {
    *error = "Out of memory.";
    return nullptr;
  }
  if (IsDeclaration(copy->children)) {
    xmlNodePtr declaration = copy->children;
    // Freeing a node does not take it out of its list, so it has to be unlinked first.
    xmlUnlinkNode(declaration);
    xmlFreeNode(declaration);
  }
  auto sheet = std::make_shared<CompiledStylesheet>();
  // Kept with the sheet so that transforms follow the setting in force at compile time, even if
  // the document's property changes later.
  sheet->allow_document_function = node->state().allow_document_function;
  ErrorCapture capture;
  ResourceScope scope(sheet->allow_document_function ? ResourceScope::kLocalFiles
                                                     : ResourceScope::kNothing);
  sheet->style = xsltParseStylesheetDoc(copy);
  if (!sheet->style) {
    // After a failed parse the copy still belongs to this function; after a successful one it
    // belongs to the style sheet.
    xmlFreeDoc(copy);
    *error = capture.Messages();
    if (error->empty()) *error = "The document is not a style sheet.";
    return nullptr;
  }
  return sheet;
}

com::HRESULT RunTransform(const TransformRequest& request, xmlDocPtr* result, std::string* error) {
  *result = nullptr;
  // The sheet and the source are used unchecked, so the caller must have set both. A processor is
  // created only with a sheet, and its transform refuses to run without an input.
  const CompiledStylesheet& sheet = *request.sheet;
  DomNode* source = request.source.get();
  ErrorCapture capture;
  ResourceScope scope(sheet.allow_document_function ? ResourceScope::kLocalFiles
                                                    : ResourceScope::kNothing);

  // A node other than a document is transformed as the root of a copy.
  xmlDocPtr doc = source->tree()->doc;
  xmlDocPtr temporary = nullptr;
  if (!source->IsDocument()) {
    temporary = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (!temporary) return com::E_OUTOFMEMORY;
    xmlNodePtr copy = source->ChildParent() ? xmlDocCopyNode(source->node(), temporary, 1) : nullptr;
    // A document cannot have an attribute as a child, so the attribute's value takes its place:
    // for href="a.xml" the transform sees a text node a.xml.
    if (copy && copy->type == XML_ATTRIBUTE_NODE) {
      xmlChar* value = xmlNodeGetContent(copy);
      xmlFreeProp(reinterpret_cast<xmlAttrPtr>(copy));
      copy = xmlNewDocText(temporary, value);
      xmlFree(value);
    }
    if (copy) xmlAddChild(reinterpret_cast<xmlNodePtr>(temporary), copy);
    doc = temporary;
  }
  // Only the caller's own document needs this. The destructor puts the declaration back on each
  // return below, the early one included.
  DeclarationAside aside(temporary ? nullptr : doc);

  xsltTransformContextPtr tctxt = xsltNewTransformContext(sheet.style, doc);
  if (!tctxt) {
    if (temporary) xmlFreeDoc(temporary);
    return com::E_OUTOFMEMORY;
  }
  // Writing files, creating directories and using the network are refused for every sheet. Reading
  // files depends on the same flag that chose the ResourceScope above.
  xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
  xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
  xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
  xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
  xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
  if (!sheet.allow_document_function)
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_FILE, xsltSecurityForbid);
  xsltSetCtxtSecurityPrefs(prefs, tctxt);
  // These options apply to documents that the style sheet loads during the transform.
  xsltSetCtxtParseOptions(tctxt, kSafeParseOptions);

  // The callbacks reach run through the context, so it must stay in place until the context has
  // been freed.
  RunState run;
  run.request = &request;
  tctxt->_private = &run;
  std::vector<std::string> strings;  // names and values, kept until the transform ends
  strings.reserve(request.parameters.size() * 2);
  int index = 0;
  for (const auto& [name, p] : request.parameters) {
    std::string value;
    switch (p.kind) {
      case XsltParameter::kString: value = Literal(p.text); break;
      case XsltParameter::kNumber: value = NumberExpression(p.number); break;
      case XsltParameter::kBoolean: value = p.boolean ? "true()" : "false()"; break;
      case XsltParameter::kNodes: {
        // The number counts node parameters only and gives each its own function. A node-set has
        // no written form in XPath, so the parameter's value is a call that returns the set.
        std::string function = kNodeParameterPrefix + std::to_string(++index);
        run.node_parameters[function] = &p.nodes;
        xmlXPathRegisterFunc(tctxt->xpathCtxt, X(function), NodeParameter);
        value = function + "()";
        break;
      }
    }
    strings.push_back(name);
    strings.push_back(value);
  }
  // libxslt wants names and expressions in turn, closed by a null pointer: title as text x and
  // size as 5 give size, 5, title, 'x', null. The pointers are taken after strings is complete,
  // since growth could move them.
  std::vector<const char*> params;
  for (const std::string& s : strings) params.push_back(s.c_str());
  params.push_back(nullptr);
  if (!request.objects.empty()) {
    // The earlier lookup has to be saved before ours replaces it, or functions that it provides
    // would no longer be found.
    run.outer_lookup = tctxt->xpathCtxt->funcLookupFunc;
    run.outer_lookup_data = tctxt->xpathCtxt->funcLookupData;
    xmlXPathRegisterFuncLookup(tctxt->xpathCtxt, LookupObjectFunction, &run);
  }
  if (!request.start_mode.empty()) {
    // libxslt compares mode names by pointer, so they must come from its dictionary. The
    // dictionary also owns the strings, and nothing has to be freed here.
    tctxt->mode = xmlDictLookup(tctxt->dict, X(request.start_mode), -1);
    if (!request.start_mode_uri.empty())
      tctxt->modeURI = xmlDictLookup(tctxt->dict, X(request.start_mode_uri), -1);
  }

  xmlDocPtr out = xsltApplyStylesheetUser(sheet.style, doc, params.data(), nullptr, nullptr, tctxt);
  // A tree can come back even though an error or a terminating xsl:message ended the transform, so
  // the state is checked as well. Such a partial tree is freed below.
  bool failed = !out || tctxt->state == XSLT_STATE_ERROR || tctxt->state == XSLT_STATE_STOPPED;
  // The context goes first because it still refers to the preferences and the source document.
  xsltFreeTransformContext(tctxt);
  xsltFreeSecurityPrefs(prefs);
  if (temporary) xmlFreeDoc(temporary);
  if (failed) {
    if (out) xmlFreeDoc(out);
    *error = capture.Messages();
    if (error->empty()) *error = "The transform failed.";
    return com::E_FAIL;
  }
  *result = out;
  return com::S_OK;
}

com::HRESULT ResultText(xmlDocPtr result, const CompiledStylesheet& sheet, std::u16string* text) {
  ErrorCapture capture;
  xmlChar* bytes = nullptr;
  int length = 0;
  // Follows the sheet's xsl:output, so the bytes are in the encoding it names and must be decoded
  // by that same name. The result document still belongs to the caller.
  if (xsltSaveResultToString(&bytes, &length, result, sheet.style) < 0) return com::E_FAIL;
  const xmlChar* encoding = nullptr;
  // Takes the encoding from the sheet or, when it sets none, from the sheets it imports. It stays
  // null if none does, and the bytes are then read as UTF-8.
  XSLT_GET_IMPORT_PTR(encoding, sheet.style, encoding)
  std::string raw(bytes ? C(bytes) : "", static_cast<size_t>(length > 0 ? length : 0));
  xmlFree(bytes);
  *text = DecodeBytes(raw, encoding ? C(encoding) : "");
  return com::S_OK;
}

}  // namespace xml
}  // namespace qor_platform
