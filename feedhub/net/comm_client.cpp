/*
 * Carries a server connection on the kernel's sockets. Connect starts an attempt at the next
 * address and passes this object as the callbacks' user pointer, which the static callbacks cast
 * back. Status changes go on to the base class's state machine, packets to the registered packet
 * callback.
 */
#include "feedhub/net/comm_client_internal.h"

#include "feedhub/module/feedhub_log_internal.h"

namespace feedhub {

// Stop calls the virtual Close, which reaches this class only while its own destructor runs; from
// the base destructor it would be too late.
CDMCommClient::~CDMCommClient() { Stop(); }

bool CDMCommClient::Connect() {
  const std::string address = PickAddress();
  const unsigned int sock = qor_base::DMSocketConnect(
      kernel_, address.c_str(), port(), &CDMCommClient::OnData, &CDMCommClient::OnStatus, this);
  // Covers only an attempt that could not start. A true return means that one is under way; its
  // outcome arrives in OnStatus.
  if (sock == 0xFFFFFFFFu) {
    QOR_FEEDHUB_LOG(kLogError, "fail to connect %s:%d", address.c_str(), port());
    socket_ = -1;
    return false;
  }
  socket_ = static_cast<int32_t>(sock);
  return true;
}

void CDMCommClient::HoldTransport(bool hold) {
  if (socket_ != -1) qor_base::DMHoldReading(kernel_, static_cast<unsigned int>(socket_), hold);
}

bool CDMCommClient::Close() {
  if (socket_ != -1) {
    qor_base::DMCloseSocket(kernel_, static_cast<unsigned int>(socket_));
    // Makes a second Close do nothing and still return true.
    socket_ = -1;
  }
  return true;
}

void CDMCommClient::OnData(unsigned int, int type, const char* payload, unsigned int length, void* user) {
  auto* self = static_cast<CDMCommClient*>(user);
  if (self->packet_callback_) self->packet_callback_(type, payload, length, self->packet_user_);
}

void CDMCommClient::OnStatus(unsigned int sock, SOCKET_STATUS status, void* user) {
  auto* self = static_cast<CDMCommClient*>(user);
  switch (status) {
    case SOCKET_CONNECTED:
    case SOCKET_CLOSED: self->OnSocketStatus(status, static_cast<int32_t>(sock)); return;
    case SOCKET_READ_ERROR:
      QOR_FEEDHUB_LOG(kLogInfo, "读取数据错误");
      self->OnSocketStatus(status, static_cast<int32_t>(sock));
      return;
    default: return;  // read time-outs: the connection has none
  }
}

}  // namespace feedhub
