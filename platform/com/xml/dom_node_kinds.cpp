// DomNode: the members of elements, attributes, character data, processing
// instructions, document types, entities and notations.
#include <libxml/entities.h>

#include <vector>

#include "platform/com/xml/dom_node_internal.h"
#include "platform/com/xml/node_list_internal.h"
#include "platform/com/xml/text_internal.h"

namespace qor_platform {
namespace xml {

namespace {

// Converts a copy, so the caller's variant stays as it was. *utf8 is written only on success; a
// value that VariantChangeType cannot turn into a string passes its error on.
com::HRESULT TextOf(const com::VARIANT& value, std::string* utf8) {
  com::VARIANT text;
  com::VariantInit(&text);
  com::HRESULT hr = com::VariantChangeType(&text, &value, 0, com::VT_BSTR);
  if (com::FAILED(hr)) return hr;
  *utf8 = Utf8(text.bstrVal);
  com::VariantClear(&text);
  return com::S_OK;
}

// A missing text and an empty one are told apart: null gives VT_NULL with S_FALSE, "" gives a BSTR
// of length zero with S_OK.
com::HRESULT StringVariant(const xmlChar* text, com::VARIANT* out) {
  if (!out) return com::E_INVALIDARG;
  com::VariantInit(out);
  if (!text) {
    out->vt = com::VT_NULL;
    return com::S_FALSE;
  }
  out->bstrVal = AllocBstr(Utf16(text));
  // The type is set only once the string exists, so a failed allocation leaves *out as VT_EMPTY
  // rather than as a BSTR that is not there.
  if (!out->bstrVal) return com::E_OUTOFMEMORY;
  out->vt = com::VT_BSTR;
  return com::S_OK;
}

// The six characters compared include the colon, so "xmlns:p" passes and "xmlnsp" does not. A name
// that passes is thus either "xmlns" or long enough for the substr(6) that follows in the callers.
bool IsNamespaceName(const std::string& name) {
  return name == "xmlns" || name.compare(0, 6, "xmlns:") == 0;
}

// Looks at the declarations on the element itself, not at those it inherits. The name must have
// passed IsNamespaceName: "xmlns" finds the declaration without a prefix, "xmlns:p" the one whose
// prefix is "p".
xmlNsPtr DeclaredHere(xmlNodePtr element, const std::string& name) {
  bool is_default = name == "xmlns";
  for (xmlNsPtr ns = element->nsDef; ns; ns = ns->next)
    if (is_default ? !ns->prefix : ns->prefix && name.substr(6) == C(ns->prefix)) return ns;
  return nullptr;
}

}  // namespace

// Elements.

com::HRESULT DomNode::get_tagName(com::BSTR* name) {
  if (Type() != com::NODE_ELEMENT) return com::E_FAIL;
  return ReturnUtf8(QualifiedName(node_), name);
}

com::HRESULT DomNode::getAttribute(com::BSTR name, com::VARIANT* value) {
  if (!value) return com::E_INVALIDARG;
  com::VariantInit(value);
  value->vt = com::VT_NULL;
  if (Type() != com::NODE_ELEMENT) return com::E_FAIL;
  std::string qualified = Utf8(name);
  // libxml2 keeps namespace declarations in nsDef, apart from the attribute list, so they need a
  // lookup of their own here and in the other attribute methods.
  if (IsNamespaceName(qualified)) {
    xmlNsPtr ns = DeclaredHere(node_, qualified);
    return ns ? StringVariant(ns->href, value) : com::S_FALSE;
  }
  xmlAttrPtr a = FindAttribute(node_, qualified);
  if (!a) return com::S_FALSE;
  return StringVariant(X(AttributeText(reinterpret_cast<xmlNodePtr>(a))), value);
}

com::HRESULT DomNode::setAttribute(com::BSTR name, com::VARIANT value) {
  if (Type() != com::NODE_ELEMENT || IsReadOnly(node_)) return com::E_FAIL;
  std::string qualified = Utf8(name);
  if (qualified.empty()) return com::E_INVALIDARG;
  std::string text;
  com::HRESULT hr = TextOf(value, &text);
  if (com::FAILED(hr)) return hr;
  if (IsNamespaceName(qualified)) {
    xmlNsPtr ns = DeclaredHere(node_, qualified);
    // Nodes in the namespace point at this xmlNs, so changing its URI would move them all to
    // another namespace. Setting the URI it already has succeeds; a different one is refused.
    if (ns) return xmlStrEqual(ns->href, X(text)) ? com::S_OK : com::E_FAIL;
    std::string prefix = qualified == "xmlns" ? "" : qualified.substr(6);
    // This adds the declaration only. The element and its descendants keep the namespace they had,
    // even when the new prefix matches theirs.
    if (!xmlNewNs(node_, X(text), prefix.empty() ? nullptr : X(prefix))) return com::E_FAIL;
    return com::S_OK;
  }
  // An existing attribute keeps its libxml2 node and gets new text children, so an object already
  // handed out for it shows the new value.
  if (xmlAttrPtr a = FindAttribute(node_, qualified)) {
    SetChildrenText(*tree_, reinterpret_cast<xmlNodePtr>(a), text);
    return com::S_OK;
  }
  xmlNsPtr ns = nullptr;
  std::string local = qualified;
  // "p:a" becomes "a" in the namespace that p has at this element. When p is undeclared, the whole
  // "p:a" stays as the local name, without a namespace. ":a" and "p:" are not split, since one
  // side would be empty.
  size_t colon = qualified.find(':');
  if (colon != std::string::npos && colon > 0 && colon + 1 < qualified.size()) {
    ns = xmlSearchNs(tree_->doc, node_, X(qualified.substr(0, colon)));
    if (ns) local = qualified.substr(colon + 1);
  }
  // xmlNewNsProp sees only the libxml2 node, so the tree's generation has to be advanced here.
  ++tree_->generation;
  if (!xmlNewNsProp(node_, ns, X(local), X(text))) return com::E_OUTOFMEMORY;
  return com::S_OK;
}

com::HRESULT DomNode::removeAttribute(com::BSTR name) {
  if (Type() != com::NODE_ELEMENT || IsReadOnly(node_)) return com::E_FAIL;
  std::string qualified = Utf8(name);
  // A declaration that exists cannot be removed, because nodes may still point at its xmlNs; one
  // that does not exist gives S_FALSE, like any absent attribute.
  if (IsNamespaceName(qualified)) return DeclaredHere(node_, qualified) ? com::E_FAIL : com::S_FALSE;
  xmlAttrPtr a = FindAttribute(node_, qualified);
  if (!a) return com::S_FALSE;
  Detach(*tree_, reinterpret_cast<xmlNodePtr>(a));
  return com::S_OK;
}

com::HRESULT DomNode::getAttributeNode(com::BSTR name, com::IXMLDOMAttribute** attribute) {
  if (!attribute) return com::E_INVALIDARG;
  *attribute = nullptr;
  if (Type() != com::NODE_ELEMENT) return com::E_FAIL;
  std::string qualified = Utf8(name);
  Ref<DomNode> found;
  if (IsNamespaceName(qualified)) {
    if (xmlNsPtr ns = DeclaredHere(node_, qualified)) found = WrapNamespace(node_, ns);
  } else if (xmlAttrPtr a = FindAttribute(node_, qualified)) {
    found = Wrap(reinterpret_cast<xmlNodePtr>(a));
  }
  if (!found) return com::S_FALSE;
  *attribute = found.Detach()->AsAttribute();
  return com::S_OK;
}

// Returns S_OK when an attribute of the same name was replaced and S_FALSE when the attribute was
// simply added; both are successes.
com::HRESULT DomNode::setAttributeNode(com::IXMLDOMAttribute* attribute,
                                       com::IXMLDOMAttribute** replaced) {
  if (replaced) *replaced = nullptr;
  if (Type() != com::NODE_ELEMENT || IsReadOnly(node_)) return com::E_FAIL;
  Ref<DomNode> attr = DomNode::FromInterface(attribute);
  if (!attr) return com::E_INVALIDARG;
  if (!attr->IsTreeNode() || attr->node_->type != XML_ATTRIBUTE_NODE) return com::E_FAIL;
  xmlNodePtr a = attr->node_;
  bool same_tree = attr->tree_ == tree_;
  // Must come before the parent check below, which would otherwise refuse an attribute that is
  // already in place.
  if (same_tree && a->parent == node_) return com::S_OK;
  if (a->parent) return com::E_FAIL;  // in use by another element
  // A node cannot move between trees, so the element gets a copy. The caller's object still stands
  // for the original, and later changes through it do not reach this element.
  if (!same_tree) {
    xmlNodePtr copy = xmlDocCopyNode(a, tree_->doc, 1);
    if (!copy) return com::E_OUTOFMEMORY;
    KeepOrphan(*tree_, copy);
    a = copy;
  }
  // The match is by qualified name, prefix included. The old attribute is detached before the new
  // one is linked, so the element does not hold two of the same name; its node outlives Detach and
  // can be wrapped afterwards.
  xmlAttrPtr old = FindAttribute(node_, QualifiedName(a));
  if (old) Detach(*tree_, reinterpret_cast<xmlNodePtr>(old));
  LinkAttribute(*tree_, node_, reinterpret_cast<xmlAttrPtr>(a));
  if (old && replaced) *replaced = Wrap(reinterpret_cast<xmlNodePtr>(old)).Detach()->AsAttribute();
  return old ? com::S_OK : com::S_FALSE;
}

com::HRESULT DomNode::removeAttributeNode(com::IXMLDOMAttribute* attribute,
                                          com::IXMLDOMAttribute** removed) {
  if (removed) *removed = nullptr;
  if (Type() != com::NODE_ELEMENT || IsReadOnly(node_)) return com::E_FAIL;
  Ref<DomNode> attr = DomNode::FromInterface(attribute);
  if (!attr || attr->tree_ != tree_) return com::E_INVALIDARG;
  // Tested before IsTreeNode, which is false for a namespace declaration too and would turn this
  // E_FAIL into E_INVALIDARG.
  if (attr->ns_) return com::E_FAIL;
  if (!attr->IsTreeNode() || attr->node_->type != XML_ATTRIBUTE_NODE || attr->node_->parent != node_)
    return com::E_INVALIDARG;
  Detach(*tree_, attr->node_);
  // Ref's Detach, unlike the tree function above, gives up the reference without releasing it; the
  // caller then owns it.
  if (removed) *removed = attr.Detach()->AsAttribute();
  return com::S_OK;
}

// Walks the descendants with an explicit stack, so deep trees do not use up the call stack.
// Children are pushed last to first and so come off in document order: for children b (holding d)
// and c, the visits are b, d, c. The starting node is not itself a candidate.
com::HRESULT DomNode::getElementsByTagName(com::BSTR tag_name, com::IXMLDOMNodeList** elements) {
  if (!elements) return com::E_INVALIDARG;
  *elements = nullptr;
  com::DOMNodeType type = Type();
  if (type != com::NODE_ELEMENT && type != com::NODE_DOCUMENT) return com::E_FAIL;
  std::string wanted = Utf8(tag_name);
  bool all = wanted == "*";
  std::vector<xmlNodePtr> found;
  std::vector<xmlNodePtr> stack;
  for (xmlNodePtr c = node_->last; c; c = c->prev) stack.push_back(c);
  while (!stack.empty()) {
    xmlNodePtr n = stack.back();
    stack.pop_back();
    // This also keeps the walk out of entity references, whose children in libxml2 lead to the
    // entity's declaration and not to nodes of this subtree.
    if (n->type != XML_ELEMENT_NODE) continue;
    if (all || QualifiedName(n) == wanted) found.push_back(n);
    for (xmlNodePtr c = n->last; c; c = c->prev) stack.push_back(c);
  }
  *elements = NewStaticList(Ref<DomNode>(this), std::move(found));
  return com::S_OK;
}

// Merges each run of adjacent text nodes into its first node and drops those left empty: "ab", "",
// "c" become "abc". A CDATA section or comment ends a run. Attribute values are not visited.
com::HRESULT DomNode::normalize() {
  if (Type() != com::NODE_ELEMENT || IsReadOnly(node_)) return com::E_FAIL;
  std::vector<xmlNodePtr> stack{node_};
  while (!stack.empty()) {
    xmlNodePtr element = stack.back();
    stack.pop_back();
    for (xmlNodePtr c = element->children; c;) {
      xmlNodePtr next = c->next;
      if (c->type == XML_TEXT_NODE) {
        while (next && next->type == XML_TEXT_NODE) {
          xmlNodeAddContent(c, next->content);
          xmlNodePtr gone = next;
          // Step on before detaching, as the detached node no longer leads to its siblings.
          next = next->next;
          Detach(*tree_, gone);
        }
        if (!c->content || !*c->content) Detach(*tree_, c);
      } else if (c->type == XML_ELEMENT_NODE) {
        stack.push_back(c);
      }
      c = next;
    }
  }
  return com::S_OK;
}

// Attributes.

com::HRESULT DomNode::get_name(com::BSTR* name) {
  com::DOMNodeType type = Type();
  if (type != com::NODE_ATTRIBUTE && type != com::NODE_DOCUMENT_TYPE) return com::E_FAIL;
  return get_nodeName(name);
}

com::HRESULT DomNode::get_value(com::VARIANT* value) {
  if (Type() != com::NODE_ATTRIBUTE) return com::E_FAIL;
  return get_nodeValue(value);
}

com::HRESULT DomNode::put_value(com::VARIANT value) {
  // A namespace declaration also has the attribute type, so it is ruled out by ns_; its URI is
  // fixed here as in setAttribute.
  if (Type() != com::NODE_ATTRIBUTE || ns_) return com::E_FAIL;
  return put_nodeValue(value);
}

// Character data and processing instructions.

com::HRESULT DomNode::CharacterData(std::u16string* data) {
  if (!HasData()) return com::E_FAIL;
  *data = Utf16(node_->content);
  return com::S_OK;
}

// The methods that change data, except splitText, end here, so the read-only check is made in this
// one place.
com::HRESULT DomNode::SetCharacterData(const std::u16string& data) {
  if (!HasData() || IsReadOnly(node_)) return com::E_FAIL;
  // For the kinds HasData admits, libxml2 stores the content literally, so "a&b" needs no
  // escaping; for an element it would parse entity references.
  xmlNodeSetContent(node_, X(Utf8(data)));
  return com::S_OK;
}

com::HRESULT DomNode::get_data(com::BSTR* data) {
  std::u16string text;
  com::HRESULT hr = CharacterData(&text);
  if (com::FAILED(hr)) return hr;
  return ReturnText(text, data);
}

com::HRESULT DomNode::put_data(com::BSTR data) {
  return SetCharacterData(std::u16string(BstrView(data)));
}

// Counts UTF-16 units, not characters or stored bytes: U+1F600 takes four bytes in the tree and
// counts as 2.
com::HRESULT DomNode::get_length(com::LONG* length) {
  if (!length) return com::E_INVALIDARG;
  std::u16string text;
  com::HRESULT hr = CharacterData(&text);
  if (com::FAILED(hr)) return hr;
  *length = static_cast<com::LONG>(text.size());
  return com::S_OK;
}

com::HRESULT DomNode::substringData(com::LONG offset, com::LONG count, com::BSTR* data) {
  if (!data) return com::E_INVALIDARG;
  *data = nullptr;
  std::u16string text;
  com::HRESULT hr = CharacterData(&text);
  if (com::FAILED(hr)) return hr;
  // Negative values must be caught before the casts, which would make them huge. An offset equal
  // to the length is allowed and gives an empty string, while a count past the end is cut: on
  // "hello", offset 3 and count 10 give "lo".
  if (offset < 0 || count < 0 || static_cast<size_t>(offset) > text.size()) return com::E_INVALIDARG;
  return ReturnText(
      std::u16string_view(text).substr(static_cast<size_t>(offset), static_cast<size_t>(count)), data);
}

com::HRESULT DomNode::appendData(com::BSTR data) {
  std::u16string text;
  com::HRESULT hr = CharacterData(&text);
  if (com::FAILED(hr)) return hr;
  return SetCharacterData(text + std::u16string(BstrView(data)));
}

com::HRESULT DomNode::insertData(com::LONG offset, com::BSTR data) {
  return replaceData(offset, 0, data);
}

com::HRESULT DomNode::deleteData(com::LONG offset, com::LONG count) {
  return replaceData(offset, count, nullptr);
}

// Also does the work of insertData (count 0) and deleteData (null data). On "hello", offset 1,
// count 3 and "X" give "hXo"; a count past the end stops at the end.
com::HRESULT DomNode::replaceData(com::LONG offset, com::LONG count, com::BSTR data) {
  std::u16string text;
  com::HRESULT hr = CharacterData(&text);
  if (com::FAILED(hr)) return hr;
  if (offset < 0 || count < 0 || static_cast<size_t>(offset) > text.size()) return com::E_INVALIDARG;
  text.replace(static_cast<size_t>(offset), static_cast<size_t>(count), BstrView(data));
  return SetCharacterData(text);
}

// Keeps the text before offset in this node and puts the rest in a new node of the same kind right
// after it: "hello" at 2 leaves "he" and returns "llo". Without a parent, the new node stays
// unlinked.
com::HRESULT DomNode::splitText(com::LONG offset, com::IXMLDOMText** right) {
  if (!right) return com::E_INVALIDARG;
  *right = nullptr;
  com::DOMNodeType type = Type();
  if (type != com::NODE_TEXT && type != com::NODE_CDATA_SECTION) return com::E_FAIL;
  if (IsReadOnly(node_)) return com::E_FAIL;
  std::u16string text = Utf16(node_->content);
  if (offset < 0 || static_cast<size_t>(offset) > text.size()) return com::E_INVALIDARG;
  std::string tail = Utf8(std::u16string_view(text).substr(static_cast<size_t>(offset)));
  xmlNodePtr made = type == com::NODE_TEXT
                        ? xmlNewDocText(tree_->doc, X(tail))
                        : xmlNewCDataBlock(tree_->doc, X(tail), static_cast<int>(tail.size()));
  // This node is shortened only after the new one exists, so running out of memory here leaves the
  // text whole.
  if (!made) return com::E_OUTOFMEMORY;
  KeepOrphan(*tree_, made);
  xmlNodeSetContent(node_, X(Utf8(std::u16string_view(text).substr(0, static_cast<size_t>(offset)))));
  if (node_->parent) LinkChild(*tree_, node_->parent, made, node_->next);
  *right = Wrap(made).Detach()->AsText();
  return com::S_OK;
}

com::HRESULT DomNode::get_target(com::BSTR* target) {
  if (Type() != com::NODE_PROCESSING_INSTRUCTION) return com::E_FAIL;
  return ReturnXmlText(node_->name, target);
}

// Document types, entities and notations.

com::HRESULT DomNode::get_entities(com::IXMLDOMNamedNodeMap** entities) {
  if (!entities) return com::E_INVALIDARG;
  *entities = nullptr;
  if (Type() != com::NODE_DOCUMENT_TYPE) return com::E_FAIL;
  *entities = NewEntityMap(Ref<DomNode>(this));
  return com::S_OK;
}

com::HRESULT DomNode::get_notations(com::IXMLDOMNamedNodeMap** notations) {
  if (!notations) return com::E_INVALIDARG;
  *notations = nullptr;
  if (Type() != com::NODE_DOCUMENT_TYPE) return com::E_FAIL;
  *notations = NewNotationMap(Ref<DomNode>(this));
  return com::S_OK;
}

com::HRESULT DomNode::get_publicId(com::VARIANT* id) {
  // Must come first: for a notation node_ is the DTD, which must not be read as an entity.
  if (notation_) return StringVariant(notation_->PublicID, id);
  if (Type() != com::NODE_ENTITY) return com::E_FAIL;
  // libxml2 names an entity's public identifier ExternalID. Without one, the result is VT_NULL
  // with S_FALSE.
  return StringVariant(reinterpret_cast<xmlEntityPtr>(node_)->ExternalID, id);
}

com::HRESULT DomNode::get_systemId(com::VARIANT* id) {
  if (notation_) return StringVariant(notation_->SystemID, id);
  if (Type() != com::NODE_ENTITY) return com::E_FAIL;
  return StringVariant(reinterpret_cast<xmlEntityPtr>(node_)->SystemID, id);
}

// An entity that is parsed has no notation and gives an empty string with S_OK, not an error.
com::HRESULT DomNode::get_notationName(com::BSTR* name) {
  if (Type() != com::NODE_ENTITY) return com::E_FAIL;
  auto* entity = reinterpret_cast<xmlEntityPtr>(node_);
  // An unparsed entity keeps its notation's name as its content.
  if (entity->etype == XML_EXTERNAL_GENERAL_UNPARSED_ENTITY) return ReturnXmlText(entity->content, name);
  return ReturnText(u"", name);
}

}  // namespace xml
}  // namespace qor_platform
