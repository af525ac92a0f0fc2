// Node lists, selections and attribute maps of the DOM.
//
// A child list and an attribute map are live: they read their node's
// children or attributes at every call. A static list and a selection keep
// the nodes found when they were made (a selection again after put_expr or
// putref_context). Each holds a reference on the node it came from, so the
// tree stays alive while it lives. nextNode walks an iterator that reset
// puts back to the start; _newEnum has no stand-in (E_NOTIMPL).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/com/msxml.h"
#include "platform/com/xml/dom_node_internal.h"

namespace qor_platform {
namespace xml {

com::IXMLDOMNodeList* NewChildList(Ref<DomNode> parent);
com::IXMLDOMNodeList* NewStaticList(Ref<DomNode> origin, std::vector<xmlNodePtr> nodes);
// The nodes that `expr` selects from `context`.
com::HRESULT NewSelection(Ref<DomNode> context, std::u16string expr, com::IXMLDOMSelection** out);

// The attributes of an element, namespace declarations included, as the DOM
// lists them.
com::IXMLDOMNamedNodeMap* NewAttributeMap(Ref<DomNode> element);
// The general entities and the notations of a DTD (read-only maps).
com::IXMLDOMNamedNodeMap* NewEntityMap(Ref<DomNode> doctype);
com::IXMLDOMNamedNodeMap* NewNotationMap(Ref<DomNode> doctype);

}  // namespace xml
}  // namespace qor_platform
