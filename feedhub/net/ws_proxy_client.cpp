/*
 * Carries packets as websocket messages: each incoming message is taken as one packet, split into
 * head and payload, inflated when its flag says so and passed to OnPayload, while Send writes what
 * send_buffer_ holds as one binary message.
 */
#include "base/net/dm_websocket.h"
#include "feedhub/net/proxy_client_internal.h"
#include "feedhub/net/ws_client_internal.h"
#include "platform/bytes/little_endian.h"

namespace feedhub {

namespace {
constexpr int kBinaryMessage = 1;
constexpr uint32_t kPlain = 0;
constexpr uint32_t kZlib = 1;
}  // namespace

CWSProxyClient::CWSProxyClient(void* kernel, ProxyClientOwner* owner)
    : CStagingProxyClient(new CDMWSClient(kernel), owner) {
  static_cast<CDMWSClient*>(connection_.get())->SetMessageCallback(&CWSProxyClient::OnData, this);
}

void CWSProxyClient::OnData(const char* message, unsigned int length, void* self) {
  static_cast<CWSProxyClient*>(self)->OnMessage(message, length);
}

void CWSProxyClient::OnMessage(const char* message, uint32_t length) {
  // The head must be complete before its fields are read: the type takes bytes 5 to 8, the flag
  // bytes 9 to 12, both little-endian. Shorter messages are dropped, as are those whose flag is
  // neither 0 nor 1.
  if (length < kPacketHeadSize) return;
  const auto type = static_cast<int32_t>(qor_platform::LoadLE32(message + 5));
  const uint32_t flag = qor_platform::LoadLE32(message + 9);
  const char* payload = message + kPacketHeadSize;
  const uint32_t payload_length = length - kPacketHeadSize;
  if (flag == kPlain) {
    OnPayload(type, payload, payload_length, true);
  } else if (flag == kZlib) {
    if (InflateZlib(payload, payload_length, kMaxInflatedSize, &inflated_))
      OnPayload(type, inflated_.data(), static_cast<uint32_t>(inflated_.size()), true);
    // The buffer is reused between messages, and clearing it would keep the capacity; the swap
    // gives a large block back once the payload is handled.
    if (inflated_.capacity() > kKeptInflateCapacity) std::string().swap(inflated_);
  }
}

bool CWSProxyClient::Send(int32_t) {
  void* kernel = connection_->kernel();
  const int32_t sock = connection_->socket();
  if (!kernel || sock < 0) return false;
  return qor_base::DMWebsocketSendEx(kernel, static_cast<unsigned int>(sock), send_buffer_,
                                     kBinaryMessage);
}

}  // namespace feedhub
