// The HTTP request wrappers: CXMLHTTPRequest and CServerXMLHTTPRequest.
// Requests are synchronous (an asynchronous Open raises CComException with
// E_NOTIMPL), speak http and https only, and check certificates and host
// names.
#pragma once

#include <cstdint>

#include "base/xml/dom_node.h"

namespace qor_base {

template <class I>
class XmlHttpRequestMembers : public CInterfaceCallingWrapper<I> {
 public:
  using CInterfaceCallingWrapper<I>::CInterfaceCallingWrapper;
  using CInterfaceCallingWrapper<I>::operator=;

  // All five arguments must be given, as none has a default; user and password are variants and
  // are passed on as they come.
  void Open(const char* method, const char* url, com::_variant_t async, com::_variant_t user,
            com::_variant_t password);
  void SetRequestHeader(const char* header, const char* value);
  mfc::CString GetResponseHeader(const char* header);
  mfc::CString GetAllResponseHeaders();
  void Send(com::_variant_t body);
  void Abort();
  int32_t GetStatus();
  mfc::CString GetStatusText();
  // The caller releases the document.
  com::IDispatch* GetResponseXML();
  // The text is converted to GBK, which can replace characters. Use GetResponseBody where the
  // exact bytes matter.
  mfc::CString GetResponseText();
  // The caller clears the returned VARIANT, here and for GetResponseStream.
  com::VARIANT GetResponseBody();
  com::VARIANT GetResponseStream();
  int32_t GetReadyState();
  void SetOnreadystatechange(com::IDispatch* handler);
};

extern template class QOR_BASE_API XmlHttpRequestMembers<com::IXMLHTTPRequest>;
extern template class QOR_BASE_API XmlHttpRequestMembers<com::IServerXMLHTTPRequest>;

// Adds no request members of its own; the whole interface comes from the template.
class QOR_BASE_API CXMLHTTPRequest : public XmlHttpRequestMembers<com::IXMLHTTPRequest> {
 public:
  using XmlHttpRequestMembers::XmlHttpRequestMembers;
  using XmlHttpRequestMembers::operator=;
  CXMLHTTPRequest() = default;
  ~CXMLHTTPRequest() override;
};

class QOR_BASE_API CServerXMLHTTPRequest : public XmlHttpRequestMembers<com::IServerXMLHTTPRequest> {
 public:
  using XmlHttpRequestMembers::XmlHttpRequestMembers;
  using XmlHttpRequestMembers::operator=;
  CServerXMLHTTPRequest() = default;
  ~CServerXMLHTTPRequest() override;

  // The values are in milliseconds, whereas WaitForResponse counts in seconds: five seconds is
  // 5000 here and 5 there.
  void SetTimeouts(int32_t resolve_ms, int32_t connect_ms, int32_t send_ms, int32_t receive_ms);
  int WaitForResponse(com::_variant_t timeout_seconds);
  // The caller clears the returned VARIANT.
  com::VARIANT GetOption(com::SERVERXMLHTTP_OPTION option);
  void SetOption(com::SERVERXMLHTTP_OPTION option, com::_variant_t value);
};

}  // namespace qor_base
