/*
 * Publishes the XML classes by handing the caller's sink a class id, a ProgID and a factory for
 * each one. A factory takes an interface id and an out pointer, and creates an object when it is
 * called, not at registration. Versions of a class differ only in id and ProgID, so they share a
 * factory.
 */
#include "platform/com/msxml_ids.h"
#include "platform/com/xml/classes_internal.h"
#include "platform/com/xml/dom_node_internal.h"
#include "platform/com/xml/http_request_internal.h"
#include "platform/com/xml/schema_cache_internal.h"
#include "platform/com/xml/xslt_internal.h"

namespace qor_platform {

namespace {

// QueryInterface gives the caller a reference of its own, so the document outlives the local d. An
// iid the document does not support comes back as the failure code of QueryInterface.
com::HRESULT NewDocument(com::REFIID iid, void** out) {
  xml::Ref<xml::DomNode> d = xml::DomNode::NewDocument();
  if (!d) return com::E_OUTOFMEMORY;
  return d->QueryInterface(iid, out);
}

}  // namespace

void RegisterXmlClasses(const ComClassSink& add) {
  // Every version serves the same objects.
  add(com::CLSID_DOMDocument, {u"Msxml2.DOMDocument"}, NewDocument);
  add(com::CLSID_DOMDocument26, {u"Msxml2.DOMDocument.2.6"}, NewDocument);
  add(com::CLSID_DOMDocument30, {u"Msxml2.DOMDocument.3.0"}, NewDocument);
  add(com::CLSID_DOMDocument40, {u"Msxml2.DOMDocument.4.0"}, NewDocument);
  add(com::CLSID_DOMDocument60, {u"Msxml2.DOMDocument.6.0"}, NewDocument);
  // Free-threaded ids use the same factory as the ordinary documents, so a change to NewDocument
  // reaches both.
  add(com::CLSID_FreeThreadedDOMDocument, {u"Msxml2.FreeThreadedDOMDocument"}, NewDocument);
  add(com::CLSID_FreeThreadedDOMDocument26, {u"Msxml2.FreeThreadedDOMDocument.2.6"}, NewDocument);
  add(com::CLSID_FreeThreadedDOMDocument30, {u"Msxml2.FreeThreadedDOMDocument.3.0"}, NewDocument);
  add(com::CLSID_FreeThreadedDOMDocument40, {u"Msxml2.FreeThreadedDOMDocument.4.0"}, NewDocument);
  add(com::CLSID_XMLSchemaCache, {u"Msxml2.XMLSchemaCache"}, xml::NewSchemaCache);
  add(com::CLSID_XMLSchemaCache26, {u"Msxml2.XMLSchemaCache.2.6"}, xml::NewSchemaCache);
  add(com::CLSID_XMLSchemaCache30, {u"Msxml2.XMLSchemaCache.3.0"}, xml::NewSchemaCache);
  add(com::CLSID_XMLSchemaCache40, {u"Msxml2.XMLSchemaCache.4.0"}, xml::NewSchemaCache);
  add(com::CLSID_XSLTemplate, {u"Msxml2.XSLTemplate"}, xml::NewXslTemplate);
  add(com::CLSID_XSLTemplate26, {u"Msxml2.XSLTemplate.2.6"}, xml::NewXslTemplate);
  add(com::CLSID_XSLTemplate30, {u"Msxml2.XSLTemplate.3.0"}, xml::NewXslTemplate);
  add(com::CLSID_XSLTemplate40, {u"Msxml2.XSLTemplate.4.0"}, xml::NewXslTemplate);
  // NewHttpRequest needs a leading flag that the factory signature has no room for, so each lambda
  // fixes it: false for XMLHTTP, true for ServerXMLHTTP. They capture nothing and so stay valid
  // after this function returns.
  auto client = [](com::REFIID iid, void** out) { return xml::NewHttpRequest(false, iid, out); };
  auto server = [](com::REFIID iid, void** out) { return xml::NewHttpRequest(true, iid, out); };
  add(com::CLSID_XMLHTTP, {u"Msxml2.XMLHTTP"}, client);
  add(com::CLSID_XMLHTTP26, {u"Msxml2.XMLHTTP.2.6"}, client);
  add(com::CLSID_XMLHTTP30, {u"Msxml2.XMLHTTP.3.0"}, client);
  add(com::CLSID_XMLHTTP40, {u"Msxml2.XMLHTTP.4.0"}, client);
  add(com::CLSID_ServerXMLHTTP, {u"Msxml2.ServerXMLHTTP"}, server);
  add(com::CLSID_ServerXMLHTTP30, {u"Msxml2.ServerXMLHTTP.3.0"}, server);
  add(com::CLSID_ServerXMLHTTP40, {u"Msxml2.ServerXMLHTTP.4.0"}, server);
}

}  // namespace qor_platform
