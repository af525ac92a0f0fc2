// DomNode: the one object class behind every node of the DOM, the document
// included. It implements each node interface; QueryInterface hands out
// those that the node's kind has (an element is an IXMLDOMElement, a text
// node an IXMLDOMText and IXMLDOMCharacterData, ...).
//
// A node object holds the document object and the tree (dom_tree_internal.h),
// so both outlive it; one libxml2 node has at most one live object. A
// document object owns its settings (DocumentState) and swaps in a new tree
// on every load: objects of the old tree keep it alive and are then detached
// from the document.
//
// Two kinds of node are not libxml2 nodes: the declaration of a namespace,
// which the DOM shows as an attribute "xmlns" or "xmlns:p" of its element,
// and a notation of the DTD.
//
// Used by one thread at a time (platform/com/msxml.h).
#pragma once

#include <libxml/tree.h>

#include <map>
#include <memory>
#include <string>

#include "platform/com/msxml.h"
#include "platform/com/xml/com_object_internal.h"
#include "platform/com/xml/dom_tree_internal.h"
#include "platform/com/xml/parse_error_internal.h"

namespace qor_platform {
namespace xml {

// Asking a node for this id gives the DomNode itself, so that nodes handed
// back to the DOM are known as ours.
inline constexpr com::IID kDomNodeSelfIid = {
    0x51F2C8A0, 0x6B1D, 0x4F4E, {0x9C, 0x11, 0x2A, 0x6E, 0x0D, 0x71, 0x3B, 0x01}};

// What a document keeps beside its tree.
struct DocumentState {
  bool async = true;
  bool validate_on_parse = true;
  bool resolve_externals = false;
  bool preserve_white_space = false;
  com::LONG ready_state = 4;
  std::u16string url;
  ParseErrorRecord parse_error;
  // "SelectionNamespaces" as given, and the prefixes it declares.
  std::u16string selection_namespaces;
  std::map<std::string, std::string> namespaces;
  bool prohibit_dtd = false;            // "ProhibitDTD": a DTD fails the load
  bool allow_document_function = true;  // "AllowDocumentFunction", for style sheets
  com::LONG max_element_depth = 0;      // "MaxElementDepth", 0 for libxml2's own limit
  com::LONG max_xml_size = 0;           // "MaxXMLSize" in KiB, 0 for none
  std::map<std::u16string, com::VARIANT> other_properties;  // the rest, kept as given
  com::VARIANT schemas;                                     // the schema collection, or empty
  com::VARIANT on_ready_state_change, on_data_available, on_transform_node;
  DocumentState();
  ~DocumentState();
};

class DomNode final
    : public ComObject<com::IXMLDOMDocument2, com::IXMLDOMElement, com::IXMLDOMAttribute,
                       com::IXMLDOMCDATASection, com::IXMLDOMComment, com::IXMLDOMProcessingInstruction,
                       com::IXMLDOMDocumentType, com::IXMLDOMEntity, com::IXMLDOMNotation,
                       com::IXMLDOMDocumentFragment, com::IXMLDOMEntityReference> {
 public:
  // A new, empty document.
  static Ref<DomNode> NewDocument();
  // A new document that owns `doc` (from a parser, a transform or a copy).
  static Ref<DomNode> NewDocument(xmlDocPtr doc);
  // The object of a node of `tree`, made when it has none; for the
  // document node, the document itself (null when the document has since
  // loaded another tree).
  static Ref<DomNode> Of(DomNode* document, const TreeRef& tree, xmlNodePtr n);
  // The DomNode behind an interface pointer, or null when it is not ours.
  static Ref<DomNode> FromInterface(com::IUnknown* p);

  com::IXMLDOMNode* AsNode() { return static_cast<com::IXMLDOMElement*>(this); }
  com::IXMLDOMDocument2* AsDocument() { return this; }
  com::IXMLDOMElement* AsElement() { return this; }
  com::IXMLDOMAttribute* AsAttribute() { return this; }
  com::IXMLDOMText* AsText() { return static_cast<com::IXMLDOMCDATASection*>(this); }
  com::IXMLDOMCharacterData* AsCharacterData() { return static_cast<com::IXMLDOMCDATASection*>(this); }
  com::IXMLDOMCDATASection* AsCdata() { return this; }
  com::IXMLDOMComment* AsComment() { return this; }
  com::IXMLDOMProcessingInstruction* AsPi() { return this; }
  com::IXMLDOMDocumentType* AsDoctype() { return this; }
  com::IXMLDOMEntity* AsEntity() { return this; }
  com::IXMLDOMNotation* AsNotation() { return this; }
  com::IXMLDOMDocumentFragment* AsFragment() { return this; }
  com::IXMLDOMEntityReference* AsEntityReference() { return this; }

  // The node as the DOM types it.
  com::DOMNodeType Type() const;
  bool IsDocument() const { return state_ != nullptr; }
  xmlNodePtr node() const { return node_; }
  const TreeRef& tree() const { return tree_; }
  // The document object: itself for a document.
  DomNode* document() { return state_ ? this : document_.get(); }
  DocumentState& state() { return *document()->state_; }
  xmlNsPtr namespace_declaration() const { return ns_; }
  // The libxml2 node whose DOM children this node has, or null (a namespace
  // declaration or a notation has none).
  xmlNodePtr ChildParent() const { return IsTreeNode() ? node_ : nullptr; }

  // Objects of further nodes of this node's tree.
  Ref<DomNode> Wrap(xmlNodePtr n) { return Of(document(), tree_, n); }
  com::HRESULT HandNode(xmlNodePtr n, com::IXMLDOMNode** out);
  // The namespace declaration `ns` of `element`, shown as an attribute.
  Ref<DomNode> WrapNamespace(xmlNodePtr element, xmlNsPtr ns);
  // A notation of the DTD `dtd`.
  Ref<DomNode> WrapNotation(xmlNodePtr dtd, xmlNotationPtr notation);

  // Makes this document hold `tree` (a load, a transform's result).
  void ReplaceTree(TreeRef tree);

  // The node's text as the DOM's text property gives it.
  std::u16string Text();
  // The node's XML as UTF-16.
  std::u16string Xml();

  // IUnknown.
  com::HRESULT QueryInterface(com::REFIID iid, void** out) override;

  // IXMLDOMNode.
  com::HRESULT get_nodeName(com::BSTR* name) override;
  com::HRESULT get_nodeValue(com::VARIANT* value) override;
  com::HRESULT put_nodeValue(com::VARIANT value) override;
  com::HRESULT get_nodeType(com::DOMNodeType* type) override;
  com::HRESULT get_parentNode(com::IXMLDOMNode** parent) override;
  com::HRESULT get_childNodes(com::IXMLDOMNodeList** children) override;
  com::HRESULT get_firstChild(com::IXMLDOMNode** child) override;
  com::HRESULT get_lastChild(com::IXMLDOMNode** child) override;
  com::HRESULT get_previousSibling(com::IXMLDOMNode** sibling) override;
  com::HRESULT get_nextSibling(com::IXMLDOMNode** sibling) override;
  com::HRESULT get_attributes(com::IXMLDOMNamedNodeMap** attributes) override;
  com::HRESULT insertBefore(com::IXMLDOMNode* new_child, com::VARIANT ref_child,
                            com::IXMLDOMNode** inserted) override;
  com::HRESULT replaceChild(com::IXMLDOMNode* new_child, com::IXMLDOMNode* old_child,
                            com::IXMLDOMNode** replaced) override;
  com::HRESULT removeChild(com::IXMLDOMNode* child, com::IXMLDOMNode** removed) override;
  com::HRESULT appendChild(com::IXMLDOMNode* new_child, com::IXMLDOMNode** appended) override;
  com::HRESULT hasChildNodes(com::VARIANT_BOOL* has) override;
  com::HRESULT get_ownerDocument(com::IXMLDOMDocument** document) override;
  com::HRESULT cloneNode(com::VARIANT_BOOL deep, com::IXMLDOMNode** clone) override;
  com::HRESULT get_nodeTypeString(com::BSTR* type) override;
  com::HRESULT get_text(com::BSTR* text) override;
  com::HRESULT put_text(com::BSTR text) override;
  com::HRESULT get_specified(com::VARIANT_BOOL* specified) override;
  com::HRESULT get_definition(com::IXMLDOMNode** definition) override;
  com::HRESULT get_nodeTypedValue(com::VARIANT* value) override;
  com::HRESULT put_nodeTypedValue(com::VARIANT value) override;
  com::HRESULT get_dataType(com::VARIANT* type) override;
  com::HRESULT put_dataType(com::BSTR type) override;
  com::HRESULT get_xml(com::BSTR* xml) override;
  com::HRESULT transformNode(com::IXMLDOMNode* stylesheet, com::BSTR* output) override;
  com::HRESULT selectNodes(com::BSTR query, com::IXMLDOMNodeList** nodes) override;
  com::HRESULT selectSingleNode(com::BSTR query, com::IXMLDOMNode** node) override;
  com::HRESULT get_parsed(com::VARIANT_BOOL* parsed) override;
  com::HRESULT get_namespaceURI(com::BSTR* uri) override;
  com::HRESULT get_prefix(com::BSTR* prefix) override;
  com::HRESULT get_baseName(com::BSTR* name) override;
  com::HRESULT transformNodeToObject(com::IXMLDOMNode* stylesheet, com::VARIANT output) override;

  // IXMLDOMDocument.
  com::HRESULT get_doctype(com::IXMLDOMDocumentType** doctype) override;
  com::HRESULT get_implementation(com::IXMLDOMImplementation** implementation) override;
  com::HRESULT get_documentElement(com::IXMLDOMElement** element) override;
  com::HRESULT putref_documentElement(com::IXMLDOMElement* element) override;
  com::HRESULT createElement(com::BSTR tag_name, com::IXMLDOMElement** element) override;
  com::HRESULT createDocumentFragment(com::IXMLDOMDocumentFragment** fragment) override;
  com::HRESULT createTextNode(com::BSTR data, com::IXMLDOMText** text) override;
  com::HRESULT createComment(com::BSTR data, com::IXMLDOMComment** comment) override;
  com::HRESULT createCDATASection(com::BSTR data, com::IXMLDOMCDATASection** cdata) override;
  com::HRESULT createProcessingInstruction(com::BSTR target, com::BSTR data,
                                           com::IXMLDOMProcessingInstruction** pi) override;
  com::HRESULT createAttribute(com::BSTR name, com::IXMLDOMAttribute** attribute) override;
  com::HRESULT createEntityReference(com::BSTR name, com::IXMLDOMEntityReference** reference) override;
  com::HRESULT getElementsByTagName(com::BSTR tag_name, com::IXMLDOMNodeList** elements) override;
  com::HRESULT createNode(com::VARIANT type, com::BSTR name, com::BSTR namespace_uri,
                          com::IXMLDOMNode** node) override;
  com::HRESULT nodeFromID(com::BSTR id, com::IXMLDOMNode** node) override;
  com::HRESULT load(com::VARIANT source, com::VARIANT_BOOL* loaded) override;
  com::HRESULT get_readyState(com::LONG* state) override;
  com::HRESULT get_parseError(com::IXMLDOMParseError** error) override;
  com::HRESULT get_url(com::BSTR* url) override;
  com::HRESULT get_async(com::VARIANT_BOOL* async) override;
  com::HRESULT put_async(com::VARIANT_BOOL async) override;
  com::HRESULT abort() override;
  com::HRESULT loadXML(com::BSTR xml, com::VARIANT_BOOL* loaded) override;
  com::HRESULT save(com::VARIANT destination) override;
  com::HRESULT get_validateOnParse(com::VARIANT_BOOL* validate) override;
  com::HRESULT put_validateOnParse(com::VARIANT_BOOL validate) override;
  com::HRESULT get_resolveExternals(com::VARIANT_BOOL* resolve) override;
  com::HRESULT put_resolveExternals(com::VARIANT_BOOL resolve) override;
  com::HRESULT get_preserveWhiteSpace(com::VARIANT_BOOL* preserve) override;
  com::HRESULT put_preserveWhiteSpace(com::VARIANT_BOOL preserve) override;
  com::HRESULT put_onreadystatechange(com::VARIANT handler) override;
  com::HRESULT put_ondataavailable(com::VARIANT handler) override;
  com::HRESULT put_ontransformnode(com::VARIANT handler) override;

  // IXMLDOMDocument2.
  com::HRESULT get_namespaces(com::IXMLDOMSchemaCollection** namespaces) override;
  com::HRESULT get_schemas(com::VARIANT* schemas) override;
  com::HRESULT putref_schemas(com::VARIANT schemas) override;
  com::HRESULT validate(com::IXMLDOMParseError** error) override;
  com::HRESULT setProperty(com::BSTR name, com::VARIANT value) override;
  com::HRESULT getProperty(com::BSTR name, com::VARIANT* value) override;

  // IXMLDOMElement.
  com::HRESULT get_tagName(com::BSTR* name) override;
  com::HRESULT getAttribute(com::BSTR name, com::VARIANT* value) override;
  com::HRESULT setAttribute(com::BSTR name, com::VARIANT value) override;
  com::HRESULT removeAttribute(com::BSTR name) override;
  com::HRESULT getAttributeNode(com::BSTR name, com::IXMLDOMAttribute** attribute) override;
  com::HRESULT setAttributeNode(com::IXMLDOMAttribute* attribute,
                                com::IXMLDOMAttribute** replaced) override;
  com::HRESULT removeAttributeNode(com::IXMLDOMAttribute* attribute,
                                   com::IXMLDOMAttribute** removed) override;
  com::HRESULT normalize() override;

  // IXMLDOMAttribute (get_name also serves IXMLDOMDocumentType).
  com::HRESULT get_name(com::BSTR* name) override;
  com::HRESULT get_value(com::VARIANT* value) override;
  com::HRESULT put_value(com::VARIANT value) override;

  // IXMLDOMCharacterData and IXMLDOMText (get_data and put_data also serve
  // IXMLDOMProcessingInstruction). Offsets and counts are UTF-16 units.
  com::HRESULT get_data(com::BSTR* data) override;
  com::HRESULT put_data(com::BSTR data) override;
  com::HRESULT get_length(com::LONG* length) override;
  com::HRESULT substringData(com::LONG offset, com::LONG count, com::BSTR* data) override;
  com::HRESULT appendData(com::BSTR data) override;
  com::HRESULT insertData(com::LONG offset, com::BSTR data) override;
  com::HRESULT deleteData(com::LONG offset, com::LONG count) override;
  com::HRESULT replaceData(com::LONG offset, com::LONG count, com::BSTR data) override;
  com::HRESULT splitText(com::LONG offset, com::IXMLDOMText** right) override;

  // IXMLDOMProcessingInstruction.
  com::HRESULT get_target(com::BSTR* target) override;

  // IXMLDOMDocumentType.
  com::HRESULT get_entities(com::IXMLDOMNamedNodeMap** entities) override;
  com::HRESULT get_notations(com::IXMLDOMNamedNodeMap** notations) override;

  // IXMLDOMEntity and IXMLDOMNotation.
  com::HRESULT get_publicId(com::VARIANT* id) override;
  com::HRESULT get_systemId(com::VARIANT* id) override;
  com::HRESULT get_notationName(com::BSTR* name) override;

 private:
  DomNode(Ref<DomNode> document, TreeRef tree, xmlNodePtr n);
  ~DomNode() override;

  // The interface for iid that this node's kind has, or null.
  void* InterfaceFor(com::REFIID iid);
  bool IsTreeNode() const { return !ns_ && !notation_; }
  // Text, CDATA, comment or processing instruction: a node whose content is its data.
  bool HasData() const;
  // Puts new_child (or the children of a fragment) under this node before
  // `before` (at the end when null), taking the place of `replacing` when
  // given. *placed gets the node now in the tree: a copy for a node of
  // another document, the emptied fragment for a fragment.
  com::HRESULT Place(com::IXMLDOMNode* new_child, xmlNodePtr before, xmlNodePtr replacing,
                     Ref<DomNode>* placed);
  // The child named by a node argument: ours, of this tree, a DOM child of this node.
  xmlNodePtr ChildOf(com::IUnknown* p);
  com::HRESULT CharacterData(std::u16string* data);
  com::HRESULT SetCharacterData(const std::u16string& data);

  // Validates doc against this document's DTD declarations and schemas:
  // S_OK when valid (or when there is nothing to validate against and
  // `required` is false), S_FALSE with *error filled when not.
  com::HRESULT Validate(xmlDocPtr doc, bool required, ParseErrorRecord* error);
  // Documents: loading and saving (dom_document_load.cpp).
  // Takes a parse's outcome: applies the document's limits and validation,
  // installs the tree (an empty one when doc is null) and the parse error.
  com::HRESULT FinishLoad(xmlDocPtr doc, ParseErrorRecord error, const std::u16string& url,
                          com::VARIANT_BOOL* loaded);
  void FireReadyState(com::LONG state);

  Ref<DomNode> document_;  // null for a document
  TreeRef tree_;
  xmlNodePtr node_;
  xmlNsPtr ns_ = nullptr;                 // a namespace declaration of the element node_
  xmlNotationPtr notation_ = nullptr;     // a notation of the DTD node_
  std::unique_ptr<DocumentState> state_;  // documents only
};

}  // namespace xml
}  // namespace qor_platform
