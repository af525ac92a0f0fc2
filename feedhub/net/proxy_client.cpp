/*
 * Holds what the protocol clients share: it wires a connection to its owner and sorts decoded
 * payloads by packet type. Connection statuses come in through the static OnStatus and go straight
 * to the owner. Payloads come in through OnPayload, which checks them, traces accepted answers and
 * hands them on within the same call.
 */
#include "feedhub/net/proxy_client_internal.h"

#include "feedhub/module/feedhub_log_internal.h"
#include "feedhub/net/net_trace_log_internal.h"
#include "platform/bytes/little_endian.h"

namespace feedhub {

// Takes ownership of the connection; the owner is merely pointed to and must outlive this client.
CProxyClient::CProxyClient(CDMClient* connection, ProxyClientOwner* owner)
    : connection_(connection), owner_(owner) {}

CProxyClient::~CProxyClient() = default;

void CProxyClient::SetServer(const std::string& address, uint16_t port, bool need_ssl) {
  connection_->SetServer(address, port);
  connection_->SetStatusCallback(&CProxyClient::OnStatus, this);
  connection_->set_need_ssl(need_ssl);
}

void CProxyClient::OnStatus(int status, void* self) {
  static_cast<CProxyClient*>(self)->owner_->OnConnectStatus(status);
}

// The base class sends nothing and reports failure; each transport overrides these three.
bool CProxyClient::Login(const std::string&, uint32_t) { return false; }
bool CProxyClient::Request(int32_t, const RequestPtr&) { return false; }
bool CProxyClient::Cancel(int32_t) { return false; }

void CProxyClient::TraceRequest(int32_t id, const std::string& text) {
  NetTraceLog::GetInstance()->TraceRequest(connection_->local_address().c_str(),
                                           connection_->host().c_str(), connection_->port(), id,
                                           text.c_str(), static_cast<uint32_t>(text.size()));
}

void CProxyClient::OnPayload(int type, const char* payload, uint32_t length, bool log_unknown) {
  switch (type) {
    case kPacketLoginReply: {
      // The exact size is checked before the two little-endian words at offsets 0 and 4 are read.
      if (length != kLoginReplySize) return;
      const int32_t reply[2] = {static_cast<int32_t>(qor_platform::LoadLE32(payload)),
                                static_cast<int32_t>(qor_platform::LoadLE32(payload + 4))};
      owner_->OnLoginReply(reply);
      return;
    }
    case kPacketResponse:
    case kPacketException: {
      AnswerPacket packet;
      // A payload that cannot be read as an answer is dropped without a line, unlike one whose
      // kind does not fit its packet type.
      if (!ReadAnswer(payload, length, &packet)) return;
      if (!AnswerKindAccepted(type, packet.kind)) {
        QOR_FEEDHUB_LOG(kLogWarning, "packet type %d with kind %d dropped", type, packet.kind);
        return;
      }
      // Traced before the owner is called, so a request the owner sends in reply is logged after
      // the answer that led to it.
      NetTraceLog::GetInstance()->TraceResponse(connection_->local_address().c_str(),
                                                connection_->host().c_str(), connection_->port(),
                                                packet.id, packet.kind, payload, length, type);
      if (type == kPacketResponse)
        owner_->OnResponsePacket(packet);
      else
        owner_->OnExceptionPacket(packet);
      return;
    }
    default:
      if (log_unknown) QOR_FEEDHUB_LOG(kLogWarning, "unknown packet type %d ", type);
      return;
  }
}

}  // namespace feedhub
