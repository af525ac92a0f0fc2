// XMLHTTP and ServerXMLHTTP requests against a loopback server of the
// test's own (http_server.py, over real sockets).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "dom_test_util.h"
#include "platform/testing/scratch_test.h"
#include "platform/win/debug_output.h"

// POSIX leaves it to the program to declare this. It is passed to posix_spawn so that the child
// gets the test's environment.
extern char** environ;

using namespace dom_test;  // NOLINT

namespace {

// The server as a child process, stopped with the test.
class Server {
 public:
  // The server reports its port by writing it into port_file, and the constructor polls for that
  // number up to 400 times, 25 ms apart, so for about 10 seconds. If none appears, port_ stays 0,
  // which callers must check before they build a URL.
  Server(const std::string& dir, bool tls) : dir_(dir) {
    std::string script = std::string(QOR_SOURCE_DIR) + "/platform/com/tests/http_server.py";
    // The names differ so that a plain and a TLS server can share one directory without reading
    // each other's port.
    std::string port_file = dir + (tls ? "/tls.port" : "/plain.port");
    std::vector<std::string> args = {"/usr/bin/python3", script, port_file};
    if (tls) {
      args.push_back(dir + "/cert.pem");
      args.push_back(dir + "/key.pem");
    }
    std::vector<char*> argv;
    // argv points into the strings of args, so args must be complete before this loop. A later
    // push_back could move the strings and leave the pointers dangling.
    for (std::string& a : args) argv.push_back(a.data());
    // posix_spawn finds the end of the arguments by this null.
    argv.push_back(nullptr);
    // On failure pid_ must be -1 so that the wait loop and the destructor skip the child. The
    // destructor's test for a positive pid matters, because kill with -1 would signal every
    // process the user may signal.
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    for (int i = 0; i < 400 && pid_ > 0; ++i) {
      std::ifstream in(port_file);
      if (in >> port_) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  ~Server() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Reaps the child, so that no zombie stays behind and the server has ended before the
      // destructor returns.
      waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }
  // Reads the file afresh on each call, so the result holds the requests logged so far. A file
  // that does not exist gives an empty string.
  std::string Log() const {
    std::ifstream in(dir_ + "/requests.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

Ptr<com::IServerXMLHTTPRequest2> NewRequest(const com::CLSID& clsid = com::CLSID_ServerXMLHTTP) {
  Ptr<com::IServerXMLHTTPRequest2> r;
  void* p = nullptr;
  // The plain XMLHTTP class does not answer to the server interface, so it is asked for
  // IXMLHTTPRequest. Calling a server method such as setTimeouts on that result would reach past
  // the end of its method table.
  const com::IID& iid = com::IsEqualCLSID(clsid, com::CLSID_ServerXMLHTTP)
                            ? com::IID_IServerXMLHTTPRequest2
                            : com::IID_IXMLHTTPRequest;
  EXPECT_EQ(com::CoCreateInstance(clsid, nullptr, com::CLSCTX_ALL, iid, &p), com::S_OK);
  *r.out() =
      static_cast<com::IServerXMLHTTPRequest2*>(p);  // only IXMLHTTPRequest members are used on XMLHTTP
  return r;
}

// async defaults to an explicit false here, because leaving it out means asynchronous on XMLHTTP
// and is refused with E_NOTIMPL. The user name and password are left out unless given.
com::HRESULT Open(com::IXMLHTTPRequest* r, const char* method, const std::string& url,
                  const com::VARIANT& async = com::_variant_t(false),
                  const com::VARIANT& user = com::MissingVariant(),
                  const com::VARIANT& password = com::MissingVariant()) {
  return r->open(Bstr(method), Bstr(url.c_str()), async, user, password);
}

std::string ResponseText(com::IXMLHTTPRequest* r) {
  com::BSTR b = nullptr;
  EXPECT_EQ(r->get_responseText(&b), com::S_OK);
  return Take(b);
}

com::LONG Status(com::IXMLHTTPRequest* r) {
  com::LONG s = 0;
  EXPECT_EQ(r->get_status(&s), com::S_OK);
  return s;
}

std::string Header(com::IXMLHTTPRequest* r, const char* name) {
  // Starts as null because the result of the call below is not checked; Take then gets a defined
  // value even if nothing was written.
  com::BSTR b = nullptr;
  r->getResponseHeader(Bstr(name), &b);
  return Take(b);
}

class HttpRequestTest : public qor_test::ScratchTest {
 protected:
  // ASSERT in SetUp keeps the test body from running when the server did not start.
  void SetUp() override { ASSERT_GT(server_.port(), 0); }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
  }

  // Reads dir_ while the fixture is being constructed, so the base class must have set it in its
  // constructor, not in its SetUp. The server is therefore running before SetUp checks its port.
  Server server_{dir_, false};
};

TEST_F(HttpRequestTest, GetAnswersStatusHeadersAndText) {
  for (const com::CLSID* clsid : {&com::CLSID_ServerXMLHTTP, &com::CLSID_XMLHTTP}) {
    Ptr<com::IServerXMLHTTPRequest2> r = NewRequest(*clsid);
    // The method is given in lower case and has to work all the same.
    ASSERT_EQ(Open(r.get(), "get", Url("/hello")), com::S_OK);
    com::LONG state = 0;
    r->get_readyState(&state);
    // 1 means opened and 4 complete. send is synchronous, so the state is already 4 when it
    // returns.
    EXPECT_EQ(state, 1);
    ASSERT_EQ(r->send(com::MissingVariant()), com::S_OK);
    r->get_readyState(&state);
    EXPECT_EQ(state, 4);
    EXPECT_EQ(Status(r.get()), 200);
    com::BSTR text = nullptr;
    r->get_statusText(&text);
    EXPECT_EQ(Take(text), "OK");
    EXPECT_EQ(ResponseText(r.get()), u8"你好");
    // Header names are matched without regard to letter case.
    EXPECT_EQ(Header(r.get(), "x-TEST"), "one, two");
    com::BSTR all = nullptr;
    r->getAllResponseHeaders(&all);
    EXPECT_NE(Take(all).find("Content-Type: text/plain; charset=utf-8\r\n"), std::string::npos);
    com::VARIANT body;
    ASSERT_EQ(r->get_responseBody(&body), com::S_OK);
    ASSERT_EQ(body.vt, com::VT_ARRAY | com::VT_UI1);
    // responseBody gives the undecoded bytes: two characters of three UTF-8 bytes each, so
    // cElements is 6. The length comes from the array, as the data has no terminator.
    EXPECT_EQ(std::string(static_cast<char*>(body.parray->pvData), body.parray->rgsabound[0].cElements),
              u8"你好");
    // Frees the array, which is why the bytes were copied into a string first.
    com::VariantClear(&body);
    com::VARIANT stream;
    EXPECT_EQ(r->get_responseStream(&stream), com::E_NOTIMPL);
  }
}

TEST_F(HttpRequestTest, BodiesMethodsAndCharsets) {
  // One object serves the whole test. Each Open makes it ready for a new request, which it needs
  // because a second send without one is refused.
  Ptr<com::IServerXMLHTTPRequest2> r = NewRequest();
  ASSERT_EQ(Open(r.get(), "POST", Url("/echo")), com::S_OK);
  // Headers belong between Open and send, as they go with the request that is open.
  ASSERT_EQ(r->setRequestHeader(Bstr("X-Custom"), Bstr("v1")), com::S_OK);
  ASSERT_EQ(r->setRequestHeader(Bstr("Content-Type"), Bstr("text/plain; charset=utf-8")), com::S_OK);
  ASSERT_EQ(r->send(com::_variant_t(u"中文 body")), com::S_OK);
  EXPECT_EQ(ResponseText(r.get()), u8"中文 body");
  EXPECT_EQ(Header(r.get(), "X-Method"), "POST");
  EXPECT_EQ(Header(r.get(), "X-Custom"), "v1");

  ASSERT_EQ(Open(r.get(), "PUT", Url("/echo")), com::S_OK);
  com::VARIANT bytes;
  bytes.vt = com::VT_ARRAY | com::VT_UI1;
  bytes.parray = com::SafeArrayCreateVector(com::VT_UI1, 0, 3);
  // The leading zero byte shows that the body is sent by its length. Treated as a C string it
  // would arrive empty, and the echo below would not count 3.
  std::memcpy(bytes.parray->pvData, "\x00\x01\x02", 3);
  ASSERT_EQ(r->send(bytes), com::S_OK);
  com::VariantClear(&bytes);
  EXPECT_EQ(Header(r.get(), "X-Method"), "PUT");
  com::VARIANT body;
  r->get_responseBody(&body);
  EXPECT_EQ(body.parray->rgsabound[0].cElements, 3u);
  com::VariantClear(&body);

  // A document is sent as its XML.
  Ptr<com::IXMLDOMDocument2> doc = NewDocument();
  ASSERT_TRUE(LoadXml(doc.get(), u8"<sent>中</sent>"));
  ASSERT_EQ(Open(r.get(), "POST", Url("/echo")), com::S_OK);
  // The cast makes the variant hold an object instead of some other type, and that is how send
  // gets to see a document.
  ASSERT_EQ(r->send(com::_variant_t(static_cast<com::IDispatch*>(doc.get()))), com::S_OK);
  // The XML of a whole document ends with a line break that the loaded text did not have.
  EXPECT_EQ(ResponseText(r.get()), u8"<sent>中</sent>\r\n");

  ASSERT_EQ(Open(r.get(), "DELETE", Url("/echo")), com::S_OK);
  ASSERT_EQ(r->send(com::MissingVariant()), com::S_OK);
  EXPECT_EQ(Header(r.get(), "X-Method"), "DELETE");
  ASSERT_EQ(Open(r.get(), "HEAD", Url("/hello")), com::S_OK);
  ASSERT_EQ(r->send(com::MissingVariant()), com::S_OK);
  // An answer to HEAD has no body, although GET on the same path gives text.
  EXPECT_EQ(ResponseText(r.get()), "");

  ASSERT_EQ(Open(r.get(), "GET", Url("/gbk")), com::S_OK);
  ASSERT_EQ(r->send(com::MissingVariant()), com::S_OK);
  EXPECT_EQ(ResponseText(r.get()), u8"浦发银行");

  ASSERT_EQ(Open(r.get(), "GET", Url("/xml")), com::S_OK);
  ASSERT_EQ(r->send(com::MissingVariant()), com::S_OK);
  Ptr<com::IDispatch> xml;
  // The answer comes as a bare IDispatch, so the document interface has to be asked for
  // separately.
  ASSERT_EQ(r->get_responseXML(xml.out()), com::S_OK);
  Ptr<com::IXMLDOMDocument2> parsed;
  ASSERT_EQ(xml->QueryInterface(com::IID_IXMLDOMDocument2, reinterpret_cast<void**>(parsed.out())),
            com::S_OK);
  EXPECT_EQ(Text(parsed.get()), u8"中");

  ASSERT_EQ(Open(r.get(), "GET", Url("/notxml")), com::S_OK);
  ASSERT_EQ(r->send(com::MissingVariant()), com::S_OK);
  Ptr<com::IDispatch> empty;
  // A body that is not XML is no error here: the call succeeds and gives a document without a
  // root, for which get_documentElement returns S_FALSE.
  ASSERT_EQ(r->get_responseXML(empty.out()), com::S_OK);
  Ptr<com::IXMLDOMDocument2> none;
  empty->QueryInterface(com::IID_IXMLDOMDocument2, reinterpret_cast<void**>(none.out()));
  Ptr<com::IXMLDOMElement> root;
  EXPECT_EQ(none->get_documentElement(root.out()), com::S_FALSE);
}

TEST_F(HttpRequestTest, StatusesRedirectsAndUrls) {
  Ptr<com::IServerXMLHTTPRequest2> r = NewRequest();
  ASSERT_EQ(Open(r.get(), "GET", Url("/missing")), com::S_OK);
  ASSERT_EQ(r->send(com::MissingVariant()), com::S_OK);  // an answer, not a failure
  EXPECT_EQ(Status(r.get()), 404);
  EXPECT_EQ(ResponseText(r.get()), "gone");

  ASSERT_EQ(Open(r.get(), "GET", Url("/redirect")), com::S_OK);
  ASSERT_EQ(r->send(com::MissingVariant()), com::S_OK);
  EXPECT_EQ(Status(r.get()), 200);
  EXPECT_EQ(ResponseText(r.get()), u8"你好");
  com::VARIANT where;
  // After a redirect this option gives the address that finally answered, not the one passed to
  // Open.
  ASSERT_EQ(r->getOption(com::SXH_OPTION_URL, &where), com::S_OK);
  // Take frees the string inside the variant, so where must not be cleared afterwards.
  EXPECT_EQ(Take(where.bstrVal), Url("/hello"));

  ASSERT_EQ(Open(r.get(), "GET", Url("/redirect-ftp")), com::S_OK);
  // Open saw a plain http address and accepted it. The scheme is checked again when the redirect
  // arrives, so the refusal comes from send.
  EXPECT_EQ(r->send(com::MissingVariant()), com::INET_E_UNKNOWN_PROTOCOL);

  // Characters outside ASCII are escaped in the URL's code page.
  ASSERT_EQ(Open(r.get(), "GET", Url(u8"/path/中 x")), com::S_OK);
  ASSERT_EQ(r->send(com::MissingVariant()), com::S_OK);
  // The character is U+4E2D, which UTF-8 writes as the three bytes E4 B8 AD. The space becomes
  // %20.
  EXPECT_EQ(ResponseText(r.get()), "/path/%E4%B8%AD%20x");
  // In code page 936 the same character is the two bytes D6 D0. The option is set before Open,
  // which is where the URL is handed over.
  ASSERT_EQ(r->setOption(com::SXH_OPTION_URL_CODEPAGE, com::_variant_t(int32_t{936})), com::S_OK);
  ASSERT_EQ(Open(r.get(), "GET", Url(u8"/path/中")), com::S_OK);
  ASSERT_EQ(r->send(com::MissingVariant()), com::S_OK);
  EXPECT_EQ(ResponseText(r.get()), "/path/%D6%D0");
}

TEST_F(HttpRequestTest, OnlyHttpAndHttpsSynchronousAndWellFormed) {
  Ptr<com::IServerXMLHTTPRequest2> r = NewRequest();
  // A scheme known from the start is refused by Open itself, before a request exists.
  EXPECT_EQ(Open(r.get(), "GET", "ftp://127.0.0.1/x"), com::INET_E_UNKNOWN_PROTOCOL);
  EXPECT_EQ(Open(r.get(), "GET", "file:///etc/passwd"), com::INET_E_UNKNOWN_PROTOCOL);
  EXPECT_EQ(Open(r.get(), "GET", Url("/hello"), com::_variant_t(true)), com::E_NOTIMPL);
  Ptr<com::IServerXMLHTTPRequest2> client = NewRequest(com::CLSID_XMLHTTP);
  EXPECT_EQ(Open(client.get(), "GET", Url("/hello"), com::MissingVariant()),
            com::E_NOTIMPL);  // async by default
  // A space in the method or a line break in the URL would change the request line, so both are
  // refused as bad arguments.
  EXPECT_EQ(Open(r.get(), "GE T", Url("/hello")), com::E_INVALIDARG);
  EXPECT_EQ(Open(r.get(), "GET", Url("/hello\r\nX: y")), com::E_INVALIDARG);
  // None of the calls to Open on r has succeeded so far, so there is no request to send and no
  // status to read.
  EXPECT_EQ(r->send(com::MissingVariant()), com::E_UNEXPECTED);
  com::LONG status;
  EXPECT_EQ(r->get_status(&status), com::E_UNEXPECTED);
  ASSERT_EQ(Open(r.get(), "GET", Url("/hello")), com::S_OK);
  // The line break would end this header and begin another one. The refusal leaves the open
  // request usable: the send below succeeds, and the log shows no trace of the text.
  EXPECT_EQ(r->setRequestHeader(Bstr("X-A"), Bstr("a\r\nInjected: b")), com::E_INVALIDARG);
  EXPECT_EQ(r->setRequestHeader(Bstr("Bad Name"), Bstr("a")), com::E_INVALIDARG);
  ASSERT_EQ(r->send(com::MissingVariant()), com::S_OK);
  // A request can be sent once; another send needs a new Open.
  EXPECT_EQ(r->send(com::MissingVariant()), com::E_UNEXPECTED);
  EXPECT_EQ(server_.Log().find("Injected"), std::string::npos);
  com::VARIANT_BOOL done = com::VARIANT_FALSE;
  // The synchronous send has already finished, so there is nothing to wait for and done is set at
  // once.
  EXPECT_EQ(r->waitForResponse(com::MissingVariant(), &done), com::S_OK);
  EXPECT_EQ(done, com::VARIANT_TRUE);
}

TEST_F(HttpRequestTest, CredentialsAnswerAChallengeAndAreNeverWrittenOut) {
  qor_platform::DebugOutputCapture debug;
  // The library's error output too: libcurl would write there if asked to talk.
  fflush(stderr);
  int saved = dup(2);
  FILE* caught = tmpfile();
  // Redirects descriptor 2 itself, so output that a C library writes to stderr is caught too.
  // saved keeps the real one for the way back.
  dup2(fileno(caught), 2);
  Ptr<com::IServerXMLHTTPRequest2> r = NewRequest();
  ASSERT_EQ(Open(r.get(), "GET", Url("/auth"), com::_variant_t(false), com::_variant_t(u"用户"),
                 com::_variant_t(u"pass word")),
            com::S_OK);
  ASSERT_EQ(r->send(com::MissingVariant()), com::S_OK);
  EXPECT_EQ(Status(r.get()), 200);
  EXPECT_EQ(ResponseText(r.get()), "welcome");
  ASSERT_EQ(Open(r.get(), "GET", Url("/auth"), com::_variant_t(false), com::_variant_t(u"用户"),
                 com::_variant_t(u"wrong")),
            com::S_OK);
  ASSERT_EQ(r->send(com::MissingVariant()), com::S_OK);
  // Wrong credentials still bring an answer, so send succeeds and the refusal shows in the status.
  EXPECT_EQ(Status(r.get()), 401);
  // Must come before the descriptor is put back, or buffered text would miss the file and escape
  // the check.
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string err(4096, '\0');
  rewind(caught);
  // Looks at the first 4,096 bytes at most and shrinks the string to what was read.
  err.resize(fread(err.data(), 1, err.size(), caught));
  fclose(caught);
  EXPECT_EQ(err.find("pass word"), std::string::npos);
  EXPECT_EQ(debug.Text().find("pass word"), std::string::npos);
  // The first request went without credentials; they answered the challenge.
  std::string log = server_.Log();
  size_t first = log.find("GET /auth");
  ASSERT_NE(first, std::string::npos);
  // Cuts out the first logged request, from its GET line to the body: mark after it, and finds no
  // Authorization there. The next check finds the header somewhere in the whole log, so it was
  // sent in a later request.
  EXPECT_EQ(log.substr(first, log.find("body:", first) - first).find("Authorization"), std::string::npos);
  EXPECT_NE(log.find("Authorization: Basic"), std::string::npos);
}

TEST_F(HttpRequestTest, TimeoutsProxyAndStateChanges) {
  Ptr<com::IServerXMLHTTPRequest2> r = NewRequest();
  // The order is resolve, connect, send and receive, in milliseconds, and 0 sets no limit for
  // resolving. The last value is the one that a slow answer runs into.
  ASSERT_EQ(r->setTimeouts(0, 5000, 1000, 1000), com::S_OK);
  ASSERT_EQ(Open(r.get(), "GET", Url("/slow")), com::S_OK);
  EXPECT_EQ(r->send(com::MissingVariant()), com::HRESULT_FROM_WIN32(12002));

  // A named proxy gets the request for another host.
  ASSERT_EQ(r->setProxy(com::SXH_PROXY_SET_PROXY,
                        com::_variant_t(("127.0.0.1:" + std::to_string(server_.port())).c_str()),
                        com::MissingVariant()),
            com::S_OK);
  // Names under .invalid never resolve, so an answer can only have come through the proxy. The log
  // then shows the full address in the request line, the form a client uses towards a proxy.
  ASSERT_EQ(Open(r.get(), "GET", "http://quotes.example.invalid/hello"), com::S_OK);
  ASSERT_EQ(r->send(com::MissingVariant()), com::S_OK);
  EXPECT_NE(server_.Log().find("GET http://quotes.example.invalid/hello"), std::string::npos);
  // The setting outlasts a request, so it is taken back before the next part talks to the server
  // directly.
  ASSERT_EQ(r->setProxy(com::SXH_PROXY_SET_DIRECT, com::MissingVariant(), com::MissingVariant()),
            com::S_OK);

  // The handler's default member is called at every change of state.
  struct Counter final : com::IDispatch {
    // Offers no other interface, so the request has to work with the IDispatch pointer it was
    // given.
    com::HRESULT QueryInterface(com::REFIID, void** out) override {
      *out = nullptr;
      return com::E_NOINTERFACE;
    }
    com::ULONG AddRef() override { return ++refs; }
    // Does not delete at zero, because counter lives on the stack. The count starts at 0, so it
    // shows just the references the request holds.
    com::ULONG Release() override { return --refs; }
    com::HRESULT GetTypeInfoCount(com::UINT*) override { return com::E_NOTIMPL; }
    com::HRESULT GetTypeInfo(com::UINT, com::LCID, com::ITypeInfo**) override { return com::E_NOTIMPL; }
    com::HRESULT GetIDsOfNames(com::REFIID, com::LPOLESTR*, com::UINT, com::LCID, com::DISPID*) override {
      return com::E_NOTIMPL;
    }
    com::HRESULT Invoke(com::DISPID id, com::REFIID, com::LCID, com::WORD, com::DISPPARAMS*,
                        com::VARIANT*, com::EXCEPINFO*, com::UINT*) override {
      // DISPID_VALUE stands for an object's default member; calls to other members are not
      // counted.
      if (id == com::DISPID_VALUE) ++calls;
      return com::S_OK;
    }
    com::ULONG refs = 0;
    int calls = 0;
  } counter;
  ASSERT_EQ(r->put_onreadystatechange(&counter), com::S_OK);
  ASSERT_EQ(Open(r.get(), "GET", Url("/hello")), com::S_OK);
  ASSERT_EQ(r->send(com::MissingVariant()), com::S_OK);
  EXPECT_EQ(counter.calls, 2);  // opened, then complete
  // Has to happen before the scope ends. counter is declared after r and so destroyed first, and r
  // would otherwise release a handler that no longer exists. The count of 0 then proves that r
  // gave back each reference it took.
  r->put_onreadystatechange(nullptr);
  EXPECT_EQ(counter.refs, 0u);
}

TEST_F(HttpRequestTest, HttpsChecksTheCertificateAndCannotBeToldNotTo) {
  // Makes a self-signed certificate for the loopback address, under the file names the TLS server
  // is started with. It must therefore run before the server is created.
  std::string make_cert =
      "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout " + dir_ +
      "/key.pem -out " + dir_ + "/cert.pem >/dev/null 2>&1";
  ASSERT_EQ(std::system(make_cert.c_str()), 0);
  // Shares the directory with the fixture's plain server, which keeps running beside it.
  Server tls(dir_, true);
  ASSERT_GT(tls.port(), 0);
  Ptr<com::IServerXMLHTTPRequest2> r = NewRequest();
  // Asking to ignore certificate errors is refused, while 0, which ignores none, is accepted. A
  // caller that sets the default explicitly still works.
  EXPECT_EQ(r->setOption(com::SXH_OPTION_IGNORE_SERVER_SSL_CERT_ERROR_FLAGS,
                         com::_variant_t(int32_t{com::SXH_SERVER_CERT_IGNORE_ALL_SERVER_ERRORS})),
            com::E_ACCESSDENIED);
  EXPECT_EQ(r->setOption(com::SXH_OPTION_IGNORE_SERVER_SSL_CERT_ERROR_FLAGS, com::_variant_t(int32_t{0})),
            com::S_OK);
  EXPECT_EQ(r->setOption(com::SXH_OPTION_SELECT_CLIENT_SSL_CERT, com::_variant_t("My Cert")),
            com::E_NOTIMPL);
  ASSERT_EQ(Open(r.get(), "GET", "https://127.0.0.1:" + std::to_string(tls.port()) + "/hello"),
            com::S_OK);
  EXPECT_EQ(r->send(com::MissingVariant()), com::HRESULT_FROM_WIN32(12175));  // a self-signed certificate
  // The connection ends during the TLS handshake, before the request is written, so the server
  // never logs it.
  EXPECT_EQ(tls.Log().find("GET /hello"), std::string::npos);
}

}  // namespace
