/*
 * Runs a websocket link for the protocol clients: Connect starts a connection and keeps its handle
 * in socket_, and the kernel then calls the two static handlers with the client as user pointer.
 * Messages go to the message callback, status changes to the inherited OnSocketStatus. A socket_
 * of -1 means no connection, and HoldTransport and Close test for it before they use the handle.
 */
#include "feedhub/net/ws_client_internal.h"

#include "base/net/dm_websocket.h"

namespace feedhub {

// Stopping belongs here, while virtual calls still reach this class; in the base destructor they
// would no longer arrive at Close or HoldTransport above.
CDMWSClient::~CDMWSClient() { Stop(); }

bool CDMWSClient::Connect() {
  qor_base::CONN_INFO info;
  info.path = kFeedHubWsPath;
  qor_base::CONN_CONFIG config;
  config.read_timeout = 0;
  config.use_tls = need_ssl_ ? 1 : 0;
  config.tls_host = host();
  const std::string address = PickAddress();
  const unsigned int sock =
      qor_base::DMWebsocketConnect(kernel_, address.c_str(), port(), info, &CDMWSClient::OnData,
                                   &CDMWSClient::OnStatus, this, &config);
  if (sock == 0xFFFFFFFFu) {
    socket_ = -1;
    return false;
  }
  socket_ = static_cast<int32_t>(sock);
  return true;
}

void CDMWSClient::HoldTransport(bool hold) {
  if (socket_ != -1) qor_base::DMHoldReading(kernel_, static_cast<unsigned int>(socket_), hold);
}

bool CDMWSClient::Close() {
  if (socket_ != -1) {
    qor_base::DMCloseWebsocket(kernel_, static_cast<unsigned int>(socket_));
    // Forgetting the handle makes a second Close do nothing.
    socket_ = -1;
  }
  return true;
}

void CDMWSClient::OnData(unsigned int, int, const char* payload, unsigned int length, void* user) {
  auto* self = static_cast<CDMWSClient*>(user);
  if (self->message_callback_) self->message_callback_(payload, length, self->message_user_);
}

void CDMWSClient::OnStatus(unsigned int sock, SOCKET_STATUS status, void* user) {
  if (status == SOCKET_CONNECTED || status == SOCKET_CLOSED || status == SOCKET_READ_ERROR)
    static_cast<CDMWSClient*>(user)->OnSocketStatus(status, static_cast<int32_t>(sock));
}

}  // namespace feedhub
