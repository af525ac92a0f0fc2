// DomNode as a document: making nodes, the document element and type,
// settings and properties, schemas and validation.
#include <libxml/parser.h>
#include <libxml/valid.h>

#include <set>

#include "platform/com/xml/dom_node_internal.h"
#include "platform/com/xml/libxml_guard_internal.h"
#include "platform/com/xml/node_list_internal.h"
#include "platform/com/xml/parse_internal.h"
#include "platform/com/xml/schema_cache_internal.h"
#include "platform/com/xml/text_internal.h"
#include "platform/com/xml/xpath_internal.h"

namespace qor_platform {
namespace xml {

namespace {

// Implements the document side of a DOM node: it creates nodes, finds the root and doctype, keeps
// settings and validates. Methods that need a document clear their out parameter, then check that
// the node is one, and work on the libxml2 tree shared through tree_. New nodes are registered as
// orphans of that tree before a wrapper is handed out, and stay so until they are placed. Settings
// live in the document state, where the plain accessors and the named properties read and write
// the same fields. Validation tries the DTD first and the attached schemas second, and reports the
// first failure as a parse error record.
class Implementation final : public ComObject<com::IXMLDOMImplementation> {
 public:
  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    if (!out) return com::E_POINTER;
    if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == com::IID_IXMLDOMImplementation) {
      *out = static_cast<com::IXMLDOMImplementation*>(this);
      AddRef();
      return com::S_OK;
    }
    *out = nullptr;
    return com::E_NOINTERFACE;
  }
  com::HRESULT hasFeature(com::BSTR feature, com::BSTR version, com::VARIANT_BOOL* has) override {
    if (!has) return com::E_INVALIDARG;
    std::u16string f(BstrView(feature));
    // Upper-cases ASCII letters in a copy, so "xml" and "Xml" both match. An empty version asks
    // about any version.
    for (char16_t& c : f)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    std::u16string_view v = BstrView(version);
    bool known = f == u"XML" || f == u"DOM" || f == u"MS-DOM";
    *has = known && (v.empty() || v == u"1.0") ? com::VARIANT_TRUE : com::VARIANT_FALSE;
    return com::S_OK;
  }
};

// xmlValidateName returns 0 for a valid name, and its second argument of 0 refuses blanks around
// it. A colon passes, which createNode relies on when it splits a qualified name.
bool ValidName(const std::string& name) {
  return !name.empty() && xmlValidateName(reinterpret_cast<const xmlChar*>(name.c_str()), 0) == 0;
}

// Comments, processing instructions and the DTD can stand beside the root at the top level, so the
// first child is not always the element. Null means a document without a root.
xmlNodePtr RootOf(xmlDocPtr doc) {
  for (xmlNodePtr c = doc->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return c;
  return nullptr;
}

// Shared by the getters of boolean settings, including their check for a null out pointer.
com::HRESULT Bool(bool value, com::VARIANT_BOOL* out) {
  if (!out) return com::E_INVALIDARG;
  *out = value ? com::VARIANT_TRUE : com::VARIANT_FALSE;
  return com::S_OK;
}

// A DTD that declares just entities, for instance, has no element rules, and validating against it
// would reject each element. Such a document counts as having no DTD to validate against.
bool DtdDeclaresElements(xmlDocPtr doc) { return doc->intSubset && doc->intSubset->elements; }

}  // namespace

// Documents answer these; a node that is not a document fails them.
#define QOR_DOCUMENT_ONLY() \
  if (!IsDocument()) return com::E_FAIL

com::HRESULT DomNode::get_implementation(com::IXMLDOMImplementation** implementation) {
  // The object is born with a count of 1, and that reference goes to the caller, so no AddRef is
  // needed.
  if (!implementation) return com::E_INVALIDARG;
  *implementation = new Implementation();
  return com::S_OK;
}

com::HRESULT DomNode::get_doctype(com::IXMLDOMDocumentType** doctype) {
  if (!doctype) return com::E_INVALIDARG;
  *doctype = nullptr;
  QOR_DOCUMENT_ONLY();
  // An xmlDtd begins with the same fields as an xmlNode, which is what makes this cast valid. A
  // document without a DOCTYPE gives S_FALSE and a null result.
  Ref<DomNode> d = Wrap(reinterpret_cast<xmlNodePtr>(tree_->doc->intSubset));
  if (!d) return com::S_FALSE;
  *doctype = d.Detach()->AsDoctype();
  return com::S_OK;
}

com::HRESULT DomNode::get_documentElement(com::IXMLDOMElement** element) {
  if (!element) return com::E_INVALIDARG;
  *element = nullptr;
  QOR_DOCUMENT_ONLY();
  // Detach passes the wrapper's reference on to the caller; without it the Ref would release that
  // reference on return.
  Ref<DomNode> root = Wrap(RootOf(tree_->doc));
  if (!root) return com::S_FALSE;
  *element = root.Detach()->AsElement();
  return com::S_OK;
}

com::HRESULT DomNode::putref_documentElement(com::IXMLDOMElement* element) {
  QOR_DOCUMENT_ONLY();
  if (!element) return com::E_INVALIDARG;
  // A document with no root yet passes null for both node arguments. The reference Place returns
  // stays in a local Ref and is released here, as this method has no out parameter for it.
  xmlNodePtr root = RootOf(tree_->doc);
  Ref<DomNode> placed;
  return Place(element, root, root, &placed);
}

// Making nodes: each starts as an orphan of this document's tree.

namespace {

// The common end of the create methods: a null node means libxml2 ran out of memory, otherwise the
// node is registered, wrapped and returned as the interface that `as` selects. The reference from
// Detach becomes the caller's.
template <class I>
com::HRESULT HandMade(DomNode* document, xmlNodePtr made, I* (DomNode::*as)(), I** out) {
  if (!made) return com::E_OUTOFMEMORY;
  // The tree must know the node before a wrapper exists, because a node without a parent would not
  // be reached through the document.
  KeepOrphan(*document->tree(), made);
  *out = (document->Wrap(made).Detach()->*as)();
  return com::S_OK;
}

}  // namespace

com::HRESULT DomNode::createElement(com::BSTR tag_name, com::IXMLDOMElement** element) {
  if (!element) return com::E_INVALIDARG;
  *element = nullptr;
  // Comes after the out pointer is cleared, so a caller that ignores the error still finds null
  // and not a stale pointer.
  QOR_DOCUMENT_ONLY();
  std::string name = Utf8(tag_name);
  if (!ValidName(name)) return com::E_FAIL;
  // No namespace is looked up or attached here; a name with a prefix is kept whole as the node's
  // name. createNode is the way to make an element in a namespace.
  return HandMade(this, xmlNewDocNode(tree_->doc, nullptr, X(name), nullptr), &DomNode::AsElement,
                  element);
}

com::HRESULT DomNode::createDocumentFragment(com::IXMLDOMDocumentFragment** fragment) {
  if (!fragment) return com::E_INVALIDARG;
  *fragment = nullptr;
  QOR_DOCUMENT_ONLY();
  return HandMade(this, xmlNewDocFragment(tree_->doc), &DomNode::AsFragment, fragment);
}

com::HRESULT DomNode::createTextNode(com::BSTR data, com::IXMLDOMText** text) {
  if (!text) return com::E_INVALIDARG;
  *text = nullptr;
  QOR_DOCUMENT_ONLY();
  // The text is taken literally: "&lt;" stays four characters and is not parsed as an entity. The
  // temporary UTF-8 string lives until the end of the full expression, by which time libxml2 has
  // copied it.
  return HandMade(this, xmlNewDocText(tree_->doc, X(Utf8(data))), &DomNode::AsText, text);
}

com::HRESULT DomNode::createComment(com::BSTR data, com::IXMLDOMComment** comment) {
  if (!comment) return com::E_INVALIDARG;
  *comment = nullptr;
  QOR_DOCUMENT_ONLY();
  return HandMade(this, xmlNewDocComment(tree_->doc, X(Utf8(data))), &DomNode::AsComment, comment);
}

com::HRESULT DomNode::createCDATASection(com::BSTR data, com::IXMLDOMCDATASection** cdata) {
  if (!cdata) return com::E_INVALIDARG;
  *cdata = nullptr;
  QOR_DOCUMENT_ONLY();
  std::string text = Utf8(data);
  // This libxml2 call takes an explicit length instead of reading up to a terminating zero, so the
  // text is kept in a variable to supply both.
  return HandMade(this, xmlNewCDataBlock(tree_->doc, X(text), static_cast<int>(text.size())),
                  &DomNode::AsCdata, cdata);
}

com::HRESULT DomNode::createProcessingInstruction(com::BSTR target, com::BSTR data,
                                                  com::IXMLDOMProcessingInstruction** pi) {
  if (!pi) return com::E_INVALIDARG;
  *pi = nullptr;
  QOR_DOCUMENT_ONLY();
  std::string name = Utf8(target);
  // The target must be a valid name, while the data is passed on unchecked.
  if (!ValidName(name)) return com::E_FAIL;
  return HandMade(this, xmlNewDocPI(tree_->doc, X(name), X(Utf8(data))), &DomNode::AsPi, pi);
}

com::HRESULT DomNode::createAttribute(com::BSTR name, com::IXMLDOMAttribute** attribute) {
  if (!attribute) return com::E_INVALIDARG;
  *attribute = nullptr;
  QOR_DOCUMENT_ONLY();
  std::string n = Utf8(name);
  if (!ValidName(n)) return com::E_FAIL;
  // An xmlAttr shares its leading fields with xmlNode, so the attribute can be registered and
  // wrapped like any other node. It starts without a value.
  return HandMade(this, reinterpret_cast<xmlNodePtr>(xmlNewDocProp(tree_->doc, X(n), nullptr)),
                  &DomNode::AsAttribute, attribute);
}

com::HRESULT DomNode::createEntityReference(com::BSTR name, com::IXMLDOMEntityReference** reference) {
  if (!reference) return com::E_INVALIDARG;
  *reference = nullptr;
  QOR_DOCUMENT_ONLY();
  std::string n = Utf8(name);
  if (!ValidName(n)) return com::E_FAIL;
  xmlNodePtr made = xmlNewReference(tree_->doc, X(n));
  // xmlNewReference points children at the entity's declaration if the DTD has one. That
  // declaration belongs to the DTD, so a walk or a change through the reference would reach a node
  // it does not own.
  if (made) made->children = made->last = nullptr;  // never expanded (parse.cpp)
  return HandMade(this, made, &DomNode::AsEntityReference, reference);
}

com::HRESULT DomNode::createNode(com::VARIANT type, com::BSTR name, com::BSTR namespace_uri,
                                 com::IXMLDOMNode** node) {
  if (!node) return com::E_INVALIDARG;
  *node = nullptr;
  QOR_DOCUMENT_ONLY();
  // Stays -1 if the type is an unknown name or cannot become a number, and the switch then ends in
  // its default case.
  com::LONG kind = -1;
  com::VARIANT number;
  com::VariantInit(&number);
  if (type.vt == com::VT_BSTR) {
    // The index of each name is its DOM node type number, so "comment" at index 8 gives
    // NODE_COMMENT. The empty first entry fills index 0, which is no type, and the loop starts
    // after it. Reordering the list would change what is created.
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
    for (com::LONG i = 1; i <= 12; ++i)
      if (BstrView(type.bstrVal) == kNames[i]) kind = i;
  } else if (com::SUCCEEDED(com::VariantChangeType(&number, &type, 0, com::VT_I4))) {
    kind = number.lVal;
  }
  std::string qualified = Utf8(name);
  std::string uri = Utf8(namespace_uri);
  // The typed pointer from a create method is stored here as its base interface without a further
  // AddRef, so the one reference passes through to the caller. It stays null if the create method
  // fails.
  com::IXMLDOMNode* made = nullptr;
  com::HRESULT hr = com::E_INVALIDARG;
  switch (kind) {
    case com::NODE_ELEMENT:
    case com::NODE_ATTRIBUTE: {
      if (!ValidName(qualified)) return com::E_FAIL;
      // Without a namespace the plain create methods do the work; with one, the node is built
      // below and returned directly.
      if (uri.empty()) {
        if (kind == com::NODE_ELEMENT) {
          com::IXMLDOMElement* e = nullptr;
          hr = createElement(name, &e);
          made = e;
        } else {
          com::IXMLDOMAttribute* a = nullptr;
          hr = createAttribute(name, &a);
          made = a;
        }
        break;
      }
      // Splits at the first colon: "x:item" gives prefix "x" and local name "item", while "item"
      // gives an empty prefix and so a default namespace declaration.
      size_t colon = qualified.find(':');
      std::string prefix = colon == std::string::npos ? "" : qualified.substr(0, colon);
      std::string local = colon == std::string::npos ? qualified : qualified.substr(colon + 1);
      xmlNodePtr n;
      if (kind == com::NODE_ELEMENT) {
        n = xmlNewDocNode(tree_->doc, nullptr, X(local), nullptr);
        if (!n) return com::E_OUTOFMEMORY;
        // The declaration is attached to the new element itself, which owns it and frees it with
        // the node.
        xmlNsPtr ns = xmlNewNs(n, X(uri), prefix.empty() ? nullptr : X(prefix));
        xmlSetNs(n, ns);
      } else {
        // An attribute cannot own a namespace declaration and has no element yet that could, so
        // the namespace is made free-standing and kept by the tree.
        xmlNsPtr ns = xmlNewNs(nullptr, X(uri), prefix.empty() ? nullptr : X(prefix));
        if (!ns) return com::E_OUTOFMEMORY;
        // Stored before the attribute is allocated, so the namespace already has an owner if that
        // allocation fails.
        tree_->loose_namespaces.push_back(ns);
        n = reinterpret_cast<xmlNodePtr>(xmlNewDocProp(tree_->doc, X(local), nullptr));
        if (!n) return com::E_OUTOFMEMORY;
        n->ns = ns;
      }
      KeepOrphan(*tree_, n);
      return HandNode(n, node);
    }
    case com::NODE_TEXT: {
      com::IXMLDOMText* t = nullptr;
      // A text node has no name of its own, so the name argument is ignored; the node starts
      // without data. CDATA sections, comments and fragments below do the same.
      hr = createTextNode(nullptr, &t);
      made = t;
      break;
    }
    case com::NODE_CDATA_SECTION: {
      com::IXMLDOMCDATASection* c = nullptr;
      hr = createCDATASection(nullptr, &c);
      made = c;
      break;
    }
    case com::NODE_ENTITY_REFERENCE: {
      com::IXMLDOMEntityReference* r = nullptr;
      hr = createEntityReference(name, &r);
      made = r;
      break;
    }
    case com::NODE_PROCESSING_INSTRUCTION: {
      com::IXMLDOMProcessingInstruction* p = nullptr;
      // The name argument serves as the target, and the data is left for the caller to set.
      hr = createProcessingInstruction(name, nullptr, &p);
      made = p;
      break;
    }
    case com::NODE_COMMENT: {
      com::IXMLDOMComment* c = nullptr;
      hr = createComment(nullptr, &c);
      made = c;
      break;
    }
    case com::NODE_DOCUMENT_FRAGMENT: {
      com::IXMLDOMDocumentFragment* f = nullptr;
      hr = createDocumentFragment(&f);
      made = f;
      break;
    }
    // Entities, notations, documents and document types have valid numbers but cannot be created
    // this way, so they fail together with unknown kinds.
    default: return com::E_INVALIDARG;
  }
  *node = made;
  return hr;
}

com::HRESULT DomNode::nodeFromID(com::BSTR id, com::IXMLDOMNode** node) {
  if (!node) return com::E_INVALIDARG;
  *node = nullptr;
  QOR_DOCUMENT_ONLY();
  // The ID table yields the attribute that carries the ID, and the element wanted is its parent.
  // An unknown ID is no error: it gives S_FALSE and null.
  xmlAttrPtr a = xmlGetID(tree_->doc, X(Utf8(id)));
  if (!a || !a->parent || a->parent->type != XML_ELEMENT_NODE) return com::S_FALSE;
  return HandNode(a->parent, node);
}

// Settings.

com::HRESULT DomNode::get_async(com::VARIANT_BOOL* async) { return Bool(state().async, async); }
com::HRESULT DomNode::put_async(com::VARIANT_BOOL async) {
  // Any nonzero value counts as true, not just VARIANT_TRUE; the other boolean setters here do the
  // same.
  state().async = async != 0;
  return com::S_OK;
}
com::HRESULT DomNode::get_validateOnParse(com::VARIANT_BOOL* validate) {
  return Bool(state().validate_on_parse, validate);
}
com::HRESULT DomNode::put_validateOnParse(com::VARIANT_BOOL validate) {
  // The same field the "ValidateOnParse" property sets, so a change by either route shows in both.
  state().validate_on_parse = validate != 0;
  return com::S_OK;
}
// Kept and reported, but nothing outside is ever resolved.
com::HRESULT DomNode::get_resolveExternals(com::VARIANT_BOOL* resolve) {
  return Bool(state().resolve_externals, resolve);
}
com::HRESULT DomNode::put_resolveExternals(com::VARIANT_BOOL resolve) {
  state().resolve_externals = resolve != 0;
  return com::S_OK;
}
com::HRESULT DomNode::get_preserveWhiteSpace(com::VARIANT_BOOL* preserve) {
  return Bool(state().preserve_white_space, preserve);
}
com::HRESULT DomNode::put_preserveWhiteSpace(com::VARIANT_BOOL preserve) {
  state().preserve_white_space = preserve != 0;
  return com::S_OK;
}

com::HRESULT DomNode::put_onreadystatechange(com::VARIANT handler) {
  // VariantCopy releases the handler held before and takes a reference of its own on the new one,
  // so the caller keeps ownership of its argument.
  return com::VariantCopy(&state().on_ready_state_change, &handler);
}
com::HRESULT DomNode::put_ondataavailable(com::VARIANT handler) {
  return com::VariantCopy(&state().on_data_available, &handler);
}
// libxslt calls no one back for each node it transforms: only "no handler"
// is taken.
com::HRESULT DomNode::put_ontransformnode(com::VARIANT handler) {
  // "No handler" can arrive in three ways: VT_EMPTY, VT_NULL or an object type with a null
  // pointer. Each is stored as given.
  if (handler.vt != com::VT_EMPTY && handler.vt != com::VT_NULL &&
      !((handler.vt == com::VT_DISPATCH || handler.vt == com::VT_UNKNOWN) && !handler.punkVal))
    return com::E_NOTIMPL;
  return com::VariantCopy(&state().on_transform_node, &handler);
}

// Properties.

namespace {

// Accepts whatever converts to a boolean, such as a number. On failure *out keeps its value, so a
// bad argument leaves the setting as it was.
com::HRESULT BoolOf(const com::VARIANT& value, bool* out) {
  com::VARIANT b;
  com::VariantInit(&b);
  com::HRESULT hr = com::VariantChangeType(&b, &value, 0, com::VT_BOOL);
  if (com::FAILED(hr)) return com::E_INVALIDARG;
  *out = b.boolVal != 0;
  return com::S_OK;
}

// Negative numbers are refused along with values that do not convert; zero is accepted. As in
// BoolOf, a refused value changes nothing.
com::HRESULT LongOf(const com::VARIANT& value, com::LONG* out) {
  com::VARIANT n;
  com::VariantInit(&n);
  com::HRESULT hr = com::VariantChangeType(&n, &value, 0, com::VT_I4);
  if (com::FAILED(hr) || n.lVal < 0) return com::E_INVALIDARG;
  *out = n.lVal;
  return com::S_OK;
}

// Properties that are stored exactly as given, with no check or conversion of the value, and
// handed back by getProperty. setProperty and getProperty both walk this list, so a name added
// here works in both.
const char16_t* const kStoredProperties[] = {
    u"NewParser",       u"ServerHTTPRequest",        u"ForcedResync",   u"MultipleErrorMessages",
    u"UseInlineSchema", u"NormalizeAttributeValues", u"AllowXsltScript"};

}  // namespace

com::HRESULT DomNode::setProperty(com::BSTR name, com::VARIANT value) {
  QOR_DOCUMENT_ONLY();
  // Property names are compared exactly, including case, and a name that matches nothing ends in
  // E_INVALIDARG.
  std::u16string n(BstrView(name));
  DocumentState& s = state();
  if (n == u"SelectionLanguage") {
    com::VARIANT text;
    com::VariantInit(&text);
    if (com::FAILED(com::VariantChangeType(&text, &value, 0, com::VT_BSTR))) return com::E_INVALIDARG;
    // The result is taken before the string is cleared, since the view points into its memory.
    // "XPath" changes nothing, being the language already in use.
    bool xpath = BstrView(text.bstrVal) == u"XPath";
    bool pattern = BstrView(text.bstrVal) == u"XSLPattern";
    com::VariantClear(&text);
    // Selection is XPath only: libxml2 has no XSL Patterns.
    return xpath ? com::S_OK : pattern ? com::E_NOTIMPL : com::E_INVALIDARG;
  }
  if (n == u"SelectionNamespaces") {
    com::VARIANT text;
    com::VariantInit(&text);
    if (com::FAILED(com::VariantChangeType(&text, &value, 0, com::VT_BSTR))) return com::E_INVALIDARG;
    std::u16string v(BstrView(text.bstrVal));
    com::VariantClear(&text);
    // Parsed into a local map first, so a malformed list leaves both the old text and the old map
    // in place. The two fields are replaced together because getProperty returns the text while
    // the map holds its parsed form.
    NamespaceMap parsed;
    com::HRESULT hr = ParseSelectionNamespaces(Utf8(v), &parsed);
    if (com::FAILED(hr)) return hr;
    s.selection_namespaces = v;
    s.namespaces = std::move(parsed);
    return com::S_OK;
  }
  if (n == u"ResolveExternals") return BoolOf(value, &s.resolve_externals);
  if (n == u"ValidateOnParse") return BoolOf(value, &s.validate_on_parse);
  if (n == u"ProhibitDTD") return BoolOf(value, &s.prohibit_dtd);
  if (n == u"AllowDocumentFunction") return BoolOf(value, &s.allow_document_function);
  if (n == u"MaxElementDepth") return LongOf(value, &s.max_element_depth);
  if (n == u"MaxXMLSize") return LongOf(value, &s.max_xml_size);
  for (const char16_t* stored : kStoredProperties) {
    if (n == stored) {
      // The first use of a name creates its slot, and later ones overwrite it. An entry in the map
      // is how getProperty tells a property that was set from one that still has its default.
      com::VARIANT& slot = s.other_properties[n];
      return com::VariantCopy(&slot, &value);
    }
  }
  return com::E_INVALIDARG;
}

com::HRESULT DomNode::getProperty(com::BSTR name, com::VARIANT* value) {
  if (!value) return com::E_INVALIDARG;
  com::VariantInit(value);
  QOR_DOCUMENT_ONLY();
  std::u16string n(BstrView(name));
  DocumentState& s = state();
  // These three helpers fill the result VARIANT; this one sets vt last, so a failed allocation
  // leaves it empty.
  auto text = [value](std::u16string_view t) {
    value->bstrVal = AllocBstr(t);
    if (!value->bstrVal) return com::E_OUTOFMEMORY;
    value->vt = com::VT_BSTR;
    return com::S_OK;
  };
  auto flag = [value](bool b) {
    value->vt = com::VT_BOOL;
    value->boolVal = b ? com::VARIANT_TRUE : com::VARIANT_FALSE;
    return com::S_OK;
  };
  auto number = [value](com::LONG l) {
    value->vt = com::VT_I4;
    value->lVal = l;
    return com::S_OK;
  };
  // A constant, because setProperty accepts no other language.
  if (n == u"SelectionLanguage") return text(u"XPath");
  if (n == u"SelectionNamespaces") return text(s.selection_namespaces);
  if (n == u"ResolveExternals") return flag(s.resolve_externals);
  if (n == u"ValidateOnParse") return flag(s.validate_on_parse);
  if (n == u"ProhibitDTD") return flag(s.prohibit_dtd);
  if (n == u"AllowDocumentFunction") return flag(s.allow_document_function);
  if (n == u"MaxElementDepth") return number(s.max_element_depth);
  if (n == u"MaxXMLSize") return number(s.max_xml_size);
  for (const char16_t* stored : kStoredProperties) {
    if (n == stored) {
      auto it = s.other_properties.find(n);
      if (it != s.other_properties.end()) return com::VariantCopy(value, &it->second);
      // The default for a stored property that was never set: true for "ForcedResync" and false
      // for the rest.
      return flag(n == u"ForcedResync");
    }
  }
  return com::E_INVALIDARG;
}

// Schemas and validation.

com::HRESULT DomNode::get_namespaces(com::IXMLDOMSchemaCollection** namespaces) {
  if (!namespaces) return com::E_INVALIDARG;
  *namespaces = nullptr;
  QOR_DOCUMENT_ONLY();
  // The set filters out duplicates while the vector keeps the order in which the URIs were first
  // met.
  std::set<std::string> seen;
  std::vector<std::u16string> uris;
  std::vector<xmlNodePtr> stack;
  for (xmlNodePtr c = tree_->doc->children; c; c = c->next) stack.push_back(c);
  // Walks the tree with its own stack instead of recursion, so a deeply nested document does not
  // use up the call stack.
  while (!stack.empty()) {
    xmlNodePtr n = stack.back();
    stack.pop_back();
    if (n->type != XML_ELEMENT_NODE) continue;
    // Notes namespaces that an element or attribute name actually uses. A declaration that no name
    // refers to does not appear in the list.
    auto note = [&](xmlNsPtr ns) {
      if (ns && ns->href && seen.insert(C(ns->href)).second) uris.push_back(Utf16(ns->href));
    };
    note(n->ns);
    for (xmlAttrPtr a = n->properties; a; a = a->next) note(a->ns);
    // Children go on the stack last to first, so the first child is popped next and the walk
    // follows document order. For children a and b, b is pushed before a, and all of a's subtree
    // is done before b.
    for (xmlNodePtr c = n->last; c; c = c->prev) stack.push_back(c);
  }
  *namespaces = NewNamespaceList(std::move(uris));
  return com::S_OK;
}

com::HRESULT DomNode::get_schemas(com::VARIANT* schemas) {
  if (!schemas) return com::E_INVALIDARG;
  com::VariantInit(schemas);
  QOR_DOCUMENT_ONLY();
  // With no schemas attached the answer is VT_NULL and S_FALSE, not the empty VARIANT kept in the
  // state.
  if (state().schemas.vt == com::VT_EMPTY) {
    schemas->vt = com::VT_NULL;
    return com::S_FALSE;
  }
  return com::VariantCopy(schemas, &state().schemas);
}

com::HRESULT DomNode::putref_schemas(com::VARIANT schemas) {
  QOR_DOCUMENT_ONLY();
  const com::VARIANT* v = &schemas;
  // Script callers may pass a variable by reference, so one level of indirection is followed.
  if (v->vt == (com::VT_BYREF | com::VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  // An empty, null or null-object value detaches the current schemas.
  if (v->vt == com::VT_EMPTY || v->vt == com::VT_NULL ||
      ((v->vt == com::VT_UNKNOWN || v->vt == com::VT_DISPATCH) && !v->punkVal))
    return com::VariantClear(&state().schemas);
  if (v->vt != com::VT_UNKNOWN && v->vt != com::VT_DISPATCH) return com::E_INVALIDARG;
  com::IXMLDOMSchemaCollection* collection = nullptr;
  // Asked for before the old value is cleared, so an object that is not a schema collection leaves
  // the attached one in place.
  if (com::FAILED(v->punkVal->QueryInterface(com::IID_IXMLDOMSchemaCollection,
                                             reinterpret_cast<void**>(&collection))))
    return com::E_INVALIDARG;
  com::VariantClear(&state().schemas);
  state().schemas.vt = com::VT_DISPATCH;
  state().schemas.pdispVal = collection;  // the reference QueryInterface took
  return com::S_OK;
}

// Returns S_OK for a valid document, S_FALSE with *error filled for an invalid one, and a failure
// code if the check could not be run. `required` decides the case of a document with neither DTD
// rules nor schemas: an error if true, S_OK if false.
com::HRESULT DomNode::Validate(xmlDocPtr doc, bool required, ParseErrorRecord* error) {
  *error = ParseErrorRecord();
  error->url = state().url;
  // Checked first, so a document without a root gets this message whatever DTD or schemas it has.
  if (!RootOf(doc)) {
    error->code = com::E_FAIL;
    error->reason = u"The document has no document element to validate.\r\n";
    return com::S_FALSE;
  }
  // Records whether at least one check took place, so that a pass can be told from nothing to
  // check against.
  bool any = false;
  if (DtdDeclaresElements(doc)) {
    any = true;
    // Has to exist before the validation starts in order to collect its messages, and lasts until
    // the end of this block, where First() is still needed.
    ErrorCapture capture;
    xmlValidCtxtPtr ctxt = xmlNewValidCtxt();
    if (!ctxt) return com::E_OUTOFMEMORY;
    int ok = xmlValidateDtd(ctxt, doc, doc->intSubset);
    xmlFreeValidCtxt(ctxt);
    if (!ok) {
      // One error can cause many more, and the record has room for one, so the first is reported.
      // The fallback covers a failure that left no message behind.
      const CapturedError* first = capture.First();
      CapturedError fallback;
      fallback.code = XML_DTD_UNKNOWN_ELEM;
      fallback.message = "The document is not valid against its DTD.";
      FillParseError(first ? *first : fallback, u"", state().url, error);
      return com::S_FALSE;
    }
  }
  if (state().schemas.vt == com::VT_DISPATCH && state().schemas.pdispVal) {
    any = true;
    // Reached when the DTD check passed or did not apply, so a document with both has to satisfy
    // both.
    com::HRESULT hr = ValidateWithSchemas(state().schemas.pdispVal, doc, error);
    if (hr != com::S_OK) {
      // A URL already set by the schema check is kept; the document's own is filled in where there
      // is none.
      if (error->url.empty()) error->url = state().url;
      return hr;
    }
  }
  if (!any && required) {
    error->code = com::E_FAIL;
    error->reason = u"There is no DTD or schema to validate the document against.\r\n";
    return com::S_FALSE;
  }
  return com::S_OK;
}

com::HRESULT DomNode::validate(com::IXMLDOMParseError** error) {
  if (!error) return com::E_INVALIDARG;
  *error = nullptr;
  QOR_DOCUMENT_ONLY();
  ParseErrorRecord record;
  // An explicit request must have something to validate against, hence `true`.
  com::HRESULT hr = Validate(tree_->doc, true, &record);
  // An invalid document is S_FALSE, which is not a failure code, so it goes on to get an error
  // object. A valid document gets one too, with no error in it, and the caller can read the result
  // from either the object or the return value.
  if (com::FAILED(hr)) return hr;
  *error = NewParseError(record);
  return hr;
}

}  // namespace xml
}  // namespace qor_platform
