/*
 * Builds, loads, saves and configures XML documents through the held document interface. Arguments
 * are first turned into TextArg or VariantArg locals, which own the converted text or moved
 * variant until the method ends, whether it returns or throws. The COM call then fills a local
 * result, and Check raises before that result is used if the call failed. The arguments come
 * before Held, so a conversion failure is reported ahead of an empty wrapper. Members common to
 * both document interfaces are templates; those only CXMLDOMDocument2 has follow at the end.
 */
#include "base/xml/dom_document.h"

#include "base/xml/com_call_internal.h"
#include "base/xml/msxml_wrappers.h"

namespace qor_base {

using namespace xml_call;  // NOLINT: the call helpers are this file's vocabulary

// A document without a DTD answers S_FALSE, which passes Check, so the result is an empty wrapper
// and no exception.
template <class I>
CXMLDOMDocumentType XmlDocumentMembers<I>::GetDoctype() {
  CXMLDOMDocumentType out;
  Check(Held(*this)->get_doctype(&out));
  return out;
}

template <class I>
CXMLDOMImplementation XmlDocumentMembers<I>::GetImplementation() {
  CXMLDOMImplementation out;
  Check(Held(*this)->get_implementation(&out));
  return out;
}

// Before a root element exists the answer is S_FALSE as well, and the returned wrapper is empty.
template <class I>
CXMLDOMElement XmlDocumentMembers<I>::GetDocumentElement() {
  CXMLDOMElement out;
  Check(Held(*this)->get_documentElement(&out));
  return out;
}

// The raw pointer is passed on as it is; no reference is taken or released here.
template <class I>
void XmlDocumentMembers<I>::SetRefDocumentElement(com::IXMLDOMElement* element) {
  Check(Held(*this)->putref_documentElement(element));
}

template <class I>
CXMLDOMElement XmlDocumentMembers<I>::CreateElement(const char* tag_name) {
  TextArg name(tag_name);
  CXMLDOMElement out;
  Check(Held(*this)->createElement(name.get(), &out));
  return out;
}

template <class I>
CXMLDOMDocumentFragment XmlDocumentMembers<I>::CreateDocumentFragment() {
  CXMLDOMDocumentFragment out;
  Check(Held(*this)->createDocumentFragment(&out));
  return out;
}

template <class I>
CXMLDOMText XmlDocumentMembers<I>::CreateTextNode(const char* data) {
  TextArg d(data);
  CXMLDOMText out;
  Check(Held(*this)->createTextNode(d.get(), &out));
  return out;
}

template <class I>
CXMLDOMComment XmlDocumentMembers<I>::CreateComment(const char* data) {
  TextArg d(data);
  CXMLDOMComment out;
  Check(Held(*this)->createComment(d.get(), &out));
  return out;
}

template <class I>
CXMLDOMCDATASection XmlDocumentMembers<I>::CreateCDATASection(const char* data) {
  TextArg d(data);
  CXMLDOMCDATASection out;
  Check(Held(*this)->createCDATASection(d.get(), &out));
  return out;
}

// If converting the data throws, the target's BSTR is still freed, because t is already a complete
// object.
template <class I>
CXMLDOMProcessingInstruction XmlDocumentMembers<I>::CreateProcessingInstruction(const char* target,
                                                                                const char* data) {
  TextArg t(target);
  TextArg d(data);
  CXMLDOMProcessingInstruction out;
  Check(Held(*this)->createProcessingInstruction(t.get(), d.get(), &out));
  return out;
}

template <class I>
CXMLDOMAttribute XmlDocumentMembers<I>::CreateAttribute(const char* name) {
  TextArg n(name);
  CXMLDOMAttribute out;
  Check(Held(*this)->createAttribute(n.get(), &out));
  return out;
}

// The name goes in bare: "amp", not the name with its ampersand and semicolon.
template <class I>
CXMLDOMEntityReference XmlDocumentMembers<I>::CreateEntityReference(const char* name) {
  TextArg n(name);
  CXMLDOMEntityReference out;
  Check(Held(*this)->createEntityReference(n.get(), &out));
  return out;
}

template <class I>
CXMLDOMNodeList XmlDocumentMembers<I>::GetElementsByTagName(const char* tag_name) {
  TextArg n(tag_name);
  CXMLDOMNodeList out;
  Check(Held(*this)->getElementsByTagName(n.get(), &out));
  return out;
}

// The type may be a node type number or its name, so 1 and "element" both ask for an element. A
// null namespace becomes empty text, which means no namespace. The variant is taken over first,
// and its content is released even when one of the two text conversions throws.
template <class I>
CXMLDOMNode XmlDocumentMembers<I>::CreateNode(com::_variant_t type, const char* name,
                                              const char* namespace_uri) {
  VariantArg t(type);
  TextArg n(name);
  TextArg ns(namespace_uri);
  CXMLDOMNode out;
  Check(Held(*this)->createNode(t.get(), n.get(), ns.get(), &out));
  return out;
}

// An ID that no node carries gives an empty wrapper, since S_FALSE is not a failure to Check.
template <class I>
CXMLDOMNode XmlDocumentMembers<I>::NodeFromID(const char* id) {
  TextArg i(id);
  CXMLDOMNode out;
  Check(Held(*this)->nodeFromID(i.get(), &out));
  return out;
}

// The flag starts as false, so 0 is returned unless the call reports success. With async on, the
// call can return before parsing has ended, and GetReadyState then tells how far it has come.
template <class I>
int XmlDocumentMembers<I>::Load(com::_variant_t source) {
  VariantArg s(source);
  com::VARIANT_BOOL out = com::VARIANT_FALSE;
  Check(Held(*this)->load(s.get(), &out));
  return Flag(out);
}

// The value 4 means that loading has completed, whether or not the text was well formed.
template <class I>
int32_t XmlDocumentMembers<I>::GetReadyState() {
  com::LONG out = 0;
  Check(Held(*this)->get_readyState(&out));
  return out;
}

template <class I>
CXMLDOMParseError XmlDocumentMembers<I>::GetParseError() {
  CXMLDOMParseError out;
  Check(Held(*this)->get_parseError(&out));
  return out;
}

template <class I>
mfc::CString XmlDocumentMembers<I>::GetUrl() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_url(&out));
  return TakeText(out);
}

template <class I>
int XmlDocumentMembers<I>::GetAsync() {
  com::VARIANT_BOOL out = com::VARIANT_FALSE;
  Check(Held(*this)->get_async(&out));
  return Flag(out);
}

// The cast keeps the low 16 bits: 0 and -1 pass unchanged, 1 stays 1, and 65536 would become 0.
// Set this before Load, as it decides how that call behaves.
template <class I>
void XmlDocumentMembers<I>::SetAsync(int async) {
  Check(Held(*this)->put_async(static_cast<com::VARIANT_BOOL>(async)));
}

template <class I>
void XmlDocumentMembers<I>::Abort() {
  Check(Held(*this)->abort());
}

// The parser is given UTF-16 converted from GBK, so text in another encoding, such as UTF-8 with
// non-ASCII characters, is garbled before parsing starts. Null is parsed as empty text.
template <class I>
int XmlDocumentMembers<I>::LoadXML(const char* xml) {
  TextArg text(xml);
  com::VARIANT_BOOL out = com::VARIANT_FALSE;
  Check(Held(*this)->loadXML(text.get(), &out));
  return Flag(out);
}

// A path inside the variant does not pass through TextArg, so its conversion to UTF-16 is up to
// whoever built the variant.
template <class I>
void XmlDocumentMembers<I>::Save(com::_variant_t destination) {
  VariantArg d(destination);
  Check(Held(*this)->save(d.get()));
}

template <class I>
int XmlDocumentMembers<I>::GetValidateOnParse() {
  com::VARIANT_BOOL out = com::VARIANT_FALSE;
  Check(Held(*this)->get_validateOnParse(&out));
  return Flag(out);
}

// Takes effect on the next parse; a document already loaded is checked with
// CXMLDOMDocument2::Validate. The value is narrowed as in SetAsync.
template <class I>
void XmlDocumentMembers<I>::SetValidateOnParse(int validate) {
  Check(Held(*this)->put_validateOnParse(static_cast<com::VARIANT_BOOL>(validate)));
}

template <class I>
int XmlDocumentMembers<I>::GetResolveExternals() {
  com::VARIANT_BOOL out = com::VARIANT_FALSE;
  Check(Held(*this)->get_resolveExternals(&out));
  return Flag(out);
}

template <class I>
void XmlDocumentMembers<I>::SetResolveExternals(int resolve) {
  Check(Held(*this)->put_resolveExternals(static_cast<com::VARIANT_BOOL>(resolve)));
}

template <class I>
int XmlDocumentMembers<I>::GetPreserveWhiteSpace() {
  com::VARIANT_BOOL out = com::VARIANT_FALSE;
  Check(Held(*this)->get_preserveWhiteSpace(&out));
  return Flag(out);
}

// Must be set before loading to keep white-space-only text between elements, because the parser
// drops it while building the tree.
template <class I>
void XmlDocumentMembers<I>::SetPreserveWhiteSpace(int preserve) {
  Check(Held(*this)->put_preserveWhiteSpace(static_cast<com::VARIANT_BOOL>(preserve)));
}

// The handler's reference is moved into h and released when the method ends. By COM rules the
// document takes its own reference if it keeps the handler, so the caller need not keep one for
// it.
template <class I>
void XmlDocumentMembers<I>::SetOnreadystatechange(com::_variant_t handler) {
  VariantArg h(handler);
  Check(Held(*this)->put_onreadystatechange(h.get()));
}

template <class I>
void XmlDocumentMembers<I>::SetOndataavailable(com::_variant_t handler) {
  VariantArg h(handler);
  Check(Held(*this)->put_ondataavailable(h.get()));
}

template <class I>
void XmlDocumentMembers<I>::SetOntransformnode(com::_variant_t handler) {
  VariantArg h(handler);
  Check(Held(*this)->put_ontransformnode(h.get()));
}

// Both instantiations need the bodies above. A member added to the template must be defined before
// this point, or it is not emitted for either interface.
template class XmlDocumentMembers<com::IXMLDOMDocument>;
template class XmlDocumentMembers<com::IXMLDOMDocument2>;

CXMLDOMDocument::~CXMLDOMDocument() = default;
CXMLDOMDocument2::~CXMLDOMDocument2() = default;

CXMLDOMSchemaCollection CXMLDOMDocument2::GetNamespaces() {
  CXMLDOMSchemaCollection out;
  Check(Held(*this)->get_namespaces(&out));
  return out;
}

// The VARIANT may hold an interface reference, which the caller releases with VariantClear.
com::VARIANT CXMLDOMDocument2::GetSchemas() {
  com::VARIANT out = EmptyVariant();
  Check(Held(*this)->get_schemas(&out));
  return out;
}

void CXMLDOMDocument2::SetRefSchemas(com::_variant_t schemas) {
  VariantArg s(schemas);
  Check(Held(*this)->putref_schemas(s.get()));
}

// An invalid document is answered with S_FALSE, which Check passes. The verdict is therefore in
// the returned parse error, and an exception means the check itself could not be made.
CXMLDOMParseError CXMLDOMDocument2::Validate() {
  CXMLDOMParseError out;
  Check(Held(*this)->validate(&out));
  return out;
}

// Settings can change other members: "SelectionLanguage" set to "XPath" decides how SelectNodes
// and SelectSingleNode read their queries.
void CXMLDOMDocument2::SetProperty(const char* name, com::_variant_t value) {
  TextArg n(name);
  VariantArg v(value);
  Check(Held(*this)->setProperty(n.get(), v.get()));
}

// The caller owns the returned VARIANT and clears it.
com::VARIANT CXMLDOMDocument2::GetProperty(const char* name) {
  TextArg n(name);
  com::VARIANT out = EmptyVariant();
  Check(Held(*this)->getProperty(n.get(), &out));
  return out;
}

}  // namespace qor_base
