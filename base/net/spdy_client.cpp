// The SPDY client: its event thread, connects over plain TCP or TLS (ALPN
// and NPN offering only the version asked for), the connect outcome, and
// its sessions' input and end.
#include <event2/bufferevent.h>
#include <event2/bufferevent_ssl.h>
#include <event2/util.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/log/qor_log.h"
#include "base/net/spdy_engine_internal.h"
#include "base/net/tls_client_internal.h"
#include "platform/spdy/protocol_names.h"

namespace qor_base {

namespace {

// Carries a connect request from the caller's thread to an established session or a failure
// report. Connect posts the request to the worker, StartConnect turns it into a Connection kept in
// pending_, and that connection's first event takes it out and settles it. Later events go to the
// session the connection then holds. pending_ is touched only on the worker, or by CloseOn once
// the worker has ended, so it has no lock. Requests a stop leaves unsettled gather in refused_ and
// are reported after the locks are released.
constexpr int kConnectKind = 0;

// NPN's choice on the client side. The version travels inside arg itself, as an integer cast to a
// pointer, so there is nothing to keep alive or free. OpenSSL ends the handshake on any answer but
// SSL_TLSEXT_ERR_OK.
int SelectNextProtocol(SSL*, unsigned char** out, unsigned char* out_length, const unsigned char* in,
                       unsigned int in_length, void* arg) {
  const auto version = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(arg));
  const uint8_t* chosen = nullptr;
  if (!spdy::SelectProtocol(version, in, in_length, &chosen, out_length)) return SSL_TLSEXT_ERR_NOACK;
  *out = const_cast<unsigned char*>(chosen);
  return SSL_TLSEXT_ERR_OK;
}

// A TLS session offering the version's protocol alone, through ALPN and NPN.
SSL* NewSpdyTlsSession(QorLog* log, const ConnectRequest& request) {
  SSL* ssl = NewTlsClientSession(log, request.address.c_str(), request.tls_host);
  if (!ssl) return nullptr;
  std::string_view list = spdy::ProtocolList(request.record.version);
  // SSL_set_alpn_protos returns 0 on success.
  if (SSL_set_alpn_protos(ssl, reinterpret_cast<const unsigned char*>(list.data()),
                          static_cast<unsigned>(list.size())) != 0) {
    log->OutputA(LogFormat(QorLog::kError), "tls: cannot offer %s",
                 std::string(spdy::ProtocolName(request.record.version)).c_str());
    // No connection owns the session yet, so it is freed here.
    SSL_free(ssl);
    return nullptr;
  }
  // The callback is set on the session's context, so the version holds for every session made from
  // that context.
  SSL_CTX_set_next_proto_select_cb(
      SSL_get_SSL_CTX(ssl), &SelectNextProtocol,
      reinterpret_cast<void*>(static_cast<uintptr_t>(request.record.version)));
  return ssl;
}

// Whether TLS agreed on the version's protocol (ALPN, or else NPN).
bool AgreedOnVersion(bufferevent* bev, uint16_t version) {
  SSL* ssl = bufferevent_openssl_get_ssl(bev);
  // A plain TCP connection has no TLS session and negotiates nothing, so it counts as agreed.
  if (!ssl) return true;
  const unsigned char* name = nullptr;
  unsigned int length = 0;
  SSL_get0_alpn_selected(ssl, &name, &length);
  // NPN's result is asked for only when ALPN selected nothing. Neither name is null-terminated,
  // hence the comparison by length.
  if (length == 0) SSL_get0_next_proto_negotiated(ssl, &name, &length);
  return length > 0 &&
         std::string_view(reinterpret_cast<const char*>(name), length) == spdy::ProtocolName(version);
}

void LogTlsFailure(QorLog* log, bufferevent* bev) {
  SSL* ssl = bufferevent_openssl_get_ssl(bev);
  if (!ssl) return;
  long verify = SSL_get_verify_result(ssl);
  // A refused certificate is the real cause, so it is logged in place of the queued OpenSSL
  // errors.
  if (verify != X509_V_OK) {
    log->OutputA(LogFormat(QorLog::kError), "spdy tls: the server's certificate is refused: %s",
                 X509_verify_cert_error_string(verify));
    return;
  }
  char line[256];
  // Each call takes one error off the bufferevent's queue, and 0 ends the loop.
  while (unsigned long code = bufferevent_get_openssl_error(bev)) {
    ERR_error_string_n(code, line, sizeof line);
    log->OutputA(LogFormat(QorLog::kError), "spdy tls: %s", line);
  }
}

}  // namespace

CNetClient::CNetClient() : log_(QorLog::GetInstance()) {}

CNetClient::~CNetClient() { Stop(); }

int CNetClient::Start() {
  std::lock_guard<std::mutex> lock(start_lock_);
  if (thread_) return -1;
  auto thread = std::make_unique<CWorkThread>(log_, this, 0);
  if (!thread->SetUp() || !thread->Start()) return -1;
  // Connect reads thread_ under post_lock_ alone once it has seen started_, so the pointer must be
  // in place before the flag is raised.
  thread_ = std::move(thread);
  std::lock_guard<std::mutex> post(post_lock_);
  started_ = true;
  return 0;
}

int CNetClient::Stop() {
  {
    std::lock_guard<std::mutex> lock(start_lock_);
    {
      std::lock_guard<std::mutex> post(post_lock_);
      if (!started_) return -1;
      // From here Connect answers -1. The lock is let go before the join, since a callback on the
      // worker may be waiting for it in Connect.
      started_ = false;
    }
    // CloseOn runs after the loop has ended and before CleanUp. For a thread that was let go it
    // does not run at all.
    if (!StopAndFree(thread_, [this](CWorkThread* thread) { CloseOn(thread); })) let_go_.store(true);
  }
  // Outside the lock: a callback may connect again.
  std::vector<std::unique_ptr<ConnectRequest>> refused = std::move(refused_);
  refused_.clear();
  // These reports come on the thread that called Stop, not on the worker. The list is a local one,
  // so a callback that starts or stops the client again does not disturb the loop.
  for (auto& request : refused) OnConnectFailed(nullptr, request.get(), EASYSPDY_CONNECT_STOPPED, 0);
  return 0;
}

// Runs with start_lock_ held, so it calls no user callback and only moves the requests to
// refused_. The keys are deleted while still in the map, which works because clear() follows
// before any lookup.
void CNetClient::CloseOn(CWorkThread*) {
  // The thread has ended: pending connects are refused when Stop returns.
  for (auto& entry : pending_) {
    CloseConnection(entry.first);
    delete entry.first;
    refused_.push_back(std::move(entry.second));
  }
  pending_.clear();
}

// 0 means queued only; the outcome comes through the callbacks. On -1 the request is freed and no
// callback is called. Holding post_lock_ across PostWork keeps thread_ alive, since Stop needs
// that lock before it can free the thread.
int CNetClient::Connect(std::unique_ptr<ConnectRequest> request) {
  std::lock_guard<std::mutex> lock(post_lock_);
  if (!started_) return -1;
  if (thread_->PostWork(kConnectKind, request.get()) != 0) return -1;
  // The worker may already have taken and freed the request, so the pointer is only dropped here,
  // never followed.
  request.release();
  return 0;
}

void CNetClient::OnPosted(CWorkThread* thread, int kind, void* payload) {
  if (kind != kConnectKind) return;
  std::unique_ptr<ConnectRequest> request(static_cast<ConnectRequest*>(payload));
  // A stopping thread starts no new connect; Stop reports the request later.
  if (!thread->running()) {
    refused_.push_back(std::move(request));
    return;
  }
  StartConnect(thread, std::move(request));
}

// Each early return reports exactly one failure and frees the request; only a connect that is
// under way reaches pending_.
void CNetClient::StartConnect(CWorkThread* thread, std::unique_ptr<ConnectRequest> request) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(request->port);
  const uint16_t version = request->record.version;
  if (evutil_inet_pton(AF_INET, request->address.c_str(), &to.sin_addr) != 1 ||
      spdy::ProtocolName(version).empty()) {
    log_->OutputA(LogFormat(QorLog::kError), "spdy: no connect to %s:%d with version %d",
                  request->address.c_str(), request->port, version);
    OnConnectFailed(nullptr, request.get(), EASYSPDY_CONNECT_BAD_ARGUMENT, 0);
    return;
  }
  SSL* tls = nullptr;
  if (request->record.use_tls) {
    tls = NewSpdyTlsSession(log_, *request);
    if (!tls) {
      OnConnectFailed(nullptr, request.get(), EASYSPDY_CONNECT_NOT_STARTED, 0);
      return;
    }
  }
  Connection* conn = NewConnection(thread, -1, tls);
  if (!conn) {
    // Without a connection the session is still owned here; later it goes with the bufferevent.
    if (tls) SSL_free(tls);
    OnConnectFailed(nullptr, request.get(), EASYSPDY_CONNECT_NOT_STARTED, 0);
    return;
  }
  if (bufferevent_socket_connect(conn->bev, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    // Saved before logging, which may change errno.
    const int error = errno;
    log_->OutputA(LogFormat(QorLog::kError), "fail to connect %s:%d", request->address.c_str(),
                  request->port);
    CloseConnection(conn);
    delete conn;
    OnConnectFailed(nullptr, request.get(), EASYSPDY_CONNECT_REFUSED, error);
    return;
  }
  pending_[conn] = std::move(request);
}

void CNetClient::OnRead(Connection* conn) {
  // Without a session the input is left in the bufferevent's buffer.
  if (conn->session) OnData(conn, conn->session);
}

void CNetClient::OnWritten(Connection* conn) {
  if (conn->session) OnSessionWritten(conn, conn->session);
}

void CNetClient::OnEvent(Connection* conn, short what) {
  auto it = pending_.find(conn);
  if (it == pending_.end()) {
    if (conn->session) OnSessionEvent(conn, conn->session, what);
    return;
  }
  std::unique_ptr<ConnectRequest> request = std::move(it->second);
  // Erased before anything can free the connection, so that no stale key stays behind for a new
  // Connection at the same address.
  pending_.erase(it);
  if ((what & BEV_EVENT_CONNECTED) && AgreedOnVersion(conn->bev, request->record.version)) {
    OnConnected(conn, request.get());
    return;
  }
  int why = EASYSPDY_CONNECT_REFUSED;
  int error = 0;
  // Connected but still here means that TLS agreed on another protocol or on none; a plain
  // connection has already returned above.
  if (what & BEV_EVENT_CONNECTED) {
    why = EASYSPDY_CONNECT_NO_PROTOCOL;
    log_->OutputA(LogFormat(QorLog::kError), "spdy tls: %s:%d agreed on no %s", request->address.c_str(),
                  request->port, std::string(spdy::ProtocolName(request->record.version)).c_str());
  } else if (what & BEV_EVENT_EOF) {
    why = EASYSPDY_CONNECT_CLOSED;
  } else {
    // Read first, as the logging below may overwrite it. LogTlsFailure needs the bufferevent, so
    // it comes before CloseConnection.
    error = EVUTIL_SOCKET_ERROR();
    LogTlsFailure(log_, conn->bev);
    log_->OutputA(LogFormat(QorLog::kError), "spdy: connect to %s:%d failed: %s",
                  request->address.c_str(), request->port, evutil_socket_error_to_string(error));
  }
  CloseConnection(conn);
  delete conn;
  OnConnectFailed(nullptr, request.get(), why, error);
}

void CNetClient::OnConnectFailed(Connection*, ConnectRequest*, int, int) {}
// By now the connection has left pending_, so an override must give it a session or free it, as
// this default does.
void CNetClient::OnConnected(Connection* conn, ConnectRequest*) {
  CloseConnection(conn);
  delete conn;
}
void CNetClient::OnData(Connection*, easyspdy_session*) {}
// CQorSpdyClient does not override this one, so written output triggers nothing in the client.
void CNetClient::OnSessionWritten(Connection*, easyspdy_session*) {}
void CNetClient::OnSessionEvent(Connection*, easyspdy_session*, short) {}

// Stops while the object is still a CQorSpdyClient, so that CloseOn and OnConnectFailed reach its
// overrides. In ~CNetClient the same calls would reach the base versions, leaving sessions open
// and failures unreported.
CQorSpdyClient::~CQorSpdyClient() { Stop(); }

// Runs on the worker, or on Stop's caller for refused requests. The cast holds because
// easyspdy_client_new creates the object as an easyspdy_client.
void CQorSpdyClient::OnConnectFailed(Connection*, ConnectRequest* request, int why, int error) {
  const ConnectRecord& record = request->record;
  if (record.callbacks.on_connect_failed)
    record.callbacks.on_connect_failed(static_cast<easyspdy_client*>(this), nullptr, why, error,
                                       record.user);
}

void CQorSpdyClient::OnConnected(Connection* conn, ConnectRequest* request) {
  const ConnectRecord& record = request->record;
  easyspdy_session* session =
      record.callbacks.on_connected
          ? MakeSession(conn, this, static_cast<easyspdy_client*>(this), record.version, log_)
          : nullptr;
  if (!session) {
    CloseConnection(conn);
    delete conn;
    // Without on_connected nobody could receive a session, so the connection is closed with no
    // report. With it, a null session means MakeSession failed, and that is reported.
    if (record.callbacks.on_connected) OnConnectFailed(nullptr, request, EASYSPDY_CONNECT_NOT_STARTED, 0);
    return;
  }
  record.callbacks.on_connected(static_cast<easyspdy_client*>(this), session, record.user);
}

void CQorSpdyClient::OnData(Connection*, easyspdy_session* session) { ReceiveOnSession(session); }

void CQorSpdyClient::OnSessionEvent(Connection*, easyspdy_session* session, short what) {
  EventOnSession(session, what);
}

void CQorSpdyClient::CloseOn(CWorkThread* thread) {
  // Connects without a session go first, then the established sessions. No connection is in both
  // sets, since OnEvent removes it from pending_ before a session is made.
  CNetClient::CloseOn(thread);
  CloseConnectionsOn(thread);
}

}  // namespace qor_base

extern "C" {

easyspdy_client* easyspdy_client_new(void) { return new easyspdy_client; }

void easyspdy_client_del(easyspdy_client* client) {
  if (!client) return;
  // The thread ends before the object's destructors begin.
  client->Stop();
  if (client->let_go()) {
    // Its loop may still be inside the client: left, never freed.
    qor_base::QorLog::GetInstance()->OutputA(qor_base::LogFormat(qor_base::QorLog::kError),
                                             "spdy client: its thread did not stop, the client is left");
    qor_base::KeepForLetGoThread(client);
    return;
  }
  delete client;
}

int easyspdy_client_start(easyspdy_client* client) { return client->Start(); }

int easyspdy_client_stop(easyspdy_client* client) { return client->Stop(); }

// The address, TLS host and callbacks are copied, so the caller may free them on return; user is
// kept as a bare pointer and must last as long as callbacks may come. Null options mean version 3
// without TLS. A null address is still queued and fails later through on_connect_failed, not
// through the return value. The client itself must not be null.
int easyspdy_client_connect(easyspdy_client* client, const char* address, unsigned short port,
                            const easyspdy_connect_options* options,
                            const easyspdy_connect_callbacks* callbacks, void* user) {
  auto request = std::make_unique<qor_base::ConnectRequest>();
  request->address = address ? address : "";
  request->port = port;
  if (options) {
    request->record.version = options->version;
    request->record.use_tls = options->use_tls;
    if (options->tls_host) request->tls_host = options->tls_host;
  }
  if (callbacks) request->record.callbacks = *callbacks;
  request->record.user = user;
  return client->Connect(std::move(request));
}

}  // extern "C"
