/*
 * Joins a proxy client to a packet connection: received packets come through a static callback to
 * OnPayload, and Send passes send_buffer_ to the kernel on the connection's current socket.
 */
#include "base/net/dm_socket.h"
#include "feedhub/net/comm_client_internal.h"
#include "feedhub/net/proxy_client_internal.h"

namespace feedhub {

CCommProxyClient::CCommProxyClient(void* kernel, ProxyClientOwner* owner)
    : CStagingProxyClient(new CDMCommClient(kernel), owner) {
  // The cast holds because the initializer above creates the connection as a CDMCommClient.
  static_cast<CDMCommClient*>(connection_.get())->SetPacketCallback(&CCommProxyClient::OnData, this);
}

void CCommProxyClient::OnData(int type, const char* payload, unsigned int length, void* self) {
  static_cast<CCommProxyClient*>(self)->OnPacket(type, payload, length);
}

void CCommProxyClient::OnPacket(int type, const char* payload, uint32_t length) {
  OnPayload(type, payload, length, true);
}

bool CCommProxyClient::Send(int32_t type) {
  void* kernel = connection_->kernel();
  const int32_t sock = connection_->socket();
  // The socket is -1 while there is no connection, so sending then returns false without reaching
  // the kernel.
  if (!kernel || sock < 0) return false;
  return qor_base::DMSendEx(kernel, static_cast<unsigned int>(sock), type, send_buffer_);
}

}  // namespace feedhub
