// XPath 1.0 selection over libxml2, for every document version.
#pragma once

#include <libxml/tree.h>

#include <map>
#include <string>
#include <vector>

#include "platform/com/types.h"

namespace qor_platform {
namespace xml {

// Prefix to namespace URI, as "SelectionNamespaces" declares them.
using NamespaceMap = std::map<std::string, std::string>;

// The nodes that `expr` (UTF-8) selects from `context`, in document order.
// E_FAIL for text that is not XPath or an expression that gives no node-set.
// Namespace nodes are left out: the DOM has no such node.
com::HRESULT SelectXPath(xmlDocPtr doc, xmlNodePtr context, const std::string& expr,
                         const NamespaceMap& namespaces, std::vector<xmlNodePtr>* out);

// "xmlns:a='uri' xmlns:b=\"uri\"" into its prefixes; E_FAIL for anything else.
com::HRESULT ParseSelectionNamespaces(const std::string& text, NamespaceMap* out);

}  // namespace xml
}  // namespace qor_platform
