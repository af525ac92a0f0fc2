// DomNode: identity, kinds, names, navigation, text and XML.
#include <libxml/entities.h>

#include <vector>

#include "platform/com/xml/dom_node_internal.h"
#include "platform/com/xml/libxml_guard_internal.h"
#include "platform/com/xml/node_list_internal.h"
#include "platform/com/xml/serialize_internal.h"
#include "platform/com/xml/text_internal.h"

namespace qor_platform {
namespace xml {

// A VARIANT has no constructor. Without VariantInit the destructor would clear random type tags
// and might release pointers that were never set.
DocumentState::DocumentState() {
  com::VariantInit(&schemas);
  com::VariantInit(&on_ready_state_change);
  com::VariantInit(&on_data_available);
  com::VariantInit(&on_transform_node);
}

DocumentState::~DocumentState() {
  com::VariantClear(&schemas);
  com::VariantClear(&on_ready_state_change);
  com::VariantClear(&on_data_available);
  com::VariantClear(&on_transform_node);
  // The container destroys its values without knowing that a VARIANT can own a string or an
  // interface, so each one is cleared by hand.
  for (auto& [name, value] : other_properties) com::VariantClear(&value);
}

// Does not enter the wrapper in tree_->objects; Of does that for the nodes it makes. Holding
// document_ keeps the document object alive while one of its nodes is in use, and for a document
// itself the reference is empty.
DomNode::DomNode(Ref<DomNode> document, TreeRef tree, xmlNodePtr n)
    : document_(std::move(document)), tree_(std::move(tree)), node_(n) {}

// The objects map holds plain pointers without a reference count, so the entry must go before this
// memory does, or Of would hand out a dead wrapper.
DomNode::~DomNode() {
  if (IsTreeNode()) {
    auto it = tree_->objects.find(node_);
    // The entry is erased only if it names this very wrapper; a document, for one, is never
    // entered in the map.
    if (it != tree_->objects.end() && it->second == this) tree_->objects.erase(it);
  }
}

Ref<DomNode> DomNode::NewDocument() {
  // The library has to be set up before its first call, which is the xmlNewDoc below.
  EnsureLibxml();
  return NewDocument(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
}

// A null doc gives an empty Ref, so callers can pass the result of xmlNewDoc or xmlCopyDoc
// straight in and check once. The document then belongs to the new tree.
Ref<DomNode> DomNode::NewDocument(xmlDocPtr doc) {
  if (!doc) return {};
  auto tree = std::make_shared<DomTree>(doc);
  Ref<DomNode> d =
      Ref<DomNode>::Adopt(new DomNode(Ref<DomNode>(), tree, reinterpret_cast<xmlNodePtr>(doc)));
  // Only documents get a DocumentState.
  d->state_ = std::make_unique<DocumentState>();
  return d;
}

// Keeps one wrapper per node, so asking twice for the same child gives the same COM object while
// the first is still held.
Ref<DomNode> DomNode::Of(DomNode* document, const TreeRef& tree, xmlNodePtr n) {
  if (!n) return {};
  if (n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE) {
    // A document node counts only while the document object still shows this tree. A node kept
    // from before a load therefore finds no document above it, instead of the new one.
    if (document && document->tree_ == tree && n == reinterpret_cast<xmlNodePtr>(tree->doc))
      return Ref<DomNode>(document);
    return {};
  }
  auto it = tree->objects.find(n);
  if (it != tree->objects.end()) return Ref<DomNode>(it->second);
  Ref<DomNode> made = Ref<DomNode>::Adopt(new DomNode(Ref<DomNode>(document), tree, n));
  // Stored without a reference, since a counted one would keep every wrapper alive for as long as
  // the tree; the destructor takes the entry out.
  tree->objects[n] = made.get();
  return made;
}

// Recognizes this class's own objects by asking for a private interface id. Null and nodes of
// another DOM implementation give an empty Ref, which callers treat as a bad argument.
Ref<DomNode> DomNode::FromInterface(com::IUnknown* p) {
  void* self = nullptr;
  if (!p || com::FAILED(p->QueryInterface(kDomNodeSelfIid, &self)) || !self) return {};
  // QueryInterface has already added a reference, so it is adopted and not counted again. The cast
  // is right only because InterfaceFor returns the DomNode pointer itself for this id.
  return Ref<DomNode>::Adopt(static_cast<DomNode*>(self));
}

// The DOM shows a namespace declaration as an attribute, but libxml2 keeps it in an xmlNs and not
// in a node. The wrapper therefore borrows the element as node_ and marks itself with ns_. It is
// not entered in the map, so each call makes a new object.
Ref<DomNode> DomNode::WrapNamespace(xmlNodePtr element, xmlNsPtr ns) {
  Ref<DomNode> d = Ref<DomNode>::Adopt(new DomNode(Ref<DomNode>(document()), tree_, element));
  d->ns_ = ns;
  return d;
}

// Notations are not nodes in libxml2 either, so node_ is the DTD and notation_ tells what is
// meant.
Ref<DomNode> DomNode::WrapNotation(xmlNodePtr dtd, xmlNotationPtr notation) {
  Ref<DomNode> d = Ref<DomNode>::Adopt(new DomNode(Ref<DomNode>(document()), tree_, dtd));
  d->notation_ = notation;
  return d;
}

// Common exit for methods that return a node. A null n means there is none and gives a null
// pointer with S_FALSE; otherwise the caller receives the reference that Detach lets go.
com::HRESULT DomNode::HandNode(xmlNodePtr n, com::IXMLDOMNode** out) {
  if (!out) return com::E_INVALIDARG;
  *out = nullptr;
  Ref<DomNode> d = Wrap(n);
  if (!d) return com::S_FALSE;
  *out = d.Detach()->AsNode();
  return com::S_OK;
}

// Both fields must change together, because node_ would otherwise point into the tree just let go.
// Wrappers made earlier hold their own reference to the old tree and go on working on it, and the
// DocumentState stays.
void DomNode::ReplaceTree(TreeRef tree) {
  tree_ = std::move(tree);
  node_ = reinterpret_cast<xmlNodePtr>(tree_->doc);
}

com::DOMNodeType DomNode::Type() const {
  // The two marks are tested before node_->type, since node_ is then the owning element or the DTD
  // and would give the wrong kind.
  if (ns_) return com::NODE_ATTRIBUTE;
  if (notation_) return com::NODE_NOTATION;
  switch (node_->type) {
    case XML_ELEMENT_NODE: return com::NODE_ELEMENT;
    case XML_ATTRIBUTE_NODE: return com::NODE_ATTRIBUTE;
    case XML_TEXT_NODE: return com::NODE_TEXT;
    case XML_CDATA_SECTION_NODE: return com::NODE_CDATA_SECTION;
    case XML_ENTITY_REF_NODE: return com::NODE_ENTITY_REFERENCE;
    case XML_ENTITY_DECL: return com::NODE_ENTITY;
    case XML_PI_NODE: return com::NODE_PROCESSING_INSTRUCTION;
    case XML_COMMENT_NODE: return com::NODE_COMMENT;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return com::NODE_DOCUMENT;
    case XML_DTD_NODE:
    case XML_DOCUMENT_TYPE_NODE: return com::NODE_DOCUMENT_TYPE;
    case XML_DOCUMENT_FRAG_NODE: return com::NODE_DOCUMENT_FRAGMENT;
    // Declarations inside a DTD, such as those of elements and attributes, end up here.
    default: return com::NODE_INVALID;
  }
}

// True for the kinds that keep their text in node_->content. An attribute keeps its value in child
// nodes and so is not among them.
bool DomNode::HasData() const {
  if (!IsTreeNode()) return false;
  switch (node_->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return true;
    default: return false;
  }
}

// Gives the pointer for an interface without adding a reference; QueryInterface does that. What a
// node answers depends on its current kind, and null means the interface is not supported.
void* DomNode::InterfaceFor(com::REFIID iid) {
  if (iid == kDomNodeSelfIid) return this;
  // COM identity needs the same IUnknown pointer from each interface of an object, so this goes
  // through AsNode whatever the kind.
  if (iid == com::IID_IUnknown) return static_cast<com::IUnknown*>(AsNode());
  if (iid == com::IID_IDispatch) return static_cast<com::IDispatch*>(AsNode());
  if (iid == com::IID_IXMLDOMNode) return AsNode();
  com::DOMNodeType type = Type();
  switch (type) {
    case com::NODE_DOCUMENT:
      if (iid == com::IID_IXMLDOMDocument) return static_cast<com::IXMLDOMDocument*>(AsDocument());
      if (iid == com::IID_IXMLDOMDocument2) return AsDocument();
      break;
    case com::NODE_ELEMENT:
      if (iid == com::IID_IXMLDOMElement) return AsElement();
      break;
    case com::NODE_ATTRIBUTE:
      if (iid == com::IID_IXMLDOMAttribute) return AsAttribute();
      break;
    case com::NODE_TEXT:
    case com::NODE_CDATA_SECTION:
      // A CDATA section derives from text in the DOM, so it answers these two interfaces as well
      // as its own.
      if (iid == com::IID_IXMLDOMCharacterData) return AsCharacterData();
      if (iid == com::IID_IXMLDOMText) return AsText();
      if (type == com::NODE_CDATA_SECTION && iid == com::IID_IXMLDOMCDATASection) return AsCdata();
      break;
    case com::NODE_COMMENT:
      if (iid == com::IID_IXMLDOMCharacterData)
        return static_cast<com::IXMLDOMCharacterData*>(AsComment());
      if (iid == com::IID_IXMLDOMComment) return AsComment();
      break;
    case com::NODE_PROCESSING_INSTRUCTION:
      if (iid == com::IID_IXMLDOMProcessingInstruction) return AsPi();
      break;
    case com::NODE_DOCUMENT_TYPE:
      if (iid == com::IID_IXMLDOMDocumentType) return AsDoctype();
      break;
    case com::NODE_ENTITY:
      if (iid == com::IID_IXMLDOMEntity) return AsEntity();
      break;
    case com::NODE_NOTATION:
      if (iid == com::IID_IXMLDOMNotation) return AsNotation();
      break;
    case com::NODE_DOCUMENT_FRAGMENT:
      if (iid == com::IID_IXMLDOMDocumentFragment) return AsFragment();
      break;
    case com::NODE_ENTITY_REFERENCE:
      if (iid == com::IID_IXMLDOMEntityReference) return AsEntityReference();
      break;
    default: break;
  }
  return nullptr;
}

com::HRESULT DomNode::QueryInterface(com::REFIID iid, void** out) {
  if (!out) return com::E_POINTER;
  *out = InterfaceFor(iid);
  // On failure the out pointer has already been set to null, as COM requires.
  if (!*out) return com::E_NOINTERFACE;
  AddRef();
  return com::S_OK;
}

// Names.

com::HRESULT DomNode::get_nodeName(com::BSTR* name) {
  // A declaration for prefix a is named xmlns:a, and the default one is plain xmlns.
  if (ns_)
    return ReturnUtf8(ns_->prefix ? std::string("xmlns:") + C(ns_->prefix) : std::string("xmlns"), name);
  if (notation_) return ReturnXmlText(notation_->name, name);
  switch (node_->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: return ReturnUtf8(QualifiedName(node_), name);
    // The DOM prescribes these fixed names; libxml2's internal ones differ, such as text without
    // the number sign.
    case XML_TEXT_NODE: return ReturnText(u"#text", name);
    case XML_CDATA_SECTION_NODE: return ReturnText(u"#cdata-section", name);
    case XML_COMMENT_NODE: return ReturnText(u"#comment", name);
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return ReturnText(u"#document", name);
    case XML_DOCUMENT_FRAG_NODE: return ReturnText(u"#document-fragment", name);
    // Processing instructions, entities, entity references and document types carry their target
    // or name here.
    default: return ReturnXmlText(node_->name, name);
  }
}

com::HRESULT DomNode::get_nodeType(com::DOMNodeType* type) {
  if (!type) return com::E_INVALIDARG;
  *type = Type();
  return com::S_OK;
}

com::HRESULT DomNode::get_nodeTypeString(com::BSTR* type) {
  // Indexed by the DOMNodeType value, so the order must follow that enumeration: NODE_INVALID is 0
  // and gives an empty string, NODE_ELEMENT is 1 and NODE_NOTATION is 12.
  static const char16_t* const kNames[] = {u"",
                                           u"element",
                                           u"attribute",
                                           u"text",
                                           u"cdatasection",
                                           u"entityreference",
                                           u"entity",
                                           u"processinginstruction",
                                           u"comment",
                                           u"document",
                                           u"documenttype",
                                           u"documentfragment",
                                           u"notation"};
  return ReturnText(kNames[Type()], type);
}

com::HRESULT DomNode::get_namespaceURI(com::BSTR* uri) {
  if (ns_) return ReturnUtf8("http://www.w3.org/2000/xmlns/", uri);
  // The type is tested before ns is read, because documents, DTDs and entities are other structs
  // that only share the leading fields of xmlNode.
  if (IsTreeNode() && (node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE) && node_->ns)
    return ReturnXmlText(node_->ns->href, uri);
  return ReturnText(u"", uri);
}

com::HRESULT DomNode::get_prefix(com::BSTR* prefix) {
  if (ns_) return ReturnText(ns_->prefix ? u"xmlns" : u"", prefix);
  if (IsTreeNode() && (node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE) && node_->ns)
    return ReturnXmlText(node_->ns->prefix, prefix);
  return ReturnText(u"", prefix);
}

// The name without its prefix. libxml2 stores only the local part in name, so p:item gives item. A
// declaration xmlns:a gives a, and the default declaration gives xmlns.
com::HRESULT DomNode::get_baseName(com::BSTR* name) {
  if (ns_) return ns_->prefix ? ReturnXmlText(ns_->prefix, name) : ReturnText(u"xmlns", name);
  if (IsTreeNode() && (node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE))
    return ReturnXmlText(node_->name, name);
  // Kinds without namespaces repeat their node name; text, comments, fragments and documents fall
  // through to an empty string.
  if (notation_ || node_->type == XML_PI_NODE || node_->type == XML_ENTITY_REF_NODE ||
      node_->type == XML_ENTITY_DECL || node_->type == XML_DTD_NODE)
    return get_nodeName(name);
  return ReturnText(u"", name);
}

com::HRESULT DomNode::get_parsed(com::VARIANT_BOOL* parsed) {
  if (!parsed) return com::E_INVALIDARG;
  *parsed = com::VARIANT_TRUE;
  return com::S_OK;
}

com::HRESULT DomNode::get_specified(com::VARIANT_BOOL* specified) {
  if (!specified) return com::E_INVALIDARG;
  *specified = com::VARIANT_TRUE;  // attributes are never defaulted from a DTD here
  return com::S_OK;
}

com::HRESULT DomNode::get_definition(com::IXMLDOMNode** definition) {
  if (!definition) return com::E_INVALIDARG;
  *definition = nullptr;
  if (IsTreeNode() && node_->type == XML_ENTITY_REF_NODE) {
    xmlEntityPtr entity = xmlGetDocEntity(tree_->doc, node_->name);
    // Built-in entities such as amp are static data of the library outside every DTD, so they are
    // not wrapped and the answer is S_FALSE.
    if (entity && entity->parent && entity->parent->type == XML_DTD_NODE &&
        entity->etype != XML_INTERNAL_PREDEFINED_ENTITY)
      return HandNode(reinterpret_cast<xmlNodePtr>(entity), definition);
  }
  return com::S_FALSE;
}

// Navigation.

com::HRESULT DomNode::get_parentNode(com::IXMLDOMNode** parent) {
  // A namespace declaration or notation has no place among the siblings. The navigation methods
  // pass null for it, which HandNode turns into S_FALSE.
  if (!IsTreeNode()) return HandNode(nullptr, parent);
  return HandNode(DomParent(node_), parent);
}

com::HRESULT DomNode::get_firstChild(com::IXMLDOMNode** child) {
  return HandNode(IsTreeNode() ? DomFirstChild(node_) : nullptr, child);
}

com::HRESULT DomNode::get_lastChild(com::IXMLDOMNode** child) {
  return HandNode(IsTreeNode() ? DomLastChild(node_) : nullptr, child);
}

com::HRESULT DomNode::get_previousSibling(com::IXMLDOMNode** sibling) {
  return HandNode(IsTreeNode() ? DomPrevious(node_) : nullptr, sibling);
}

com::HRESULT DomNode::get_nextSibling(com::IXMLDOMNode** sibling) {
  return HandNode(IsTreeNode() ? DomNext(node_) : nullptr, sibling);
}

com::HRESULT DomNode::hasChildNodes(com::VARIANT_BOOL* has) {
  if (!has) return com::E_INVALIDARG;
  *has = IsTreeNode() && DomFirstChild(node_) ? com::VARIANT_TRUE : com::VARIANT_FALSE;
  // VARIANT_TRUE is -1 and VARIANT_FALSE is 0, so the value just stored serves as the condition.
  return *has ? com::S_OK : com::S_FALSE;
}

com::HRESULT DomNode::get_childNodes(com::IXMLDOMNodeList** children) {
  if (!children) return com::E_INVALIDARG;
  *children = NewChildList(Ref<DomNode>(this));
  return com::S_OK;
}

com::HRESULT DomNode::get_attributes(com::IXMLDOMNamedNodeMap** attributes) {
  if (!attributes) return com::E_INVALIDARG;
  *attributes = nullptr;
  // Type is asked and not node_->type, because a namespace wrapper has an element as node_ but is
  // itself an attribute without a map.
  if (Type() != com::NODE_ELEMENT) return com::S_FALSE;
  *attributes = NewAttributeMap(Ref<DomNode>(this));
  return com::S_OK;
}

com::HRESULT DomNode::get_ownerDocument(com::IXMLDOMDocument** document) {
  if (!document) return com::E_INVALIDARG;
  *document = nullptr;
  if (IsDocument()) return com::S_FALSE;
  return Hand(static_cast<com::IXMLDOMDocument*>(document_->AsDocument()), document);
}

// Text and XML.

std::u16string DomNode::Text() {
  if (ns_) return Utf16(ns_->href);
  if (notation_) return {};
  // The setting is read at each call, so changing it also affects nodes that were handed out
  // earlier.
  bool preserve = state().preserve_white_space;
  switch (node_->type) {
    case XML_TEXT_NODE: {
      std::u16string text = Utf16(node_->content);
      return preserve ? text : std::u16string(TrimXmlSpace(text));
    }
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return Utf16(node_->content);
    case XML_ATTRIBUTE_NODE: return Utf16(AttributeText(node_));
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE: {
      std::string value;
      std::vector<xmlNodePtr> stack;
      // Children are pushed from last to first, so they are popped in document order. An element
      // holding x, a child holding y and then z gives xyz. The explicit stack keeps deep nesting
      // off the call stack.
      for (xmlNodePtr c = node_->last; c; c = c->prev) stack.push_back(c);
      while (!stack.empty()) {
        xmlNodePtr n = stack.back();
        stack.pop_back();
        // Comments and processing instructions add nothing to the text of the element around them.
        if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content) {
          value += C(n->content);
        } else if (n->type == XML_ELEMENT_NODE) {
          for (xmlNodePtr c = n->last; c; c = c->prev) stack.push_back(c);
        }
      }
      std::u16string text = Utf16(value);
      // Only the two ends of the joined string are trimmed; blanks between the pieces stay.
      return preserve ? text : std::u16string(TrimXmlSpace(text));
    }
    default: return {};
  }
}

std::u16string DomNode::Xml() {
  // No libxml2 node stands for the declaration, so it is written by hand and must be escaped here.
  if (ns_) {
    std::string name = ns_->prefix ? std::string("xmlns:") + C(ns_->prefix) : "xmlns";
    std::u16string value = Utf16(ns_->href);
    std::u16string escaped;
    for (char16_t c : value) {
      // The value goes between double quotes, so the quote is escaped as well as the two
      // characters that XML forbids in attribute values.
      if (c == u'&')
        escaped += u"&amp;";
      else if (c == u'<')
        escaped += u"&lt;";
      else if (c == u'"')
        escaped += u"&quot;";
      else
        escaped += c;
    }
    return Utf16(name) + u"=\"" + escaped + u"\"";
  }
  if (notation_) {
    std::string out = std::string("<!NOTATION ") + C(notation_->name);
    if (notation_->PublicID) {
      out += std::string(" PUBLIC \"") + C(notation_->PublicID) + "\"";
      // After a public identifier the system identifier follows without the SYSTEM keyword, as the
      // XML grammar has it.
      if (notation_->SystemID) out += std::string(" \"") + C(notation_->SystemID) + "\"";
    } else if (notation_->SystemID) {
      out += std::string(" SYSTEM \"") + C(notation_->SystemID) + "\"";
    }
    return Utf16(out + ">");
  }
  return Utf16(NodeXml(node_));
}

com::HRESULT DomNode::get_text(com::BSTR* text) { return ReturnText(Text(), text); }

com::HRESULT DomNode::put_text(com::BSTR text) {
  if (!IsTreeNode() || IsReadOnly(node_)) return com::E_FAIL;
  std::string utf8 = Utf8(text);
  switch (node_->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    // xmlNodeSetContent would free the old children of an element while wrappers may still point
    // at them, so containers go through the tree's own routine.
    case XML_DOCUMENT_FRAG_NODE: SetChildrenText(*tree_, node_, utf8); return com::S_OK;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    // These nodes have no children, so their string can be replaced in place.
    case XML_PI_NODE: xmlNodeSetContent(node_, X(utf8)); return com::S_OK;
    default: return com::E_FAIL;
  }
}

com::HRESULT DomNode::get_nodeValue(com::VARIANT* value) {
  if (!value) return com::E_INVALIDARG;
  // Makes the output a valid empty VARIANT first, so a caller can clear it even after a failure.
  com::VariantInit(value);
  com::DOMNodeType type = Type();
  if (type == com::NODE_ATTRIBUTE || HasData()) {
    // A text node gives its content untrimmed here, unlike get_text, which trims it unless white
    // space is preserved.
    std::u16string text = ns_                           ? Utf16(ns_->href)
                          : type == com::NODE_ATTRIBUTE ? Text()
                                                        : Utf16(node_->content);
    value->bstrVal = AllocBstr(text);
    if (!value->bstrVal) return com::E_OUTOFMEMORY;
    // The type is set only once the string exists, so a failed allocation does not leave a VT_BSTR
    // without one.
    value->vt = com::VT_BSTR;
    return com::S_OK;
  }
  value->vt = com::VT_NULL;
  return com::S_FALSE;
}

com::HRESULT DomNode::put_nodeValue(com::VARIANT value) {
  // A namespace declaration reports itself as an attribute but is no tree node, so it can be read
  // and not written.
  if (!(HasData() || (IsTreeNode() && node_->type == XML_ATTRIBUTE_NODE)) || IsReadOnly(node_))
    return com::E_FAIL;
  com::VARIANT text;
  com::VariantInit(&text);
  // Converts other types, so the number 5 is stored as the text 5. What cannot be converted is
  // refused before the node changes.
  com::HRESULT hr = com::VariantChangeType(&text, &value, 0, com::VT_BSTR);
  if (com::FAILED(hr)) return hr;
  hr = put_text(text.bstrVal);
  com::VariantClear(&text);
  return hr;
}

com::HRESULT DomNode::get_xml(com::BSTR* xml) { return ReturnText(Xml(), xml); }

}  // namespace xml
}  // namespace qor_platform
