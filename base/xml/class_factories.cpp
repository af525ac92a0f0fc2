/*
 * Creates XML documents, schema caches, templates and HTTP requests by class id. A factory method
 * hands its class's m_ClsId and the caller's outer and context to one of two helpers: CreateRaw,
 * which asks for an interface and returns an owned pointer, or Create, which puts that pointer
 * into a wrapper. Both share one failure path, CComException::Throw, so a failed creation is not
 * reported as null. The methods keep no state between calls and differ only in class id and result
 * type.
 */
#include "base/xml/class_factories.h"

#include "base/xml/dom_node_list.h"
#include "base/xml/dom_parse_error.h"

namespace qor_base {

namespace {

// Anything but S_OK raises.
template <class I>
I* CreateRaw(com::REFCLSID clsid, com::IUnknown* outer, com::DWORD context) {
  // Starts as null so that the failure path can tell whether the creation stored an object.
  I* p = nullptr;
  com::HRESULT hr = com::CoCreateInstance(clsid, outer, context, I::kIid, reinterpret_cast<void**>(&p));
  // The comparison is with S_OK and not a test for failure codes, so other success codes such as
  // S_FALSE raise as well.
  if (hr != com::S_OK) {
    // With such a code an object may have been delivered; its reference is given up here, as the
    // caller gets no pointer to release.
    if (p) p->Release();
    // Control must not come back from Throw: p may already be released, and the return below would
    // hand it out.
    CComException::Throw(hr);
  }
  // The reference obtained by the creation passes to the caller.
  return p;
}

template <class W>
W Create(com::REFCLSID clsid, com::IUnknown* outer, com::DWORD context) {
  // Default-constructed first, because the next line derives the interface type from it.
  W wrapper;
  // The wrapper's own GetP decides which interface is requested: its pointer type without the
  // pointer becomes I, so the id asked for always fits what Attach receives. GetP is not called
  // here, as decltype looks only at its type. CreateRaw finishes before Attach starts, so when it
  // throws, Attach never runs.
  wrapper.Attach(CreateRaw<std::remove_pointer_t<decltype(wrapper.GetP())>>(clsid, outer, context), 0);
  return wrapper;
}

}  // namespace

// Each m_ClsId is a copy of the com constant, set up with this unit's static data. The order of
// such set-up between units is not fixed, so initialisers of static objects elsewhere should not
// depend on it.
const com::CLSID CDOMDocumentClass::m_ClsId = com::CLSID_DOMDocument;
CXMLDOMDocument2 CDOMDocumentClass::CreateXMLDOMDocument2(com::IUnknown* outer, com::DWORD context) {
  return Create<CXMLDOMDocument2>(m_ClsId, outer, context);
}
// The event interface has no wrapper here, hence CreateRaw and a pointer the caller must release.
// It takes the same route as the document interface, with a different interface id on the same
// class id.
com::XMLDOMDocumentEvents* CDOMDocumentClass::CreateXMLDOMDocumentEvents(com::IUnknown* outer,
                                                                         com::DWORD context) {
  return CreateRaw<com::XMLDOMDocumentEvents>(m_ClsId, outer, context);
}

// From here on the document classes repeat the pair above. When adding or copying one, change the
// id in the definition of m_ClsId; the method bodies name m_ClsId without a class, so they pick up
// the one of their own class.
const com::CLSID CDOMDocument26Class::m_ClsId = com::CLSID_DOMDocument26;
CXMLDOMDocument2 CDOMDocument26Class::CreateXMLDOMDocument2(com::IUnknown* outer, com::DWORD context) {
  return Create<CXMLDOMDocument2>(m_ClsId, outer, context);
}
com::XMLDOMDocumentEvents* CDOMDocument26Class::CreateXMLDOMDocumentEvents(com::IUnknown* outer,
                                                                           com::DWORD context) {
  return CreateRaw<com::XMLDOMDocumentEvents>(m_ClsId, outer, context);
}

const com::CLSID CDOMDocument30Class::m_ClsId = com::CLSID_DOMDocument30;
CXMLDOMDocument2 CDOMDocument30Class::CreateXMLDOMDocument2(com::IUnknown* outer, com::DWORD context) {
  return Create<CXMLDOMDocument2>(m_ClsId, outer, context);
}
com::XMLDOMDocumentEvents* CDOMDocument30Class::CreateXMLDOMDocumentEvents(com::IUnknown* outer,
                                                                           com::DWORD context) {
  return CreateRaw<com::XMLDOMDocumentEvents>(m_ClsId, outer, context);
}

const com::CLSID CDOMDocument40Class::m_ClsId = com::CLSID_DOMDocument40;
CXMLDOMDocument2 CDOMDocument40Class::CreateXMLDOMDocument2(com::IUnknown* outer, com::DWORD context) {
  return Create<CXMLDOMDocument2>(m_ClsId, outer, context);
}
com::XMLDOMDocumentEvents* CDOMDocument40Class::CreateXMLDOMDocumentEvents(com::IUnknown* outer,
                                                                           com::DWORD context) {
  return CreateRaw<com::XMLDOMDocumentEvents>(m_ClsId, outer, context);
}

// Every document class asks for the interface behind CXMLDOMDocument2, this one too, so callers
// can change the version without changing the type they hold.
const com::CLSID CDOMDocument60Class::m_ClsId = com::CLSID_DOMDocument60;
CXMLDOMDocument2 CDOMDocument60Class::CreateXMLDOMDocument2(com::IUnknown* outer, com::DWORD context) {
  return Create<CXMLDOMDocument2>(m_ClsId, outer, context);
}
com::XMLDOMDocumentEvents* CDOMDocument60Class::CreateXMLDOMDocumentEvents(com::IUnknown* outer,
                                                                           com::DWORD context) {
  return CreateRaw<com::XMLDOMDocumentEvents>(m_ClsId, outer, context);
}

// The free-threaded documents come back in the same wrapper as the plain ones; only the class id
// tells them apart, and nothing in the result type shows which kind was created.
const com::CLSID CFreeThreadedDOMDocumentClass::m_ClsId = com::CLSID_FreeThreadedDOMDocument;
CXMLDOMDocument2 CFreeThreadedDOMDocumentClass::CreateXMLDOMDocument2(com::IUnknown* outer,
                                                                      com::DWORD context) {
  return Create<CXMLDOMDocument2>(m_ClsId, outer, context);
}
com::XMLDOMDocumentEvents* CFreeThreadedDOMDocumentClass::CreateXMLDOMDocumentEvents(com::IUnknown* outer,
                                                                                     com::DWORD context) {
  return CreateRaw<com::XMLDOMDocumentEvents>(m_ClsId, outer, context);
}

const com::CLSID CFreeThreadedDOMDocument26Class::m_ClsId = com::CLSID_FreeThreadedDOMDocument26;
CXMLDOMDocument2 CFreeThreadedDOMDocument26Class::CreateXMLDOMDocument2(com::IUnknown* outer,
                                                                        com::DWORD context) {
  return Create<CXMLDOMDocument2>(m_ClsId, outer, context);
}
com::XMLDOMDocumentEvents* CFreeThreadedDOMDocument26Class::CreateXMLDOMDocumentEvents(
    com::IUnknown* outer, com::DWORD context) {
  return CreateRaw<com::XMLDOMDocumentEvents>(m_ClsId, outer, context);
}

const com::CLSID CFreeThreadedDOMDocument30Class::m_ClsId = com::CLSID_FreeThreadedDOMDocument30;
CXMLDOMDocument2 CFreeThreadedDOMDocument30Class::CreateXMLDOMDocument2(com::IUnknown* outer,
                                                                        com::DWORD context) {
  return Create<CXMLDOMDocument2>(m_ClsId, outer, context);
}
com::XMLDOMDocumentEvents* CFreeThreadedDOMDocument30Class::CreateXMLDOMDocumentEvents(
    com::IUnknown* outer, com::DWORD context) {
  return CreateRaw<com::XMLDOMDocumentEvents>(m_ClsId, outer, context);
}

const com::CLSID CFreeThreadedDOMDocument40Class::m_ClsId = com::CLSID_FreeThreadedDOMDocument40;
CXMLDOMDocument2 CFreeThreadedDOMDocument40Class::CreateXMLDOMDocument2(com::IUnknown* outer,
                                                                        com::DWORD context) {
  return Create<CXMLDOMDocument2>(m_ClsId, outer, context);
}
com::XMLDOMDocumentEvents* CFreeThreadedDOMDocument40Class::CreateXMLDOMDocumentEvents(
    com::IUnknown* outer, com::DWORD context) {
  return CreateRaw<com::XMLDOMDocumentEvents>(m_ClsId, outer, context);
}

// Schema caches have a single factory method each, with no event interface beside it.
const com::CLSID CXMLSchemaCacheClass::m_ClsId = com::CLSID_XMLSchemaCache;
CXMLDOMSchemaCollection CXMLSchemaCacheClass::CreateXMLDOMSchemaCollection(com::IUnknown* outer,
                                                                           com::DWORD context) {
  return Create<CXMLDOMSchemaCollection>(m_ClsId, outer, context);
}

const com::CLSID CXMLSchemaCache26Class::m_ClsId = com::CLSID_XMLSchemaCache26;
CXMLDOMSchemaCollection CXMLSchemaCache26Class::CreateXMLDOMSchemaCollection(com::IUnknown* outer,
                                                                             com::DWORD context) {
  return Create<CXMLDOMSchemaCollection>(m_ClsId, outer, context);
}

const com::CLSID CXMLSchemaCache30Class::m_ClsId = com::CLSID_XMLSchemaCache30;
CXMLDOMSchemaCollection CXMLSchemaCache30Class::CreateXMLDOMSchemaCollection(com::IUnknown* outer,
                                                                             com::DWORD context) {
  return Create<CXMLDOMSchemaCollection>(m_ClsId, outer, context);
}

const com::CLSID CXMLSchemaCache40Class::m_ClsId = com::CLSID_XMLSchemaCache40;
// Version 40 differs from the other caches: it asks for the interface of CXMLDOMSchemaCollection2,
// so its method has another name and another result type.
CXMLDOMSchemaCollection2 CXMLSchemaCache40Class::CreateXMLDOMSchemaCollection2(com::IUnknown* outer,
                                                                               com::DWORD context) {
  return Create<CXMLDOMSchemaCollection2>(m_ClsId, outer, context);
}

// The four template classes share one wrapper type, so they are interchangeable for code that only
// holds a CXSLTemplate.
const com::CLSID CXSLTemplateClass::m_ClsId = com::CLSID_XSLTemplate;
CXSLTemplate CXSLTemplateClass::CreateXSLTemplate(com::IUnknown* outer, com::DWORD context) {
  return Create<CXSLTemplate>(m_ClsId, outer, context);
}

const com::CLSID CXSLTemplate26Class::m_ClsId = com::CLSID_XSLTemplate26;
CXSLTemplate CXSLTemplate26Class::CreateXSLTemplate(com::IUnknown* outer, com::DWORD context) {
  return Create<CXSLTemplate>(m_ClsId, outer, context);
}

const com::CLSID CXSLTemplate30Class::m_ClsId = com::CLSID_XSLTemplate30;
CXSLTemplate CXSLTemplate30Class::CreateXSLTemplate(com::IUnknown* outer, com::DWORD context) {
  return Create<CXSLTemplate>(m_ClsId, outer, context);
}

const com::CLSID CXSLTemplate40Class::m_ClsId = com::CLSID_XSLTemplate40;
CXSLTemplate CXSLTemplate40Class::CreateXSLTemplate(com::IUnknown* outer, com::DWORD context) {
  return Create<CXSLTemplate>(m_ClsId, outer, context);
}

// Client-side requests are returned in a wrapper, in contrast to the server requests below.
const com::CLSID CXMLHTTPClass::m_ClsId = com::CLSID_XMLHTTP;
CXMLHTTPRequest CXMLHTTPClass::CreateXMLHTTPRequest(com::IUnknown* outer, com::DWORD context) {
  return Create<CXMLHTTPRequest>(m_ClsId, outer, context);
}

const com::CLSID CXMLHTTP26Class::m_ClsId = com::CLSID_XMLHTTP26;
CXMLHTTPRequest CXMLHTTP26Class::CreateXMLHTTPRequest(com::IUnknown* outer, com::DWORD context) {
  return Create<CXMLHTTPRequest>(m_ClsId, outer, context);
}

const com::CLSID CXMLHTTP30Class::m_ClsId = com::CLSID_XMLHTTP30;
CXMLHTTPRequest CXMLHTTP30Class::CreateXMLHTTPRequest(com::IUnknown* outer, com::DWORD context) {
  return Create<CXMLHTTPRequest>(m_ClsId, outer, context);
}

const com::CLSID CXMLHTTP40Class::m_ClsId = com::CLSID_XMLHTTP40;
CXMLHTTPRequest CXMLHTTP40Class::CreateXMLHTTPRequest(com::IUnknown* outer, com::DWORD context) {
  return Create<CXMLHTTPRequest>(m_ClsId, outer, context);
}

// The server request goes out as a raw interface pointer. Unlike CXMLHTTPRequest results, it has
// to be released by the caller on every path, including those left by an exception.
const com::CLSID CServerXMLHTTPClass::m_ClsId = com::CLSID_ServerXMLHTTP;
com::IServerXMLHTTPRequest2* CServerXMLHTTPClass::CreateServerXMLHTTPRequest2(com::IUnknown* outer,
                                                                              com::DWORD context) {
  return CreateRaw<com::IServerXMLHTTPRequest2>(m_ClsId, outer, context);
}

const com::CLSID CServerXMLHTTP30Class::m_ClsId = com::CLSID_ServerXMLHTTP30;
com::IServerXMLHTTPRequest2* CServerXMLHTTP30Class::CreateServerXMLHTTPRequest2(com::IUnknown* outer,
                                                                                com::DWORD context) {
  return CreateRaw<com::IServerXMLHTTPRequest2>(m_ClsId, outer, context);
}

// The id chosen here is the only difference from the two server request classes above; all of them
// request IServerXMLHTTPRequest2.
const com::CLSID CServerXMLHTTP40Class::m_ClsId = com::CLSID_ServerXMLHTTP40;
com::IServerXMLHTTPRequest2* CServerXMLHTTP40Class::CreateServerXMLHTTPRequest2(com::IUnknown* outer,
                                                                                com::DWORD context) {
  return CreateRaw<com::IServerXMLHTTPRequest2>(m_ClsId, outer, context);
}

}  // namespace qor_base
