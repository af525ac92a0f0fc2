// The interfaces of the XML DOM (documents, nodes, lists, attribute maps,
// parse errors, schema collections, XSLT templates and processors, HTTP
// requests) with the members and meanings of the published DOM, which this
// layer serves over libxml2, libxslt and libcurl.
//
// Results follow COM's rules: a text result is a new BSTR and an interface
// result a new reference, both the caller's; a null out-pointer gives
// E_INVALIDARG. A result that
// does not exist (no next sibling, an index past the end, no match) is S_FALSE
// with a null result. Failures are negative HRESULTs with the out-value null.
//
// Objects are used by one thread at a time; a document and every node, list
// and map taken from it form one unit for this rule (free-threaded classes
// included: callers that share one across threads serialise their calls).
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/msxml_ids.h"
#include "platform/com/variant.h"
#include "qor_platform_export.h"

namespace com {

// Values 1 to 12 are those of the W3C DOM and match libxml2's node types of the same kinds.
// libxml2 also has types outside this range, such as XML_HTML_DOCUMENT_NODE (13) and XML_DTD_NODE
// (14), so a plain cast of its type does not always give a value of this enum.
enum DOMNodeType {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_ENTITY_REFERENCE = 5,
  NODE_ENTITY = 6,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
  NODE_DOCUMENT_FRAGMENT = 11,
  NODE_NOTATION = 12,
};

enum SERVERXMLHTTP_OPTION {
  SXH_OPTION_URL = -1,
  SXH_OPTION_URL_CODEPAGE = 0,
  SXH_OPTION_ESCAPE_PERCENT_IN_URL = 1,
  SXH_OPTION_IGNORE_SERVER_SSL_CERT_ERROR_FLAGS = 2,
  SXH_OPTION_SELECT_CLIENT_SSL_CERT = 3,
};

enum SXH_SERVER_CERT_OPTION {
  SXH_SERVER_CERT_IGNORE_UNKNOWN_CA = 0x100,
  SXH_SERVER_CERT_IGNORE_WRONG_USAGE = 0x200,
  SXH_SERVER_CERT_IGNORE_CERT_CN_INVALID = 0x1000,
  SXH_SERVER_CERT_IGNORE_CERT_DATE_INVALID = 0x2000,
  // The four flags above combined: 0x100 + 0x200 + 0x1000 + 0x2000 = 0x3300. A flag added to the
  // set would have to be added here too.
  SXH_SERVER_CERT_IGNORE_ALL_SERVER_ERRORS = 0x3300,
};

enum SXH_PROXY_SETTING {
  SXH_PROXY_SET_DEFAULT = 0,
  // Shares the value 0 with SXH_PROXY_SET_DEFAULT, so a callee cannot tell the two apart and a
  // switch can have a case for only one of them.
  SXH_PROXY_SET_PRECONFIG = 0,
  SXH_PROXY_SET_DIRECT = 1,
  SXH_PROXY_SET_PROXY = 2,
};

// The interfaces refer to one another in both directions, such as a node returning its document
// while a document is itself a node, so they are declared ahead; pointers to them need no more
// than that.
struct IXMLDOMDocument;
struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;
struct IXMLDOMDocumentType;
struct IXMLDOMImplementation;
struct IXMLDOMElement;
struct IXMLDOMDocumentFragment;
struct IXMLDOMText;
struct IXMLDOMComment;
struct IXMLDOMCDATASection;
struct IXMLDOMProcessingInstruction;
struct IXMLDOMAttribute;
struct IXMLDOMEntityReference;
struct IXMLDOMParseError;
struct IXMLDOMSchemaCollection;
struct IXMLDOMSelection;
struct IXSLProcessor;
struct ISchema;
struct ISchemaItem;

// The common base of the document and node interfaces below. The order of the virtual methods
// fixes the vtable slots, here and in the interfaces derived from it, so a method added, removed
// or moved breaks callers that are not rebuilt.
struct QOR_PLATFORM_API IXMLDOMNode : IDispatch {
  // Each interface declares a kIid of its own. One that left it out would still compile with its
  // base's id, and a query written with T::kIid would then ask for the wrong interface.
  static constexpr const IID& kIid = IID_IXMLDOMNode;
  virtual HRESULT get_nodeName(BSTR* name) = 0;
  // A VARIANT rather than a BSTR because elements, documents and some other kinds have no value,
  // which must differ from empty text; a null BSTR reads as empty.
  virtual HRESULT get_nodeValue(VARIANT* value) = 0;
  // By COM's rule the caller still owns a VARIANT or BSTR passed in and clears it after the call,
  // so an implementation that keeps the value has to copy it.
  virtual HRESULT put_nodeValue(VARIANT value) = 0;
  virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
  virtual HRESULT get_parentNode(IXMLDOMNode** parent) = 0;
  // In the DOM this list is live and follows later changes to the children. A loop that removes
  // children while counting an index upward therefore skips some: once index 0 is removed, the
  // former index 1 is the new 0.
  virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
  virtual HRESULT get_firstChild(IXMLDOMNode** child) = 0;
  virtual HRESULT get_lastChild(IXMLDOMNode** child) = 0;
  virtual HRESULT get_previousSibling(IXMLDOMNode** sibling) = 0;
  virtual HRESULT get_nextSibling(IXMLDOMNode** sibling) = 0;
  virtual HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;
  // A node already in the tree is moved, not copied, and a fragment gives up its children and is
  // left empty. A null `ref_child` means the end of the list, as with appendChild.
  virtual HRESULT insertBefore(IXMLDOMNode* new_child, VARIANT ref_child, IXMLDOMNode** inserted) = 0;
  virtual HRESULT replaceChild(IXMLDOMNode* new_child, IXMLDOMNode* old_child,
                               IXMLDOMNode** replaced) = 0;
  virtual HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** removed) = 0;
  virtual HRESULT appendChild(IXMLDOMNode* new_child, IXMLDOMNode** appended) = 0;
  // COM's true is VARIANT_TRUE, which is -1 and not 1, so a result is compared with VARIANT_FALSE
  // rather than with 1.
  virtual HRESULT hasChildNodes(VARIANT_BOOL* has) = 0;
  // A document has no owner, so code that goes from an arbitrary node to its document has to treat
  // the document node apart.
  virtual HRESULT get_ownerDocument(IXMLDOMDocument** document) = 0;
  // The clone has no parent until it is inserted. A shallow clone of an element still carries its
  // attributes but leaves out its children, text included.
  virtual HRESULT cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) = 0;
  virtual HRESULT get_nodeTypeString(BSTR* type) = 0;
  virtual HRESULT get_text(BSTR* text) = 0;
  virtual HRESULT put_text(BSTR text) = 0;
  virtual HRESULT get_specified(VARIANT_BOOL* specified) = 0;
  virtual HRESULT get_definition(IXMLDOMNode** definition) = 0;
  virtual HRESULT get_nodeTypedValue(VARIANT* value) = 0;
  virtual HRESULT put_nodeTypedValue(VARIANT value) = 0;
  virtual HRESULT get_dataType(VARIANT* type) = 0;
  virtual HRESULT put_dataType(BSTR type) = 0;
  virtual HRESULT get_xml(BSTR* xml) = 0;
  virtual HRESULT transformNode(IXMLDOMNode* stylesheet, BSTR* output) = 0;
  virtual HRESULT selectNodes(BSTR query, IXMLDOMNodeList** nodes) = 0;
  virtual HRESULT selectSingleNode(BSTR query, IXMLDOMNode** node) = 0;
  virtual HRESULT get_parsed(VARIANT_BOOL* parsed) = 0;
  virtual HRESULT get_namespaceURI(BSTR* uri) = 0;
  virtual HRESULT get_prefix(BSTR* prefix) = 0;
  virtual HRESULT get_baseName(BSTR* name) = 0;
  virtual HRESULT transformNodeToObject(IXMLDOMNode* stylesheet, VARIANT output) = 0;

 protected:
  // Protected and not virtual: deleting through an interface pointer does not compile, so a holder
  // can only give up its reference with Release, and the implementing class sees to its own
  // destruction.
  ~IXMLDOMNode() = default;
};

struct QOR_PLATFORM_API IXMLDOMDocument : IXMLDOMNode {
  static constexpr const IID& kIid = IID_IXMLDOMDocument;
  virtual HRESULT get_doctype(IXMLDOMDocumentType** doctype) = 0;
  virtual HRESULT get_implementation(IXMLDOMImplementation** implementation) = 0;
  virtual HRESULT get_documentElement(IXMLDOMElement** element) = 0;
  virtual HRESULT putref_documentElement(IXMLDOMElement* element) = 0;
  // The create methods give nodes that belong to this document but stand nowhere in its tree; they
  // appear there only after an insert such as appendChild.
  virtual HRESULT createElement(BSTR tag_name, IXMLDOMElement** element) = 0;
  virtual HRESULT createDocumentFragment(IXMLDOMDocumentFragment** fragment) = 0;
  virtual HRESULT createTextNode(BSTR data, IXMLDOMText** text) = 0;
  virtual HRESULT createComment(BSTR data, IXMLDOMComment** comment) = 0;
  virtual HRESULT createCDATASection(BSTR data, IXMLDOMCDATASection** cdata) = 0;
  virtual HRESULT createProcessingInstruction(BSTR target, BSTR data,
                                              IXMLDOMProcessingInstruction** pi) = 0;
  virtual HRESULT createAttribute(BSTR name, IXMLDOMAttribute** attribute) = 0;
  virtual HRESULT createEntityReference(BSTR name, IXMLDOMEntityReference** reference) = 0;
  virtual HRESULT getElementsByTagName(BSTR tag_name, IXMLDOMNodeList** elements) = 0;
  virtual HRESULT createNode(VARIANT type, BSTR name, BSTR namespace_uri, IXMLDOMNode** node) = 0;
  virtual HRESULT nodeFromID(BSTR id, IXMLDOMNode** node) = 0;
  // With async on, the call may return before parsing ends, so the tree is to be read only once
  // readyState is 4. Text that is not well-formed shows in `loaded` and parseError, so a test of
  // the HRESULT for failure is not enough.
  virtual HRESULT load(VARIANT source, VARIANT_BOOL* loaded) = 0;
  virtual HRESULT get_readyState(LONG* state) = 0;
  virtual HRESULT get_parseError(IXMLDOMParseError** error) = 0;
  virtual HRESULT get_url(BSTR* url) = 0;
  virtual HRESULT get_async(VARIANT_BOOL* async) = 0;
  virtual HRESULT put_async(VARIANT_BOOL async) = 0;
  virtual HRESULT abort() = 0;
  virtual HRESULT loadXML(BSTR xml, VARIANT_BOOL* loaded) = 0;
  virtual HRESULT save(VARIANT destination) = 0;
  // This pair and the two after it steer parsing, so they are to be set before load or loadXML.
  // White space dropped during a parse, for one, does not come back when the flag is set later.
  virtual HRESULT get_validateOnParse(VARIANT_BOOL* validate) = 0;
  virtual HRESULT put_validateOnParse(VARIANT_BOOL validate) = 0;
  virtual HRESULT get_resolveExternals(VARIANT_BOOL* resolve) = 0;
  virtual HRESULT put_resolveExternals(VARIANT_BOOL resolve) = 0;
  virtual HRESULT get_preserveWhiteSpace(VARIANT_BOOL* preserve) = 0;
  virtual HRESULT put_preserveWhiteSpace(VARIANT_BOOL preserve) = 0;
  virtual HRESULT put_onreadystatechange(VARIANT handler) = 0;
  virtual HRESULT put_ondataavailable(VARIANT handler) = 0;
  virtual HRESULT put_ontransformnode(VARIANT handler) = 0;

 protected:
  ~IXMLDOMDocument() = default;
};

struct QOR_PLATFORM_API IXMLDOMDocument2 : IXMLDOMDocument {
  static constexpr const IID& kIid = IID_IXMLDOMDocument2;
  virtual HRESULT get_namespaces(IXMLDOMSchemaCollection** namespaces) = 0;
  virtual HRESULT get_schemas(VARIANT* schemas) = 0;
  virtual HRESULT putref_schemas(VARIANT schemas) = 0;
  virtual HRESULT validate(IXMLDOMParseError** error) = 0;
  // Properties go by name. SelectionNamespaces, for one, binds prefixes for selectNodes: XPath
  // gives an unprefixed name no namespace, so elements under a default namespace are matched by
  // name through a prefix bound here.
  virtual HRESULT setProperty(BSTR name, VARIANT value) = 0;
  virtual HRESULT getProperty(BSTR name, VARIANT* value) = 0;

 protected:
  ~IXMLDOMDocument2() = default;
};

struct QOR_PLATFORM_API IXMLDOMNodeList : IDispatch {
  static constexpr const IID& kIid = IID_IXMLDOMNodeList;
  virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;
  virtual HRESULT get_length(LONG* length) = 0;
  // The position belongs to the list object: nextNode steps it and reset puts it back before the
  // first node. Two loops that share one list through nextNode therefore take nodes from each
  // other.
  virtual HRESULT nextNode(IXMLDOMNode** node) = 0;
  virtual HRESULT reset() = 0;
  virtual HRESULT get__newEnum(IUnknown** enumerator) = 0;

 protected:
  ~IXMLDOMNodeList() = default;
};

struct QOR_PLATFORM_API IXMLDOMSelection : IXMLDOMNodeList {
  static constexpr const IID& kIid = IID_IXMLDOMSelection;
  virtual HRESULT get_expr(BSTR* expression) = 0;
  virtual HRESULT put_expr(BSTR expression) = 0;
  virtual HRESULT get_context(IXMLDOMNode** context) = 0;
  virtual HRESULT putref_context(IXMLDOMNode* context) = 0;
  // Gives the node that nextNode would give but leaves the position alone, so a caller can look
  // before it decides to step or to remove.
  virtual HRESULT peekNode(IXMLDOMNode** node) = 0;
  virtual HRESULT matches(IXMLDOMNode* node, IXMLDOMNode** context) = 0;
  virtual HRESULT removeNext(IXMLDOMNode** node) = 0;
  virtual HRESULT removeAll() = 0;
  virtual HRESULT clone(IXMLDOMSelection** copy) = 0;
  virtual HRESULT getProperty(BSTR name, VARIANT* value) = 0;
  virtual HRESULT setProperty(BSTR name, VARIANT value) = 0;

 protected:
  ~IXMLDOMSelection() = default;
};

struct QOR_PLATFORM_API IXMLDOMNamedNodeMap : IDispatch {
  static constexpr const IID& kIid = IID_IXMLDOMNamedNodeMap;
  virtual HRESULT getNamedItem(BSTR name, IXMLDOMNode** item) = 0;
  virtual HRESULT setNamedItem(IXMLDOMNode* item, IXMLDOMNode** replaced) = 0;
  virtual HRESULT removeNamedItem(BSTR name, IXMLDOMNode** removed) = 0;
  virtual HRESULT get_item(LONG index, IXMLDOMNode** item) = 0;
  virtual HRESULT get_length(LONG* length) = 0;
  // Looks up by local name and namespace, where getNamedItem takes the name as written, prefix
  // included. With p and q bound to one URI, p:id and q:id are the same item here but two names
  // there.
  virtual HRESULT getQualifiedItem(BSTR base_name, BSTR namespace_uri, IXMLDOMNode** item) = 0;
  virtual HRESULT removeQualifiedItem(BSTR base_name, BSTR namespace_uri, IXMLDOMNode** removed) = 0;
  virtual HRESULT nextNode(IXMLDOMNode** item) = 0;
  virtual HRESULT reset() = 0;
  virtual HRESULT get__newEnum(IUnknown** enumerator) = 0;

 protected:
  ~IXMLDOMNamedNodeMap() = default;
};

struct QOR_PLATFORM_API IXMLDOMParseError : IDispatch {
  static constexpr const IID& kIid = IID_IXMLDOMParseError;
  // Zero when the parse met no error, so this is the member to test first; the others describe the
  // failure.
  virtual HRESULT get_errorCode(LONG* code) = 0;
  virtual HRESULT get_url(BSTR* url) = 0;
  virtual HRESULT get_reason(BSTR* reason) = 0;
  virtual HRESULT get_srcText(BSTR* text) = 0;
  virtual HRESULT get_line(LONG* line) = 0;
  virtual HRESULT get_linepos(LONG* position) = 0;
  virtual HRESULT get_filepos(LONG* position) = 0;

 protected:
  ~IXMLDOMParseError() = default;
};

struct QOR_PLATFORM_API IXMLDOMImplementation : IDispatch {
  static constexpr const IID& kIid = IID_IXMLDOMImplementation;
  virtual HRESULT hasFeature(BSTR feature, BSTR version, VARIANT_BOOL* has) = 0;

 protected:
  ~IXMLDOMImplementation() = default;
};

struct QOR_PLATFORM_API IXMLDOMCharacterData : IXMLDOMNode {
  static constexpr const IID& kIid = IID_IXMLDOMCharacterData;
  virtual HRESULT get_data(BSTR* data) = 0;
  virtual HRESULT put_data(BSTR data) = 0;
  virtual HRESULT get_length(LONG* length) = 0;
  // Offsets start at 0 and count UTF-16 units, so a character outside the basic plane counts as
  // two. libxml2 keeps its text in UTF-8, whose byte offsets agree with these only for ASCII.
  virtual HRESULT substringData(LONG offset, LONG count, BSTR* data) = 0;
  virtual HRESULT appendData(BSTR data) = 0;
  virtual HRESULT insertData(LONG offset, BSTR data) = 0;
  virtual HRESULT deleteData(LONG offset, LONG count) = 0;
  // The same as deleteData and then insertData at one offset: on "abcd", offset 1, count 2 and
  // data "xyz" give "axyzd".
  virtual HRESULT replaceData(LONG offset, LONG count, BSTR data) = 0;

 protected:
  ~IXMLDOMCharacterData() = default;
};

struct QOR_PLATFORM_API IXMLDOMText : IXMLDOMCharacterData {
  static constexpr const IID& kIid = IID_IXMLDOMText;
  // This node keeps the units before the offset and the new one, its next sibling, takes the rest:
  // "hello" split at 2 gives "he" and "llo".
  virtual HRESULT splitText(LONG offset, IXMLDOMText** right) = 0;

 protected:
  ~IXMLDOMText() = default;
};

struct QOR_PLATFORM_API IXMLDOMComment : IXMLDOMCharacterData {
  static constexpr const IID& kIid = IID_IXMLDOMComment;

 protected:
  ~IXMLDOMComment() = default;
};

// Being a text, a CDATA section fits wherever an IXMLDOMText is wanted, splitText included; code
// that must tell them apart goes by nodeType, 4 against 3.
struct QOR_PLATFORM_API IXMLDOMCDATASection : IXMLDOMText {
  static constexpr const IID& kIid = IID_IXMLDOMCDATASection;

 protected:
  ~IXMLDOMCDATASection() = default;
};

// An attribute is a node but not a child of its element: the DOM gives it no parent and no
// siblings, and it is reached through the element's map or getAttributeNode.
struct QOR_PLATFORM_API IXMLDOMAttribute : IXMLDOMNode {
  static constexpr const IID& kIid = IID_IXMLDOMAttribute;
  virtual HRESULT get_name(BSTR* name) = 0;
  virtual HRESULT get_value(VARIANT* value) = 0;
  virtual HRESULT put_value(VARIANT value) = 0;

 protected:
  ~IXMLDOMAttribute() = default;
};

struct QOR_PLATFORM_API IXMLDOMElement : IXMLDOMNode {
  static constexpr const IID& kIid = IID_IXMLDOMElement;
  virtual HRESULT get_tagName(BSTR* name) = 0;
  virtual HRESULT getAttribute(BSTR name, VARIANT* value) = 0;
  virtual HRESULT setAttribute(BSTR name, VARIANT value) = 0;
  virtual HRESULT removeAttribute(BSTR name) = 0;
  virtual HRESULT getAttributeNode(BSTR name, IXMLDOMAttribute** attribute) = 0;
  virtual HRESULT setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** replaced) = 0;
  virtual HRESULT removeAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** removed) = 0;
  virtual HRESULT getElementsByTagName(BSTR tag_name, IXMLDOMNodeList** elements) = 0;
  // Joins neighbouring text nodes in the whole subtree, such as those splitText left, so text
  // nodes held from before may no longer be in the tree.
  virtual HRESULT normalize() = 0;

 protected:
  ~IXMLDOMElement() = default;
};

struct QOR_PLATFORM_API IXMLDOMProcessingInstruction : IXMLDOMNode {
  static constexpr const IID& kIid = IID_IXMLDOMProcessingInstruction;
  virtual HRESULT get_target(BSTR* target) = 0;
  virtual HRESULT get_data(BSTR* data) = 0;
  virtual HRESULT put_data(BSTR data) = 0;

 protected:
  ~IXMLDOMProcessingInstruction() = default;
};

struct QOR_PLATFORM_API IXMLDOMDocumentType : IXMLDOMNode {
  static constexpr const IID& kIid = IID_IXMLDOMDocumentType;
  virtual HRESULT get_name(BSTR* name) = 0;
  virtual HRESULT get_entities(IXMLDOMNamedNodeMap** entities) = 0;
  virtual HRESULT get_notations(IXMLDOMNamedNodeMap** notations) = 0;

 protected:
  ~IXMLDOMDocumentType() = default;
};

struct QOR_PLATFORM_API IXMLDOMEntity : IXMLDOMNode {
  static constexpr const IID& kIid = IID_IXMLDOMEntity;
  // A VARIANT so that an id that was not declared can be told from an empty one.
  virtual HRESULT get_publicId(VARIANT* id) = 0;
  virtual HRESULT get_systemId(VARIANT* id) = 0;
  virtual HRESULT get_notationName(BSTR* name) = 0;

 protected:
  ~IXMLDOMEntity() = default;
};

struct QOR_PLATFORM_API IXMLDOMNotation : IXMLDOMNode {
  static constexpr const IID& kIid = IID_IXMLDOMNotation;
  virtual HRESULT get_publicId(VARIANT* id) = 0;
  virtual HRESULT get_systemId(VARIANT* id) = 0;

 protected:
  ~IXMLDOMNotation() = default;
};

struct QOR_PLATFORM_API IXMLDOMDocumentFragment : IXMLDOMNode {
  static constexpr const IID& kIid = IID_IXMLDOMDocumentFragment;

 protected:
  ~IXMLDOMDocumentFragment() = default;
};

struct QOR_PLATFORM_API IXMLDOMEntityReference : IXMLDOMNode {
  static constexpr const IID& kIid = IID_IXMLDOMEntityReference;

 protected:
  ~IXMLDOMEntityReference() = default;
};

// The schema object model has no stand-in: these are never handed out.
struct QOR_PLATFORM_API ISchemaItem : IDispatch {
  static constexpr const IID& kIid = IID_ISchemaItem;

 protected:
  ~ISchemaItem() = default;
};

struct QOR_PLATFORM_API ISchema : ISchemaItem {
  static constexpr const IID& kIid = IID_ISchema;

 protected:
  ~ISchema() = default;
};

struct QOR_PLATFORM_API IXMLDOMSchemaCollection : IDispatch {
  static constexpr const IID& kIid = IID_IXMLDOMSchemaCollection;
  virtual HRESULT add(BSTR namespace_uri, VARIANT schema) = 0;
  virtual HRESULT get(BSTR namespace_uri, IXMLDOMNode** schema) = 0;
  virtual HRESULT remove(BSTR namespace_uri) = 0;
  virtual HRESULT get_length(LONG* length) = 0;
  virtual HRESULT get_namespaceURI(LONG index, BSTR* uri) = 0;
  virtual HRESULT addCollection(IXMLDOMSchemaCollection* other) = 0;
  virtual HRESULT get__newEnum(IUnknown** enumerator) = 0;

 protected:
  ~IXMLDOMSchemaCollection() = default;
};

struct QOR_PLATFORM_API IXMLDOMSchemaCollection2 : IXMLDOMSchemaCollection {
  static constexpr const IID& kIid = IID_IXMLDOMSchemaCollection2;
  virtual HRESULT validate() = 0;
  virtual HRESULT put_validateOnLoad(VARIANT_BOOL validate) = 0;
  virtual HRESULT get_validateOnLoad(VARIANT_BOOL* validate) = 0;
  virtual HRESULT getSchema(BSTR namespace_uri, ISchema** schema) = 0;
  virtual HRESULT getDeclaration(IXMLDOMNode* node, ISchemaItem** item) = 0;

 protected:
  ~IXMLDOMSchemaCollection2() = default;
};

struct QOR_PLATFORM_API IXSLTemplate : IDispatch {
  static constexpr const IID& kIid = IID_IXSLTemplate;
  virtual HRESULT putref_stylesheet(IXMLDOMNode* stylesheet) = 0;
  virtual HRESULT get_stylesheet(IXMLDOMNode** stylesheet) = 0;
  // Processors made from one template share its stylesheet, while input, parameters and output
  // belong to each processor, so one transformation's settings do not reach another's.
  virtual HRESULT createProcessor(IXSLProcessor** processor) = 0;

 protected:
  ~IXSLTemplate() = default;
};

struct QOR_PLATFORM_API IXSLProcessor : IDispatch {
  static constexpr const IID& kIid = IID_IXSLProcessor;
  virtual HRESULT put_input(VARIANT input) = 0;
  virtual HRESULT get_input(VARIANT* input) = 0;
  virtual HRESULT get_ownerTemplate(IXSLTemplate** owner) = 0;
  virtual HRESULT setStartMode(BSTR mode, BSTR namespace_uri) = 0;
  virtual HRESULT get_startMode(BSTR* mode) = 0;
  virtual HRESULT get_startModeURI(BSTR* uri) = 0;
  virtual HRESULT put_output(VARIANT output) = 0;
  virtual HRESULT get_output(VARIANT* output) = 0;
  virtual HRESULT transform(VARIANT_BOOL* done) = 0;
  virtual HRESULT reset() = 0;
  virtual HRESULT get_readyState(LONG* state) = 0;
  // Takes effect in transforms that start afterwards, so it comes before transform. Name and
  // namespace are given apart, as in setStartMode, and no prefix is needed.
  virtual HRESULT addParameter(BSTR base_name, VARIANT value, BSTR namespace_uri) = 0;
  virtual HRESULT addObject(IDispatch* object, BSTR namespace_uri) = 0;
  virtual HRESULT get_stylesheet(IXMLDOMNode** stylesheet) = 0;

 protected:
  ~IXSLProcessor() = default;
};

struct QOR_PLATFORM_API IXMLHTTPRequest : IDispatch {
  static constexpr const IID& kIid = IID_IXMLHTTPRequest;
  // The calls have an order: open, then setRequestHeader, then send, and the response members
  // after that. Opening again starts a new request, whose headers have to be set anew.
  virtual HRESULT open(BSTR method, BSTR url, VARIANT async, VARIANT user, VARIANT password) = 0;
  virtual HRESULT setRequestHeader(BSTR header, BSTR value) = 0;
  virtual HRESULT getResponseHeader(BSTR header, BSTR* value) = 0;
  virtual HRESULT getAllResponseHeaders(BSTR* headers) = 0;
  virtual HRESULT send(VARIANT body) = 0;
  virtual HRESULT abort() = 0;
  virtual HRESULT get_status(LONG* status) = 0;
  virtual HRESULT get_statusText(BSTR* text) = 0;
  virtual HRESULT get_responseXML(IDispatch** document) = 0;
  virtual HRESULT get_responseText(BSTR* text) = 0;
  virtual HRESULT get_responseBody(VARIANT* body) = 0;
  virtual HRESULT get_responseStream(VARIANT* body) = 0;
  virtual HRESULT get_readyState(LONG* state) = 0;
  virtual HRESULT put_onreadystatechange(IDispatch* handler) = 0;

 protected:
  ~IXMLHTTPRequest() = default;
};

struct QOR_PLATFORM_API IServerXMLHTTPRequest : IXMLHTTPRequest {
  static constexpr const IID& kIid = IID_IServerXMLHTTPRequest;
  virtual HRESULT setTimeouts(LONG resolve_ms, LONG connect_ms, LONG send_ms, LONG receive_ms) = 0;
  // The wait is in seconds, while setTimeouts counts milliseconds: 30000 means half a minute there
  // but more than eight hours here.
  virtual HRESULT waitForResponse(VARIANT timeout_seconds, VARIANT_BOOL* done) = 0;
  virtual HRESULT getOption(SERVERXMLHTTP_OPTION option, VARIANT* value) = 0;
  virtual HRESULT setOption(SERVERXMLHTTP_OPTION option, VARIANT value) = 0;

 protected:
  ~IServerXMLHTTPRequest() = default;
};

struct QOR_PLATFORM_API IServerXMLHTTPRequest2 : IServerXMLHTTPRequest {
  static constexpr const IID& kIid = IID_IServerXMLHTTPRequest2;
  virtual HRESULT setProxy(SXH_PROXY_SETTING setting, VARIANT server, VARIANT bypass_list) = 0;
  virtual HRESULT setProxyCredentials(BSTR user, BSTR password) = 0;

 protected:
  ~IServerXMLHTTPRequest2() = default;
};

// The document's event interface: objects that receive its events implement
// it; the document itself does not hand it out.
struct QOR_PLATFORM_API XMLDOMDocumentEvents : IDispatch {
  // No methods are added to IDispatch, so events reach a receiver through Invoke, told apart by
  // member number.
  static constexpr const IID& kIid = DIID_XMLDOMDocumentEvents;

 protected:
  ~XMLDOMDocumentEvents() = default;
};

}  // namespace com
