/*
 * Forwards HTTP requests to the held COM object, with one set of template bodies for both request
 * classes and a few extra calls for the server class. A request runs in order: Open, then
 * SetRequestHeader, then Send, and after that the status, header and response getters. The request
 * state lives in the COM object, so copies of a wrapper work on the same request.
 */
#include "base/xml/http_request.h"

#include "base/xml/com_call_internal.h"

namespace qor_base {

using namespace xml_call;  // NOLINT: the call helpers are this file's vocabulary

template <class I>
void XmlHttpRequestMembers<I>::Open(const char* method, const char* url, com::_variant_t async,
                                    com::_variant_t user, com::_variant_t password) {
  // These locals keep the converted arguments alive until open returns, as the call receives only
  // what their get() yields.
  TextArg m(method);
  TextArg u(url);
  VariantArg a(async);
  VariantArg name(user);
  VariantArg secret(password);
  Check(Held(*this)->open(m.get(), u.get(), a.get(), name.get(), secret.get()));
}

// Applies to the request that Open has prepared, so it belongs between Open and Send.
template <class I>
void XmlHttpRequestMembers<I>::SetRequestHeader(const char* header, const char* value) {
  TextArg h(header);
  TextArg v(value);
  Check(Held(*this)->setRequestHeader(h.get(), v.get()));
}

template <class I>
mfc::CString XmlHttpRequestMembers<I>::GetResponseHeader(const char* header) {
  TextArg h(header);
  com::BSTR out = nullptr;
  Check(Held(*this)->getResponseHeader(h.get(), &out));
  return TakeText(out);
}

template <class I>
mfc::CString XmlHttpRequestMembers<I>::GetAllResponseHeaders() {
  com::BSTR out = nullptr;
  Check(Held(*this)->getAllResponseHeaders(&out));
  return TakeText(out);
}

template <class I>
void XmlHttpRequestMembers<I>::Send(com::_variant_t body) {
  VariantArg b(body);
  Check(Held(*this)->send(b.get()));
}

template <class I>
void XmlHttpRequestMembers<I>::Abort() {
  Check(Held(*this)->abort());
}

// Check judges the COM call, not the server's answer. A reply of 404 therefore arrives here as the
// number 404 and raises nothing, so callers must test the status themselves.
template <class I>
int32_t XmlHttpRequestMembers<I>::GetStatus() {
  com::LONG out = 0;
  Check(Held(*this)->get_status(&out));
  return out;
}

template <class I>
mfc::CString XmlHttpRequestMembers<I>::GetStatusText() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_statusText(&out));
  return TakeText(out);
}

// The document comes back as a plain IDispatch, without a wrapper to release it. The caller
// queries it for the DOM interface it needs.
template <class I>
com::IDispatch* XmlHttpRequestMembers<I>::GetResponseXML() {
  com::IDispatch* out = nullptr;
  Check(Held(*this)->get_responseXML(&out));
  return out;
}

template <class I>
mfc::CString XmlHttpRequestMembers<I>::GetResponseText() {
  com::BSTR out = nullptr;
  Check(Held(*this)->get_responseText(&out));
  return TakeText(out);
}

template <class I>
com::VARIANT XmlHttpRequestMembers<I>::GetResponseBody() {
  // The variant starts out empty so that the call writes into a defined value. Its contents then
  // pass to the caller uncopied.
  com::VARIANT out = EmptyVariant();
  Check(Held(*this)->get_responseBody(&out));
  return out;
}

template <class I>
com::VARIANT XmlHttpRequestMembers<I>::GetResponseStream() {
  com::VARIANT out = EmptyVariant();
  Check(Held(*this)->get_responseStream(&out));
  return out;
}

template <class I>
int32_t XmlHttpRequestMembers<I>::GetReadyState() {
  com::LONG out = 0;
  Check(Held(*this)->get_readyState(&out));
  return out;
}

// The wrapper passes the handler on and takes no reference of its own.
template <class I>
void XmlHttpRequestMembers<I>::SetOnreadystatechange(com::IDispatch* handler) {
  Check(Held(*this)->put_onreadystatechange(handler));
}

// Both interfaces are compiled from the bodies above, so a change there affects the client and the
// server request alike.
template class XmlHttpRequestMembers<com::IXMLHTTPRequest>;
template class XmlHttpRequestMembers<com::IServerXMLHTTPRequest>;

CXMLHTTPRequest::~CXMLHTTPRequest() = default;
CServerXMLHTTPRequest::~CServerXMLHTTPRequest() = default;

void CServerXMLHTTPRequest::SetTimeouts(int32_t resolve_ms, int32_t connect_ms, int32_t send_ms,
                                        int32_t receive_ms) {
  Check(Held(*this)->setTimeouts(resolve_ms, connect_ms, send_ms, receive_ms));
}

// The answer starts as false and comes back as 0 or -1, so test it for nonzero.
int CServerXMLHTTPRequest::WaitForResponse(com::_variant_t timeout_seconds) {
  VariantArg t(timeout_seconds);
  com::VARIANT_BOOL out = com::VARIANT_FALSE;
  Check(Held(*this)->waitForResponse(t.get(), &out));
  return Flag(out);
}

com::VARIANT CServerXMLHTTPRequest::GetOption(com::SERVERXMLHTTP_OPTION option) {
  com::VARIANT out = EmptyVariant();
  Check(Held(*this)->getOption(option, &out));
  return out;
}

void CServerXMLHTTPRequest::SetOption(com::SERVERXMLHTTP_OPTION option, com::_variant_t value) {
  VariantArg v(value);
  Check(Held(*this)->setOption(option, v.get()));
}

}  // namespace qor_base
