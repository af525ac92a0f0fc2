/*
 * Prepares an OpenSSL client session for an outgoing connection, without any network traffic of
 * its own. NewTlsClientSession has NewContext set the lowest protocol version, the peer check and
 * the trust anchors, then ties the session to the one name or address the certificate must carry.
 * The context is built anew each time, so a changed trust anchor variable holds from the next
 * session on. A failure at any step is logged and gives null; a session returned belongs to the
 * caller.
 */
#include "base/net/tls_client_internal.h"

#include <event2/util.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <memory>

#include "base/log/qor_log.h"
#include "platform/file/read_whole_file.h"

namespace qor_base {

namespace {

// A file of trust anchors is a few hundred certificates at most.
constexpr uint64_t kLongestCaFile = 16u * 1024u * 1024u;

struct CtxFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<SSL_CTX, CtxFree>;

// Empties the thread's error queue as it reads, joining the entries with "; ". A second call right
// after gives "no detail".
std::string OpenSslErrors() {
  std::string text;
  char line[256];
  while (unsigned long code = ERR_get_error()) {
    ERR_error_string_n(code, line, sizeof line);
    text += text.empty() ? "" : "; ";
    text += line;
  }
  return text.empty() ? "no detail" : text;
}

bool IsAddressText(const std::string& text) {
  in6_addr any;
  return evutil_inet_pton(AF_INET, text.c_str(), &any) == 1 ||
         evutil_inet_pton(AF_INET6, text.c_str(), &any) == 1;
}

// The PEM certificates of the file as the context's only anchors.
bool LoadCaFile(QorLog* log, SSL_CTX* ctx, const char* file) {
  std::string pem;
  if (!qor_platform::ReadWholeNativeFile(file, &pem, kLongestCaFile)) {
    log->OutputA(LogFormat(QorLog::kError), "tls: cannot read the trust anchors of %s %s",
                 kTlsCaFileVariable, file);
    return false;
  }
  // The BIO reads straight from pem without a copy, so pem must outlive it. The size limit above
  // keeps the cast to int in range.
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509_STORE* store = SSL_CTX_get_cert_store(ctx);
  int added = 0;
  // A failed BIO gives null at once and ends in the "no certificate" error below. The store takes
  // its own reference, so each certificate is released here whether or not it was added.
  while (X509* cert = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr) {
    if (X509_STORE_add_cert(store, cert) == 1) ++added;
    X509_free(cert);
  }
  BIO_free(bio);
  ERR_clear_error();  // the end of the file reads as an error
  if (added == 0) {
    log->OutputA(LogFormat(QorLog::kError), "tls: no certificate in the trust anchors of %s %s",
                 kTlsCaFileVariable, file);
    return false;
  }
  return true;
}

CtxPtr NewContext(QorLog* log) {
  CtxPtr ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx || SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION) != 1) {
    log->OutputA(LogFormat(QorLog::kError), "tls: cannot make a client context: %s",
                 OpenSslErrors().c_str());
    return nullptr;
  }
  SSL_CTX_set_options(ctx.get(), SSL_OP_ALL);
  // Partial writes and a moving buffer: libevent hands OpenSSL what its
  // output chain holds at each call.
  SSL_CTX_set_mode(ctx.get(), SSL_MODE_AUTO_RETRY | SSL_MODE_RELEASE_BUFFERS |
                                  SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // With this mode a client ends the handshake when the chain or the name does not verify; the
  // null callback leaves OpenSSL's verdict as it is.
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  const char* ca_file = std::getenv(kTlsCaFileVariable);
  // A variable set to an empty text counts as unset. A named file replaces the system's anchors,
  // and if it cannot be used the session fails rather than falling back to them.
  if (ca_file && *ca_file) {
    if (!LoadCaFile(log, ctx.get(), ca_file)) return nullptr;
  } else if (SSL_CTX_set_default_verify_paths(ctx.get()) != 1) {
    log->OutputA(LogFormat(QorLog::kError), "tls: cannot load the system's trust anchors: %s",
                 OpenSslErrors().c_str());
    return nullptr;
  }
  return ctx;
}

}  // namespace

ssl_st* NewTlsClientSession(QorLog* log, const char* address, const std::string& name) {
  CtxPtr ctx = NewContext(log);
  if (!ctx) return nullptr;
  // With no name given, the address connected to is what the certificate must list.
  const std::string expected = name.empty() ? std::string(address ? address : "") : name;
  SSL* ssl = SSL_new(ctx.get());  // holds its own reference to the context
  if (!ssl) {
    log->OutputA(LogFormat(QorLog::kError), "tls: cannot make a session: %s", OpenSslErrors().c_str());
    return nullptr;
  }
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  bool ok;
  // An address is matched against the certificate's IP entries and is not sent, as the server name
  // extension carries host names only.
  if (IsAddressText(expected)) {
    ok = X509_VERIFY_PARAM_set1_ip_asc(param, expected.c_str()) == 1;
  } else {
    // "*.example.com" still matches a host, but a pattern such as "w*.example.com" does not.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // The empty case must be caught first: setting an empty host succeeds in OpenSSL and turns the
    // name check off.
    ok = !expected.empty() &&
         X509_VERIFY_PARAM_set1_host(param, expected.c_str(), expected.size()) == 1 &&
         SSL_set_tlsext_host_name(ssl, expected.c_str()) == 1;
  }
  if (!ok) {
    log->OutputA(LogFormat(QorLog::kError),
                 "tls: %s is no name or address to check a certificate against", expected.c_str());
    // The queue belongs to the thread, and entries left in it could be taken for errors of another
    // session's next call.
    ERR_clear_error();
    SSL_free(ssl);
    return nullptr;
  }
  // Sets the client role only; the handshake starts when the session is first driven over a
  // connection.
  SSL_set_connect_state(ssl);
  return ssl;
}

}  // namespace qor_base
