// XMLHTTP and ServerXMLHTTP requests over libcurl, synchronous only.
//
// Only http and https are spoken, redirects included, with libcurl's
// certificate and host-name checks always on; no proxy is used unless
// setProxy names one. User names and passwords go to libcurl and nowhere else.
#include <curl/curl.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/xml/com_object_internal.h"
#include "platform/com/xml/dom_node_internal.h"
#include "platform/com/xml/http_request_internal.h"
#include "platform/com/xml/parse_internal.h"
#include "platform/com/xml/serialize_internal.h"
#include "platform/com/xml/text_internal.h"
#include "platform/text/code_page.h"

namespace qor_platform {
namespace xml {

namespace {

// WinHTTP's errors, which ServerXMLHTTP reports as HRESULTs.
constexpr com::DWORD kInvalidUrl = 12005;
constexpr com::DWORD kTimeout = 12002;
constexpr com::DWORD kNameNotResolved = 12007;
constexpr com::DWORD kCannotConnect = 12029;
constexpr com::DWORD kConnectionError = 12030;
constexpr com::DWORD kRedirectFailed = 12156;
constexpr com::DWORD kSecureFailure = 12175;

// Judges the transfer only. An answer such as 404 is still CURLE_OK here, so it becomes S_OK and
// the caller reads it from the status.
com::HRESULT FromCurl(CURLcode code) {
  switch (code) {
    case CURLE_OK: return com::S_OK;
    case CURLE_UNSUPPORTED_PROTOCOL: return com::INET_E_UNKNOWN_PROTOCOL;
    case CURLE_URL_MALFORMAT: return com::HRESULT_FROM_WIN32(kInvalidUrl);
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return com::HRESULT_FROM_WIN32(kNameNotResolved);
    case CURLE_COULDNT_CONNECT: return com::HRESULT_FROM_WIN32(kCannotConnect);
    case CURLE_OPERATION_TIMEDOUT: return com::HRESULT_FROM_WIN32(kTimeout);
    case CURLE_TOO_MANY_REDIRECTS: return com::HRESULT_FROM_WIN32(kRedirectFailed);
    case CURLE_OUT_OF_MEMORY: return com::E_OUTOFMEMORY;
    case CURLE_ABORTED_BY_CALLBACK: return com::E_ABORT;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return com::HRESULT_FROM_WIN32(kSecureFailure);
    default: return com::HRESULT_FROM_WIN32(kConnectionError);
  }
}

// Global initialisation must come before the first handle and must not run twice at once;
// call_once covers requests made on several threads.
void EnsureCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Accepts what HTTP allows in a method or header name: visible ASCII without separators. "X-Id"
// passes; "X Id", "X:Id" and an empty string do not.
bool IsToken(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (c <= 0x20 || c >= 0x7F || std::strchr("()<>@,;:\\\"/[]?={}", c)) return false;
  return true;
}

// Text made only of blanks gives an empty string.
std::string Trimmed(std::string s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  size_t e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Fallback for answers whose status line has no phrase, as in HTTP/2. Codes outside the table give
// empty text.
const char* ReasonPhrase(long status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "";
  }
}

// A text variant argument (a missing or null one gives false).
bool TextArgument(const com::VARIANT& v, std::string* out) {
  const com::VARIANT* p = &v;
  if (p->vt == (com::VT_BYREF | com::VT_VARIANT) && p->pvarVal) p = p->pvarVal;
  if (p->vt == com::VT_EMPTY || p->vt == com::VT_NULL || p->vt == com::VT_ERROR) return false;
  // The conversion goes into a separate variant, so the caller's argument is not changed. When the
  // result is false, *out keeps its old value, so callers clear it beforehand where that matters.
  com::VARIANT text;
  com::VariantInit(&text);
  if (com::FAILED(com::VariantChangeType(&text, p, 0, com::VT_BSTR))) return false;
  *out = Utf8(text.bstrVal);
  com::VariantClear(&text);
  return true;
}

class HttpRequest final : public ComObject<com::IServerXMLHTTPRequest2> {
 public:
  explicit HttpRequest(bool server) : server_(server) {
    EnsureCurl();
    // Times are in milliseconds. The plain request keeps zeros, which Perform treats as "set no
    // limit of our own".
    if (server_) {
      connect_ms_ = 60000;
      send_ms_ = 30000;
      receive_ms_ = 30000;
    }
  }
  ~HttpRequest() override {
    // Credentials do not outlive the request in memory.
    Wipe(&password_);
    Wipe(&proxy_password_);
  }

  // Both kinds of request are the same class; the server interfaces are answered only when the
  // object was made as a server request. The reference added here belongs to the caller.
  com::HRESULT QueryInterface(com::REFIID iid, void** out) override {
    if (!out) return com::E_POINTER;
    if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == com::IID_IXMLHTTPRequest ||
        (server_ && (iid == com::IID_IServerXMLHTTPRequest || iid == com::IID_IServerXMLHTTPRequest2))) {
      *out = static_cast<com::IServerXMLHTTPRequest2*>(this);
      AddRef();
      return com::S_OK;
    }
    *out = nullptr;
    return com::E_NOINTERFACE;
  }

  com::HRESULT open(com::BSTR method, com::BSTR url, com::VARIANT async, com::VARIANT user,
                    com::VARIANT password) override {
    // For the plain request an omitted async argument means asynchronous, which is refused below,
    // so its callers must pass false explicitly. The server request may omit it.
    bool is_async = !server_;  // the published defaults
    const com::VARIANT* a = &async;
    if (a->vt == (com::VT_BYREF | com::VT_VARIANT) && a->pvarVal) a = a->pvarVal;
    if (a->vt != com::VT_EMPTY && a->vt != com::VT_ERROR && a->vt != com::VT_NULL) {
      com::VARIANT b;
      com::VariantInit(&b);
      if (com::FAILED(com::VariantChangeType(&b, a, 0, com::VT_BOOL))) return com::E_INVALIDARG;
      is_async = b.boolVal != 0;
    }
    if (is_async) return com::E_NOTIMPL;  // only synchronous requests
    std::string m = Utf8(method);
    if (!IsToken(m)) return com::E_INVALIDARG;
    // Known methods are put in capitals, so "get" becomes "GET"; Perform compares the exact
    // spelling. Other tokens keep the caller's case.
    for (const char* known : {"GET", "POST", "PUT", "DELETE", "HEAD", "OPTIONS", "PATCH"})
      if (EqualNoCase(m, known)) m = known;
    std::string target;
    com::HRESULT hr = EncodeUrl(BstrView(url), &target);
    if (com::FAILED(hr)) return hr;
    // All checks that can fail come before this, so a refused open leaves the previous request and
    // its response as they were.
    Reset();
    method_ = m;
    url_ = target;
    // TextArgument does not touch its output for a missing argument, so without this the last
    // request's password would carry over to the new one.
    Wipe(&password_);
    user_.clear();
    // Credentials are used only if a user was given; a password alone is stored but not sent.
    has_user_ = TextArgument(user, &user_);
    TextArgument(password, &password_);
    // Comes last because the handler runs inside this call and must find the request fully set up.
    SetReadyState(1);
    return com::S_OK;
  }

  com::HRESULT setRequestHeader(com::BSTR header, com::BSTR value) override {
    // Headers are taken only between open and send. They belong to one request, since Reset drops
    // them at the next open.
    if (ready_state_ != 1 || sent_) return com::E_UNEXPECTED;
    std::string name = Utf8(header);
    std::string v = Utf8(value);
    // A line break in the value would end this header and start another one in the request.
    if (!IsToken(name) || v.find_first_of("\r\n") != std::string::npos) return com::E_INVALIDARG;
    // A repeated name is added as a further line; it does not replace the first.
    request_headers_.emplace_back(name, v);
    return com::S_OK;
  }

  // Names match without regard to case, and repeated headers are joined in order of arrival: "a"
  // and "b" give "a, b". An absent header gives empty text and S_FALSE.
  com::HRESULT getResponseHeader(com::BSTR header, com::BSTR* value) override {
    if (!value) return com::E_INVALIDARG;
    *value = nullptr;
    if (ready_state_ != 4) return com::E_UNEXPECTED;
    std::string wanted = Utf8(header);
    std::string joined;
    bool found = false;
    for (const auto& [name, v] : response_headers_) {
      if (!EqualNoCase(name, wanted)) continue;
      if (found) joined += ", ";
      joined += v;
      // Kept apart from joined, because a header that is present with an empty value still counts
      // as found.
      found = true;
    }
    com::HRESULT hr = ReturnText(Latin1(joined), value);
    return com::FAILED(hr) ? hr : found ? com::S_OK : com::S_FALSE;
  }

  com::HRESULT getAllResponseHeaders(com::BSTR* headers) override {
    if (!headers) return com::E_INVALIDARG;
    *headers = nullptr;
    if (ready_state_ != 4) return com::E_UNEXPECTED;
    std::string all;
    for (const auto& [name, v] : response_headers_) all += name + ": " + v + "\r\n";
    return ReturnText(Latin1(all), headers);
  }

  // Accepts text (sent as UTF-8), a byte array, a DOM document or nothing, and blocks until the
  // transfer ends. An unusable body is refused before sent_ is set, so the caller may call send
  // again with another one.
  com::HRESULT send(com::VARIANT body) override {
    if (ready_state_ != 1 || sent_) return com::E_UNEXPECTED;
    std::string payload;
    bool has_body = false;
    const com::VARIANT* b = &body;
    if (b->vt == (com::VT_BYREF | com::VT_VARIANT) && b->pvarVal) b = b->pvarVal;
    if (b->vt == com::VT_BSTR) {
      payload = Utf8(b->bstrVal);
      // Distinct from a non-empty payload: an empty string still counts as a body, while a missing
      // argument does not.
      has_body = true;
    } else if (b->vt == (com::VT_ARRAY | com::VT_UI1) && b->parray) {
      // Takes the element count of the first dimension as the length, so the array is expected to
      // have one dimension. Zero bytes inside it are kept.
      payload.assign(static_cast<const char*>(b->parray->pvData), b->parray->rgsabound[0].cElements);
      has_body = true;
    } else if ((b->vt == com::VT_DISPATCH || b->vt == com::VT_UNKNOWN) && b->punkVal) {
      Ref<DomNode> document = DomNode::FromInterface(b->punkVal);
      if (!document || !document->IsDocument()) return com::E_INVALIDARG;
      if (!DocumentBytes(document->tree()->doc, &payload)) return com::E_FAIL;
      has_body = true;
    } else if (b->vt != com::VT_EMPTY && b->vt != com::VT_NULL && b->vt != com::VT_ERROR) {
      return com::E_INVALIDARG;
    }
    // The ready state is still 1 during the transfer, so this flag is what refuses further headers
    // or a second send.
    sent_ = true;
    com::HRESULT hr = Perform(has_body ? &payload : nullptr);
    if (com::FAILED(hr)) {
      // A request that failed can be opened again.
      Reset();
      ready_state_ = 0;
      return hr;
    }
    // The handler is told only after Perform has stored the status, headers and body, so it can
    // read them at once.
    SetReadyState(4);
    return com::S_OK;
  }

  // Drops the headers and any response without telling the handler. The URL stays stored, but
  // state 0 means open must be called before the next send.
  com::HRESULT abort() override {
    Reset();
    ready_state_ = 0;
    return com::S_OK;
  }

  com::HRESULT get_status(com::LONG* status) override {
    if (!status) return com::E_INVALIDARG;
    if (ready_state_ != 4) return com::E_UNEXPECTED;
    *status = static_cast<com::LONG>(status_);
    return com::S_OK;
  }
  com::HRESULT get_statusText(com::BSTR* text) override {
    if (!text) return com::E_INVALIDARG;
    *text = nullptr;
    if (ready_state_ != 4) return com::E_UNEXPECTED;
    return ReturnText(Latin1(status_text_), text);
  }
  // Each call parses the body again into a new document, so changes made to one returned document
  // do not show in the next. A response that is not XML by its media type gives an empty document.
  com::HRESULT get_responseXML(com::IDispatch** document) override {
    if (!document) return com::E_INVALIDARG;
    *document = nullptr;
    if (ready_state_ != 4) return com::E_UNEXPECTED;
    Ref<DomNode> d = DomNode::NewDocument();
    if (!d) return com::E_OUTOFMEMORY;
    if (IsXmlType(MediaType())) {
      com::VARIANT bytes;
      com::VariantInit(&bytes);
      bytes.vt = com::VT_ARRAY | com::VT_UI1;
      bytes.parray = com::SafeArrayCreateVector(com::VT_UI1, 0, static_cast<com::ULONG>(body_.size()));
      if (!bytes.parray) return com::E_OUTOFMEMORY;
      if (!body_.empty()) std::memcpy(bytes.parray->pvData, body_.data(), body_.size());
      com::VARIANT_BOOL loaded;
      // The outcome is not passed on: the document is returned with S_OK whatever load reports. It
      // gets the raw bytes, not decoded text, so the encoding is settled by the parser.
      d->load(bytes, &loaded);
      com::VariantClear(&bytes);
    }
    *document = static_cast<com::IDispatch*>(d.Detach()->AsNode());
    return com::S_OK;
  }
  com::HRESULT get_responseText(com::BSTR* text) override {
    if (!text) return com::E_INVALIDARG;
    *text = nullptr;
    if (ready_state_ != 4) return com::E_UNEXPECTED;
    return ReturnText(DecodedBody(), text);
  }
  // The type is set only once the array is filled, so on failure the caller holds an empty
  // variant. An empty response gives an array of length zero.
  com::HRESULT get_responseBody(com::VARIANT* body) override {
    if (!body) return com::E_INVALIDARG;
    com::VariantInit(body);
    if (ready_state_ != 4) return com::E_UNEXPECTED;
    body->parray = com::SafeArrayCreateVector(com::VT_UI1, 0, static_cast<com::ULONG>(body_.size()));
    if (!body->parray) return com::E_OUTOFMEMORY;
    if (!body_.empty()) std::memcpy(body->parray->pvData, body_.data(), body_.size());
    body->vt = com::VT_ARRAY | com::VT_UI1;
    return com::S_OK;
  }
  // There are no stream objects here.
  com::HRESULT get_responseStream(com::VARIANT* body) override {
    if (body) com::VariantInit(body);
    return com::E_NOTIMPL;
  }
  com::HRESULT get_readyState(com::LONG* state) override {
    if (!state) return com::E_INVALIDARG;
    *state = ready_state_;
    return com::S_OK;
  }
  com::HRESULT put_onreadystatechange(com::IDispatch* handler) override {
    handler_ = Ref<com::IDispatch>(handler);
    return com::S_OK;
  }

  // IServerXMLHTTPRequest.
  com::HRESULT setTimeouts(com::LONG resolve_ms, com::LONG connect_ms, com::LONG send_ms,
                           com::LONG receive_ms) override {
    // -1 is the lowest value taken. In Perform, -1 and 0 alike mean that no limit is set from that
    // value.
    if (resolve_ms < -1 || connect_ms < -1 || send_ms < -1 || receive_ms < -1) return com::E_INVALIDARG;
    resolve_ms_ = resolve_ms;
    connect_ms_ = connect_ms;
    send_ms_ = send_ms;
    receive_ms_ = receive_ms;
    return com::S_OK;
  }
  // The time-out argument is ignored, since there is never a transfer left to wait for.
  com::HRESULT waitForResponse(com::VARIANT, com::VARIANT_BOOL* done) override {
    if (!done) return com::E_INVALIDARG;
    // Sends complete before they return.
    *done = ready_state_ == 4 ? com::VARIANT_TRUE : com::VARIANT_FALSE;
    return com::S_OK;
  }
  com::HRESULT getOption(com::SERVERXMLHTTP_OPTION option, com::VARIANT* value) override {
    if (!value) return com::E_INVALIDARG;
    com::VariantInit(value);
    switch (option) {
      case com::SXH_OPTION_URL: {
        // After a successful send this is the address reached through redirects; before that, it
        // is the encoded one given to open.
        value->bstrVal = AllocBstr(Utf16(final_url_.empty() ? url_ : final_url_));
        value->vt = com::VT_BSTR;
        return value->bstrVal ? com::S_OK : com::E_OUTOFMEMORY;
      }
      case com::SXH_OPTION_URL_CODEPAGE:
        value->vt = com::VT_I4;
        value->lVal = static_cast<com::LONG>(code_page_);
        return com::S_OK;
      case com::SXH_OPTION_ESCAPE_PERCENT_IN_URL:
        value->vt = com::VT_BOOL;
        value->boolVal = escape_percent_ ? com::VARIANT_TRUE : com::VARIANT_FALSE;
        return com::S_OK;
      case com::SXH_OPTION_IGNORE_SERVER_SSL_CERT_ERROR_FLAGS:
        value->vt = com::VT_I4;
        value->lVal = 0;
        return com::S_OK;
      case com::SXH_OPTION_SELECT_CLIENT_SSL_CERT:
        value->bstrVal = AllocBstr(u"");
        value->vt = com::VT_BSTR;
        return com::S_OK;
    }
    return com::E_INVALIDARG;
  }
  com::HRESULT setOption(com::SERVERXMLHTTP_OPTION option, com::VARIANT value) override {
    com::VARIANT v;
    com::VariantInit(&v);
    switch (option) {
      case com::SXH_OPTION_URL_CODEPAGE:
        if (com::FAILED(com::VariantChangeType(&v, &value, 0, com::VT_I4))) return com::E_INVALIDARG;
        if (v.lVal == 0) v.lVal = 936;  // the ANSI code page
        if (v.lVal != 936 && v.lVal != 65001) return com::E_INVALIDARG;
        // Read when open encodes the URL, so a change affects the next open and not a request
        // already opened. The same holds for the percent option.
        code_page_ = static_cast<uint32_t>(v.lVal);
        return com::S_OK;
      case com::SXH_OPTION_ESCAPE_PERCENT_IN_URL:
        if (com::FAILED(com::VariantChangeType(&v, &value, 0, com::VT_BOOL))) return com::E_INVALIDARG;
        escape_percent_ = v.boolVal != 0;
        return com::S_OK;
      case com::SXH_OPTION_IGNORE_SERVER_SSL_CERT_ERROR_FLAGS:
        // Certificate and host checks stay on: only "ignore nothing" is taken.
        if (com::FAILED(com::VariantChangeType(&v, &value, 0, com::VT_I4))) return com::E_INVALIDARG;
        return v.lVal == 0 ? com::S_OK : com::E_ACCESSDENIED;
      case com::SXH_OPTION_SELECT_CLIENT_SSL_CERT: {
        // There is no certificate store to select from; only "none" is taken.
        std::string name;
        if (TextArgument(value, &name) && !name.empty()) return com::E_NOTIMPL;
        return com::S_OK;
      }
      default: return com::E_INVALIDARG;
    }
  }

  // IServerXMLHTTPRequest2.
  com::HRESULT setProxy(com::SXH_PROXY_SETTING setting, com::VARIANT server,
                        com::VARIANT bypass) override {
    // Both settings mean a direct connection. Stored proxy credentials stay but are not used,
    // because Perform passes them on only together with a proxy.
    if (setting == com::SXH_PROXY_SET_DEFAULT || setting == com::SXH_PROXY_SET_DIRECT) {
      proxy_.clear();
      bypass_.clear();
      return com::S_OK;
    }
    if (setting != com::SXH_PROXY_SET_PROXY) return com::E_INVALIDARG;
    std::string s;
    if (!TextArgument(server, &s) || s.empty()) return com::E_INVALIDARG;
    // WinHTTP's lists are separated by ";" or blanks; "<local>" stands for names without dots.
    std::string list, item, raw;
    TextArgument(bypass, &raw);
    // All separators become commas first, so one loop can split the list. Empty items are dropped:
    // "a b;;c" turns into "a,b,,c" and ends as "a,b,c".
    for (char& c : raw)
      if (c == ';' || c == ' ') c = ',';
    size_t start = 0;
    while (start <= raw.size()) {
      size_t end = raw.find(',', start);
      item = Trimmed(raw.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (item == "<local>") item = "localhost,127.0.0.1,::1";
      if (!item.empty()) list += (list.empty() ? "" : ",") + item;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    // Stored only after the checks, so a refused call keeps the previous proxy.
    proxy_ = s;
    bypass_ = list;
    return com::S_OK;
  }
  com::HRESULT setProxyCredentials(com::BSTR user, com::BSTR password) override {
    proxy_user_ = Utf8(user);
    // Overwritten first because the assignment may release the old buffer with the password still
    // in it.
    Wipe(&proxy_password_);
    proxy_password_ = Utf8(password);
    return com::S_OK;
  }

 private:
  // The volatile pointer keeps the compiler from dropping writes to memory that is not read again.
  static void Wipe(std::string* s) {
    volatile char* p = s->data();
    for (size_t i = 0; i < s->size(); ++i) p[i] = 0;
    s->clear();
  }

  // Each byte becomes the code point of the same value: 0xE9 gives U+00E9.
  static std::u16string Latin1(const std::string& bytes) {
    // Header bytes are ISO-8859-1 by HTTP's rule.
    std::u16string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) out += static_cast<char16_t>(c);
    return out;
  }

  // Clears what belongs to one exchange. The method, URL, credentials, time-outs, options, proxy
  // and handler stay, and so does the ready state, which the callers set themselves.
  void Reset() {
    sent_ = false;
    status_ = 0;
    status_text_.clear();
    response_headers_.clear();
    body_.clear();
    final_url_.clear();
    request_headers_.clear();
  }

  // The state is stored first, so a handler that asks for it sees the new value. Only 1 and 4 are
  // announced; the return to 0 after a failure or abort is silent.
  void SetReadyState(com::LONG state) {
    ready_state_ = state;
    if (!handler_) return;
    // A second reference keeps the handler alive if it replaces or clears itself during the call.
    Ref<com::IDispatch> handler = handler_;
    com::DISPPARAMS none = {nullptr, nullptr, 0, 0};
    handler->Invoke(com::DISPID_VALUE, com::IID_NULL, 0, com::DISPATCH_METHOD, &none, nullptr, nullptr,
                    nullptr);
  }

  // The URL as libcurl takes it: only http and https; characters outside
  // ASCII are escaped in the URL code page.
  com::HRESULT EncodeUrl(std::u16string_view url, std::string* out) {
    size_t colon = url.find(u':');
    if (colon == std::u16string_view::npos) return com::HRESULT_FROM_WIN32(kInvalidUrl);
    std::string scheme = Utf8(url.substr(0, colon));
    if (!EqualNoCase(scheme, "http") && !EqualNoCase(scheme, "https"))
      return com::INET_E_UNKNOWN_PROTOCOL;
    if (url.substr(colon, 3) != u"://") return com::HRESULT_FROM_WIN32(kInvalidUrl);
    std::string encoded;
    for (size_t i = 0; i < url.size(); ++i) {
      char16_t c = url[i];
      if (c < 0x20 || c == 0x7F) return com::E_INVALIDARG;
      // A percent sign is kept by default, so "%20" in an escaped URL passes unchanged; with the
      // percent option on, it becomes "%2520".
      if (c == u' ') {
        encoded += "%20";
      } else if (c == u'%' && escape_percent_) {
        encoded += "%25";
      } else if (c < 0x80) {
        encoded += static_cast<char>(c);
      } else {
        // A character above U+FFFF takes two UTF-16 units, which must be converted together. Code
        // page 65001 turns U+4E2D into "%E4%B8%AD"; code page 936 turns it into "%D6%D0".
        size_t n = 1;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < url.size()) n = 2;
        std::u16string_view ch = url.substr(i, n);
        std::string bytes = code_page_ == 936 ? Utf16ToGbk(ch) : Utf8(ch);
        for (unsigned char b : bytes) {
          char hex[4];
          std::snprintf(hex, sizeof hex, "%%%02X", b);
          encoded += hex;
        }
        // Skips the second unit of a pair; the loop itself steps over the first.
        i += n - 1;
      }
    }
    *out = std::move(encoded);
    return com::S_OK;
  }

  // libcurl calls this once per piece, so the body is appended. Returning any other count would
  // make it abort the transfer.
  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<HttpRequest*>(user);
    self->body_.append(data, size * count);
    return size * count;
  }

  // libcurl delivers one whole header line per call, status lines and the closing blank line
  // included.
  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<HttpRequest*>(user);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0) {
      // A new response (after a redirect or an interim answer) replaces the last.
      self->response_headers_.clear();
      // The phrase starts after the second space: in "HTTP/1.1 404 Not Found" the spaces are at 8
      // and 12, so the text is "Not Found". Without a second space it stays empty, and Perform
      // fills it from the status code.
      size_t first = line.find(' ');
      size_t second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
      self->status_text_ = second == std::string::npos ? "" : line.substr(second + 1);
    } else if (!line.empty()) {
      size_t colon = line.find(':');
      if (colon != std::string::npos)
        self->response_headers_.emplace_back(line.substr(0, colon), Trimmed(line.substr(colon + 1)));
    }
    return size * count;
  }

  // Runs one transfer on a handle of its own, so no connection or cookie carries over to the next
  // request. The callbacks fill the body and headers during the transfer; the status and final URL
  // are stored only if it succeeds.
  com::HRESULT Perform(const std::string* payload) {
    CURL* curl = curl_easy_init();
    if (!curl) return com::E_OUTOFMEMORY;
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // curl_easy_setopt is variadic and reads numeric options as long, so the L suffixes and the
    // casts are needed.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for time-outs, which does not work well in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Must be set even when empty; otherwise libcurl would take a proxy from the environment
    // variables.
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy_.c_str());  // "" is a direct connection
    if (!proxy_.empty()) {
      curl_easy_setopt(curl, CURLOPT_NOPROXY, bypass_.c_str());
      if (!proxy_user_.empty()) {
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxy_user_.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxy_password_.c_str());
      }
    }
    if (has_user_) {
      curl_easy_setopt(curl, CURLOPT_USERNAME, user_.c_str());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, password_.c_str());
      // Lets libcurl pick a method the server offers, which can cost an extra round trip to learn
      // what that is.
      curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
    }
    // NOBODY tells libcurl not to wait for a body, which merely changing the method word to HEAD
    // would not do. A payload given with HEAD is not sent.
    if (method_ == "HEAD") {
      curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (method_ != "GET" || payload) {
      if (payload) {
        // The explicit size lets the payload contain zero bytes. libcurl does not copy the data,
        // so the string must live until the transfer ends; send holds it.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload->size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload->data());
      }
      // Setting the fields already makes a POST, so only other cases replace the method word: PUT
      // with a body, DELETE without one, or a POST that has no body.
      if (method_ != "POST" || !payload) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method_.c_str());
    }
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request_headers_)
      headers = curl_slist_append(headers, (name + ": " + value).c_str());
    // A name with nothing after the colon removes the header. libcurl would otherwise add "Expect:
    // 100-continue" to larger bodies and wait for the server's go-ahead.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    long connect = 0;
    // libcurl's connect limit includes name resolution, so the two times are added: 5000 to
    // resolve and 10000 to connect give 15000. Without a connect time, the resolve time has no
    // effect.
    if (connect_ms_ > 0) connect = connect_ms_ + (resolve_ms_ > 0 ? resolve_ms_ : 0);
    if (connect > 0) curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connect);
    // Sending or receiving stalls fail after their time-out: no byte moved for that long.
    long stall_ms = std::max<long>(send_ms_ > 0 ? send_ms_ : 0, receive_ms_ > 0 ? receive_ms_ : 0);
    if (stall_ms > 0) {
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
      // This option counts whole seconds, so the time is rounded up: 1500 ms gives 2, and 1 ms
      // gives 1 instead of 0, which would turn the limit off.
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, (stall_ms + 999) / 1000);
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    CURLcode code = curl_easy_perform(curl);
    com::HRESULT hr = FromCurl(code);
    if (code == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      status_ = status;
      if (status_text_.empty()) status_text_ = ReasonPhrase(status);
      char* effective = nullptr;
      curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
      // Copied now because libcurl owns the string and frees it with the handle.
      if (effective) final_url_ = effective;
    }
    // The list must outlive the transfer, since libcurl keeps only a pointer to it.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return hr;
  }

  // The first matching header wins; without one the result is empty, which counts as not XML and
  // names no charset.
  std::string ContentType() const {
    for (const auto& [name, v] : response_headers_)
      if (EqualNoCase(name, "Content-Type")) return v;
    return {};
  }

  // Drops parameters and case: "Text/XML; charset=utf-8" gives "text/xml".
  std::string MediaType() const {
    std::string type = ContentType();
    type = Trimmed(type.substr(0, type.find(';')));
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type;
  }

  // Types built on XML count too, such as "image/svg+xml"; a bare "+xml" does not. The type must
  // already be in lower case.
  static bool IsXmlType(const std::string& type) {
    return type == "text/xml" || type == "application/xml" ||
           (type.size() > 4 && type.compare(type.size() - 4, 4, "+xml") == 0);
  }

  // The body as text: by the charset of its type, else a byte-order mark,
  // else UTF-8.
  std::u16string DecodedBody() const {
    std::string type = ContentType();
    std::string charset;
    size_t at = type.find("charset=");
    if (at != std::string::npos) {
      charset = Trimmed(type.substr(at + 8));
      charset = charset.substr(0, charset.find(';'));
      // Strips one pair of quotes: "gbk" in quotes has 5 characters, and the 3 from position 1 are
      // kept.
      if (charset.size() >= 2 && (charset[0] == '"' || charset[0] == '\''))
        charset = charset.substr(1, charset.size() - 2);
    }
    return DecodeBytes(body_, charset);
  }

  const bool server_;
  std::string method_, url_;
  std::string user_, password_;
  bool has_user_ = false;
  std::vector<std::pair<std::string, std::string>> request_headers_;
  // 0 is unopened, aborted or failed, 1 is opened and 4 is complete; 2 and 3 do not occur, as send
  // returns only at the end.
  com::LONG ready_state_ = 0;
  bool sent_ = false;
  long status_ = 0;
  std::string status_text_;
  // Holds the headers of the last response only, in order of arrival and with repeated names kept
  // apart.
  std::vector<std::pair<std::string, std::string>> response_headers_;
  std::string body_;
  std::string final_url_;
  Ref<com::IDispatch> handler_;
  com::LONG resolve_ms_ = 0, connect_ms_ = 0, send_ms_ = 0, receive_ms_ = 0;
  // UTF-8 by default; setOption allows only this and 936.
  uint32_t code_page_ = 65001;
  bool escape_percent_ = false;
  std::string proxy_, bypass_, proxy_user_, proxy_password_;
};

}  // namespace

// The local reference is dropped on return, so the caller's comes from QueryInterface. If iid is
// not supported, nothing else holds the object and it is destroyed here.
com::HRESULT NewHttpRequest(bool server, com::REFIID iid, void** out) {
  Ref<HttpRequest> made = Ref<HttpRequest>::Adopt(new HttpRequest(server));
  return made->QueryInterface(iid, out);
}

}  // namespace xml
}  // namespace qor_platform
