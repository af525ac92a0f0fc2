// The class factories of the XML objects, one class per published class id
// (in the version the name carries; no number: the version-independent
// class). Each creates its object through the class registry
// (platform/com/class_registry.h) and raises CComException* with the
// creation's HRESULT for anything but S_OK: a class that is not registered,
// an outer object, an interface the object lacks (the document does not hand
// out its event interface: E_NOINTERFACE). The caller owns what a raw
// pointer result holds and releases it.
#pragma once

#include "base/xml/dom_document.h"
#include "base/xml/http_request.h"
#include "base/xml/schema_collection.h"
#include "base/xml/xsl_template.h"
#include "platform/com/msxml.h"
#include "qor_base_export.h"

namespace qor_base {

// Has static members only, so it is used by name and needs no instance. The other factory classes
// follow the same pattern.
class QOR_BASE_API CDOMDocumentClass {
 public:
  // Public, so code that needs an interface without a method here can pass the id to
  // com::CoCreateInstance itself; checking the result and releasing the pointer are then up to
  // that code.
  static const com::CLSID m_ClsId;
  // The new document arrives inside the wrapper, so there is no raw pointer to look after.
  // `context` is handed on to the creation call unchanged.
  static CXMLDOMDocument2 CreateXMLDOMDocument2(com::IUnknown* outer, com::DWORD context);
  // Failure arrives as an exception and not as null, so a null test after the call does not
  // replace a handler for CComException*.
  static com::XMLDOMDocumentEvents* CreateXMLDOMDocumentEvents(com::IUnknown* outer, com::DWORD context);
};

// Has the same two methods and result types as CDOMDocumentClass. A caller picks the version by
// class name alone, and a version that is not registered shows up only when a method is called.
class QOR_BASE_API CDOMDocument26Class {
 public:
  static const com::CLSID m_ClsId;
  static CXMLDOMDocument2 CreateXMLDOMDocument2(com::IUnknown* outer, com::DWORD context);
  static com::XMLDOMDocumentEvents* CreateXMLDOMDocumentEvents(com::IUnknown* outer, com::DWORD context);
};

class QOR_BASE_API CDOMDocument30Class {
 public:
  static const com::CLSID m_ClsId;
  static CXMLDOMDocument2 CreateXMLDOMDocument2(com::IUnknown* outer, com::DWORD context);
  static com::XMLDOMDocumentEvents* CreateXMLDOMDocumentEvents(com::IUnknown* outer, com::DWORD context);
};

class QOR_BASE_API CDOMDocument40Class {
 public:
  static const com::CLSID m_ClsId;
  static CXMLDOMDocument2 CreateXMLDOMDocument2(com::IUnknown* outer, com::DWORD context);
  static com::XMLDOMDocumentEvents* CreateXMLDOMDocumentEvents(com::IUnknown* outer, com::DWORD context);
};

// Documents are the only objects with a version 60 class here. Code that combines a document with
// a template or a schema cache has to choose a version that offers both, such as 40.
class QOR_BASE_API CDOMDocument60Class {
 public:
  static const com::CLSID m_ClsId;
  static CXMLDOMDocument2 CreateXMLDOMDocument2(com::IUnknown* outer, com::DWORD context);
  static com::XMLDOMDocumentEvents* CreateXMLDOMDocumentEvents(com::IUnknown* outer, com::DWORD context);
};

// In MSXML the free-threaded documents are the ones meant to be shared between threads. The
// methods and result types equal those of the plain document classes, so the choice shows only
// where the object is created.
class QOR_BASE_API CFreeThreadedDOMDocumentClass {
 public:
  static const com::CLSID m_ClsId;
  static CXMLDOMDocument2 CreateXMLDOMDocument2(com::IUnknown* outer, com::DWORD context);
  static com::XMLDOMDocumentEvents* CreateXMLDOMDocumentEvents(com::IUnknown* outer, com::DWORD context);
};

class QOR_BASE_API CFreeThreadedDOMDocument26Class {
 public:
  static const com::CLSID m_ClsId;
  static CXMLDOMDocument2 CreateXMLDOMDocument2(com::IUnknown* outer, com::DWORD context);
  static com::XMLDOMDocumentEvents* CreateXMLDOMDocumentEvents(com::IUnknown* outer, com::DWORD context);
};

class QOR_BASE_API CFreeThreadedDOMDocument30Class {
 public:
  static const com::CLSID m_ClsId;
  static CXMLDOMDocument2 CreateXMLDOMDocument2(com::IUnknown* outer, com::DWORD context);
  static com::XMLDOMDocumentEvents* CreateXMLDOMDocumentEvents(com::IUnknown* outer, com::DWORD context);
};

// The highest free-threaded version here; there is no counterpart to CDOMDocument60Class.
class QOR_BASE_API CFreeThreadedDOMDocument40Class {
 public:
  static const com::CLSID m_ClsId;
  static CXMLDOMDocument2 CreateXMLDOMDocument2(com::IUnknown* outer, com::DWORD context);
  static com::XMLDOMDocumentEvents* CreateXMLDOMDocumentEvents(com::IUnknown* outer, com::DWORD context);
};

// The unnumbered class and versions 26 and 30 return CXMLDOMSchemaCollection; version 40 does not.
class QOR_BASE_API CXMLSchemaCacheClass {
 public:
  static const com::CLSID m_ClsId;
  static CXMLDOMSchemaCollection CreateXMLDOMSchemaCollection(com::IUnknown* outer, com::DWORD context);
};

class QOR_BASE_API CXMLSchemaCache26Class {
 public:
  static const com::CLSID m_ClsId;
  static CXMLDOMSchemaCollection CreateXMLDOMSchemaCollection(com::IUnknown* outer, com::DWORD context);
};

class QOR_BASE_API CXMLSchemaCache30Class {
 public:
  static const com::CLSID m_ClsId;
  static CXMLDOMSchemaCollection CreateXMLDOMSchemaCollection(com::IUnknown* outer, com::DWORD context);
};

// Returns CXMLDOMSchemaCollection2 through a method with its own name, so moving a caller from
// version 30 to 40 means changing both the call and the type of the variable.
class QOR_BASE_API CXMLSchemaCache40Class {
 public:
  static const com::CLSID m_ClsId;
  static CXMLDOMSchemaCollection2 CreateXMLDOMSchemaCollection2(com::IUnknown* outer, com::DWORD context);
};

// In MSXML a template accepts its stylesheet only from a free-threaded document, so this class is
// normally used together with CFreeThreadedDOMDocumentClass.
class QOR_BASE_API CXSLTemplateClass {
 public:
  static const com::CLSID m_ClsId;
  static CXSLTemplate CreateXSLTemplate(com::IUnknown* outer, com::DWORD context);
};

class QOR_BASE_API CXSLTemplate26Class {
 public:
  static const com::CLSID m_ClsId;
  static CXSLTemplate CreateXSLTemplate(com::IUnknown* outer, com::DWORD context);
};

class QOR_BASE_API CXSLTemplate30Class {
 public:
  static const com::CLSID m_ClsId;
  static CXSLTemplate CreateXSLTemplate(com::IUnknown* outer, com::DWORD context);
};

// For use with CFreeThreadedDOMDocument40Class, the free-threaded document of the same version.
class QOR_BASE_API CXSLTemplate40Class {
 public:
  static const com::CLSID m_ClsId;
  static CXSLTemplate CreateXSLTemplate(com::IUnknown* outer, com::DWORD context);
};

// The request comes back in a wrapper. The server request classes further down return a raw
// pointer, so code that switches between the two kinds also has to change how it releases the
// object.
class QOR_BASE_API CXMLHTTPClass {
 public:
  static const com::CLSID m_ClsId;
  static CXMLHTTPRequest CreateXMLHTTPRequest(com::IUnknown* outer, com::DWORD context);
};

class QOR_BASE_API CXMLHTTP26Class {
 public:
  static const com::CLSID m_ClsId;
  static CXMLHTTPRequest CreateXMLHTTPRequest(com::IUnknown* outer, com::DWORD context);
};

class QOR_BASE_API CXMLHTTP30Class {
 public:
  static const com::CLSID m_ClsId;
  static CXMLHTTPRequest CreateXMLHTTPRequest(com::IUnknown* outer, com::DWORD context);
};

class QOR_BASE_API CXMLHTTP40Class {
 public:
  static const com::CLSID m_ClsId;
  static CXMLHTTPRequest CreateXMLHTTPRequest(com::IUnknown* outer, com::DWORD context);
};

// Server requests exist here without a number and in versions 30 and 40; there is no version 26,
// unlike the XMLHTTP classes.
class QOR_BASE_API CServerXMLHTTPClass {
 public:
  static const com::CLSID m_ClsId;
  // The caller receives one reference and gives it back with Release once the request is no longer
  // needed.
  static com::IServerXMLHTTPRequest2* CreateServerXMLHTTPRequest2(com::IUnknown* outer,
                                                                  com::DWORD context);
};

class QOR_BASE_API CServerXMLHTTP30Class {
 public:
  static const com::CLSID m_ClsId;
  static com::IServerXMLHTTPRequest2* CreateServerXMLHTTPRequest2(com::IUnknown* outer,
                                                                  com::DWORD context);
};

// Returns the same interface type as the other two server request classes, so the version can be
// changed without touching the code that uses the pointer.
class QOR_BASE_API CServerXMLHTTP40Class {
 public:
  static const com::CLSID m_ClsId;
  static com::IServerXMLHTTPRequest2* CreateServerXMLHTTPRequest2(com::IUnknown* outer,
                                                                  com::DWORD context);
};

}  // namespace qor_base
