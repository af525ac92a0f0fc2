/*
 * Runs XPath expressions through libxml2 and reads the namespace declarations they rely on.
 * ParseSelectionNamespaces turns declaration text into a prefix map; SelectXPath registers such a
 * map in a fresh context, compiles and evaluates the expression, and copies out the node pointers.
 * The context is freed before the call returns, so prefixes from one selection do not reach the
 * next.
 */
#include "platform/com/xml/xpath_internal.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "platform/com/xml/libxml_guard_internal.h"

namespace qor_platform {
namespace xml {

namespace {

// Installed as the context's error handler so that a faulty expression is not reported by libxml2;
// the caller learns of it from the result code.
void IgnoreError(void*, xmlErrorPtr) {}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

com::HRESULT SelectXPath(xmlDocPtr doc, xmlNodePtr context, const std::string& expr,
                         const NamespaceMap& namespaces, std::vector<xmlNodePtr>* out) {
  out->clear();
  ErrorCapture capture;
  xmlXPathContextPtr ctxt = xmlXPathNewContext(doc);
  if (!ctxt) return com::E_OUTOFMEMORY;
  ctxt->error = IgnoreError;
  ctxt->node = context;
  // A prefix that the expression uses but that is not registered makes the evaluation fail, which
  // ends as E_FAIL.
  for (const auto& [prefix, uri] : namespaces)
    xmlXPathRegisterNs(ctxt, reinterpret_cast<const xmlChar*>(prefix.c_str()),
                       reinterpret_cast<const xmlChar*>(uri.c_str()));
  com::HRESULT hr = com::E_FAIL;
  xmlXPathCompExprPtr compiled =
      xmlXPathCtxtCompile(ctxt, reinterpret_cast<const xmlChar*>(expr.c_str()));
  if (compiled) {
    xmlXPathObjectPtr result = xmlXPathCompiledEval(compiled, ctxt);
    // A number, string or boolean leaves hr at E_FAIL. A null nodesetval is an empty set: S_OK
    // with nothing in out.
    if (result && result->type == XPATH_NODESET) {
      hr = com::S_OK;
      if (xmlNodeSetPtr set = result->nodesetval) {
        out->reserve(static_cast<size_t>(set->nodeNr));
        // The pointers are borrowed from the tree and stay valid when the result is freed.
        // Namespace nodes are copies that belong to the set, so one kept here would dangle.
        for (int i = 0; i < set->nodeNr; ++i)
          if (set->nodeTab[i] && set->nodeTab[i]->type != XML_NAMESPACE_DECL)
            out->push_back(set->nodeTab[i]);
      }
    }
    if (result) xmlXPathFreeObject(result);
    xmlXPathFreeCompExpr(compiled);
  }
  xmlXPathFreeContext(ctxt);
  return hr;
}

// Collects into found and hands it over at the end, so a failure leaves *out as it was. In
// xmlns:a='uri' the prefix starts at index 6, the equals sign is at 7, the quotes are at 8 and 12,
// and the scan goes on at 13. Empty text gives an empty map, and for a repeated prefix the last
// URI wins.
com::HRESULT ParseSelectionNamespaces(const std::string& text, NamespaceMap* out) {
  NamespaceMap found;
  size_t i = 0;
  while (true) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i == text.size()) break;
    if (text.compare(i, 5, "xmlns") != 0) return com::E_FAIL;
    i += 5;
    std::string prefix;
    if (i < text.size() && text[i] == ':') {
      size_t start = ++i;
      while (i < text.size() && text[i] != '=' && !IsSpace(text[i])) ++i;
      prefix = text.substr(start, i - start);
      if (prefix.empty()) return com::E_FAIL;
    }
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i == text.size() || text[i] != '=') return com::E_FAIL;
    ++i;
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i == text.size() || (text[i] != '"' && text[i] != '\'')) return com::E_FAIL;
    char quote = text[i++];
    size_t end = text.find(quote, i);
    if (end == std::string::npos) return com::E_FAIL;
    // A default namespace cannot be named in XPath 1.0: it is accepted and unused.
    if (!prefix.empty()) found[prefix] = text.substr(i, end - i);
    i = end + 1;
  }
  *out = std::move(found);
  return com::S_OK;
}

}  // namespace xml
}  // namespace qor_platform
