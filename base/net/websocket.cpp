// The websocket handlers: the read filter with the handshake checks and the
// frames, the status mapping, and the commands that report a handshake.
#include <event2/buffer.h>
#include <event2/bufferevent.h>

#include <string_view>

#include "base/net/kernel_internal.h"
#include "base/net/websocket_internal.h"
#include "base/net/ws_handshake_internal.h"

namespace qor_base {

namespace {

// The header block at the front of the input, as much of it as is looked at.
std::string_view HandshakeBytes(evbuffer* input) {
  // Capping the length bounds how much evbuffer_pullup has to make contiguous, however much the
  // peer has sent.
  size_t have = evbuffer_get_length(input);
  if (have > kWsLongestHandshake) have = kWsLongestHandshake;
  // The view points into the buffer's own memory, so it holds only until the input is next
  // changed. A failed pullup gives an empty view.
  const unsigned char* bytes = evbuffer_pullup(input, static_cast<ev_ssize_t>(have));
  return std::string_view(reinterpret_cast<const char*>(bytes), bytes ? have : 0);
}

}  // namespace

const SocketHandlers& CWebSocketEvent::Handlers() {
  // One table for the whole process. Its address also serves as the mark of this layer: Data()
  // compares it to tell websocket records from others.
  static const SocketHandlers kHandlers = {&Filter, &Packet, &Status, &Accept, &AcceptError, &Close};
  return kHandlers;
}

CWebSocketEvent::SockData* CWebSocketEvent::Data(void* user, const SocketHandlers* handlers) {
  // The user pointer carries no type of its own, so the table must match before the cast.
  return handlers == &Handlers() ? static_cast<SockData*>(user) : nullptr;
}

bool CWebSocketEvent::AppendFrame(evbuffer* output, const SockData& data, uint8_t opcode,
                                  const char* payload, uint32_t length) {
  return qor_base::AppendFrame(output, opcode, payload, length, data.role == kClient);
}

// --- event thread ------------------------------------------------------------------

bool CWebSocketEvent::Filter(SocketRecord& record, evbuffer* input) {
  auto& data = *static_cast<SockData*>(record.user);
  // After a failure the input is thrown away so that it cannot pile up, and true is returned, so
  // one broken connection yields false only once.
  if (data.broken) {
    evbuffer_drain(input, evbuffer_get_length(input));
    return true;
  }
  bool ok = true;
  if (!data.handshake_done.load()) {
    ok = data.role == kClient ? _CheckHandshakeReply(record, data, input)
                              : _CheckHandshake(record, data, input);
  }
  // Not an else branch: the read that completes the handshake may already hold the first frames,
  // and no later read need come to bring them up.
  if (ok && data.handshake_done.load()) ok = ReadMessages(record, data, input);
  if (!ok) data.broken = true;
  return ok;
}

bool CWebSocketEvent::_CheckHandshakeReply(SocketRecord& record, SockData& data, evbuffer* input) {
  size_t consumed = 0;
  std::string why;
  switch (CheckWebsocketAnswer(HandshakeBytes(input), data.key, &consumed, &why)) {
    // Nothing is drained, so the next call checks the block again from its first byte.
    case Handshake::kIncomplete: return true;
    case Handshake::kRefused:
      record.kernel->Log(QorLog::kError, "sock %u websocket handshake refused: %s", record.id,
                         why.c_str());
      return false;
    case Handshake::kAccepted: break;
  }
  // Only the header block goes; frame bytes behind it stay for ReadMessages.
  evbuffer_drain(input, consumed);
  // Set before the command is queued, because the status callback it leads to may send at once and
  // Sendable() refuses while the flag is false.
  data.handshake_done.store(true);
  // The command holds the socket's id, not the record, since the connection may be gone by the
  // time it runs. It is queued ahead of the messages Filter reads next from the same input.
  record.kernel->Queue(new HandShakeCmd(record.kernel, record.id), CCmdExecutor::PRIORITY_HIGH);
  return true;
}

bool CWebSocketEvent::_CheckHandshake(SocketRecord& record, SockData& data, evbuffer* input) {
  size_t consumed = 0;
  std::string why;
  WebsocketRequestFields fields;
  switch (CheckWebsocketRequest(HandshakeBytes(input), &fields, &consumed, &why)) {
    case Handshake::kIncomplete: return true;
    case Handshake::kRefused:
      record.kernel->Log(QorLog::kError, "sock %u websocket request refused: %s", record.id, why.c_str());
      return false;
    case Handshake::kAccepted: break;
  }
  evbuffer_drain(input, consumed);
  const std::string answer = WebsocketAnswer(fields);
  // The answer enters the output before handshake_done is set. Senders are refused until then, so
  // no frame can get ahead of it.
  if (evbuffer_add(bufferevent_get_output(record.bev), answer.data(), answer.size()) != 0) {
    record.kernel->Log(QorLog::kError, "sock %u cannot answer the websocket request", record.id);
    return false;
  }
  data.path = fields.path;
  data.handshake_done.store(true);
  // The command takes its own copy of the path, so the delivery thread never reads data.path,
  // which the event thread writes.
  record.kernel->Queue(new SockInfoCmd(record.kernel, record.id, fields.path),
                       CCmdExecutor::PRIORITY_HIGH);
  return true;
}

bool CWebSocketEvent::ReadMessages(SocketRecord& record, SockData& data, evbuffer* input) {
  WsFrameSink sink;
  // Ownership of the block passes on to the packet queue; the user's data callback is called
  // later, from Packet().
  sink.message = [&record](PacketBlock message, uint32_t length) {
    QueuePacket(record, std::move(message), length);
  };
  sink.control = [&record, &data](uint8_t opcode, const char* payload, uint32_t length) {
    OnControl(record, data, opcode, payload, length);
  };
  std::string error;
  // A server demands masked frames and a client unmasked ones. True also covers a frame still
  // incomplete, whose bytes wait in the input for the next call.
  if (ReadFrames(input, data.role == kServer, data.fragments, sink, &error)) return true;
  record.kernel->Log(QorLog::kError, "sock %u read error. %s", record.id, error.c_str());
  return false;
}

void CWebSocketEvent::OnControl(SocketRecord& record, SockData& data, uint8_t opcode, const char* payload,
                                uint32_t length) {
  // Nothing more is written to a connection already marked as overflowed.
  if (record.overflowed) return;
  evbuffer* output = bufferevent_get_output(record.bev);
  // Taken before any append, so that CheckOutput is given the length from before this frame.
  const size_t before = evbuffer_get_length(output);
  switch (opcode) {
    // DMCloseWebsocket uses the same flag from another thread. The exchange lets only the first of
    // the two append a close frame, so the peer's reply to our close is not answered again.
    case kWsClose:
      // Answered once; closing is the user's.
      if (!data.close_sent.exchange(true)) AppendFrame(output, data, kWsClose, nullptr, 0);
      CheckOutput(record, before);
      return;
    // No pong follows a close frame of ours.
    case kWsPing:
      // The pong carries the ping's data, which the peer may check; a peer
      // that never reads them meets the output's bound.
      if (data.role == kClient && !data.close_sent.load())
        AppendFrame(output, data, kWsPong, payload, length);
      CheckOutput(record, before);
      return;
    case kWsPong:
      // Undoes what Status() set at the read time-out, so the next silence earns a new ping and
      // not an error.
      if (data.role == kServer) data.ping_outstanding.store(false);
      return;
    default: return;
  }
}

// --- delivery thread ---------------------------------------------------------------

void CWebSocketEvent::SendHandshake(CDMEvent& kernel, uint32_t sock, SockData& data) {
  std::string address;
  unsigned short port = 0;
  // Without the peer's address there is nothing to build the request from, so the output is not
  // touched. The key sent here is the one _CheckHandshakeReply later tests the answer against.
  bool sent = PeerAddress(kernel, sock, &address, &port) &&
              WithOutput(kernel, sock, [&](evbuffer* output, void*, const SocketHandlers*) {
                const std::string request = WebsocketRequest(data.path, address, port, data.key);
                return evbuffer_add(output, request.data(), request.size()) == 0;
              });
  if (sent) return;
  kernel.Log(QorLog::kError, "sock %u cannot send the websocket request", sock);
  // The user is still waiting for the outcome of the connect, so a request that cannot be sent is
  // reported as a closed socket.
  if (data.status) data.status(sock, SOCKET_CLOSED, data.user);
}

void CWebSocketEvent::Packet(CDMEvent& kernel, uint32_t sock, void* user, const char* payload,
                             uint32_t length) {
  auto& data = *static_cast<SockData*>(user);
  // Without a data callback the message is dropped and the connection stays open.
  if (!data.data) {
    kernel.Log(QorLog::kWarning, "data callback not supported on socket %u", sock);
    return;
  }
  data.data(sock, 0, payload, length, data.user);
}

void CWebSocketEvent::Status(CDMEvent& kernel, uint32_t sock, void* user, SOCKET_STATUS status) {
  auto& data = *static_cast<SockData*>(user);
  switch (status) {
    // For a client this only means the transport is up, and the websocket request goes out now. A
    // server connection reports nothing here.
    case SOCKET_CONNECTED:
      // Reported once the answer is accepted (HandShakeCmd).
      if (data.role == kClient && !data.handshake_done.load()) SendHandshake(kernel, sock, data);
      return;
    case SOCKET_READ_TIMEOUT:
      if (data.role == kClient) return;
      // The exchange returns the old value. At the first time-out it is false, so the flag is set
      // and a ping sent; at a second one with no pong between, it is true and the break leads to
      // the report below.
      if (data.ping_outstanding.exchange(true)) break;  // the last ping had no pong
      // Before the handshake there is nobody to ping; a second time-out reports.
      if (data.handshake_done.load()) {
        WithOutput(kernel, sock, [&](evbuffer* output, void*, const SocketHandlers*) {
          return AppendFrame(output, data, kWsPing, nullptr, 0);
        });
      }
      return;
    case SOCKET_CLOSED:
    case SOCKET_READ_ERROR: break;
  }
  if (!data.status) {
    kernel.Log(QorLog::kWarning, "status callback not supported on socket %u", sock);
    return;
  }
  // The user sees a missed pong as a read error, never as a time-out.
  if (status == SOCKET_READ_TIMEOUT) status = SOCKET_READ_ERROR;
  // A client that never got its answer is a failed connect.
  if (data.role == kClient && !data.handshake_done.load()) status = SOCKET_CLOSED;
  data.status(sock, status, data.user);
}

void CWebSocketEvent::Accept(CDMEvent& kernel, uint32_t listener, uint32_t accepted, void* user) {
  auto& data = *static_cast<SockData*>(user);
  if (!data.accept) {
    kernel.Log(QorLog::kWarning, "accept callback not supported on listener %u", listener);
    // With no callback nobody would learn the new socket's id, so it would stay open without an
    // owner.
    CloseSocket(kernel, accepted);
    return;
  }
  data.accept(listener, accepted, data.user);
}

void CWebSocketEvent::AcceptError(CDMEvent& kernel, uint32_t listener, void* user) {
  auto& data = *static_cast<SockData*>(user);
  if (!data.accept_error) {
    kernel.Log(QorLog::kWarning, "accept error callback not supported on listener %u", listener);
    return;
  }
  data.accept_error(listener, data.user);
}

// Counterpart of the allocations in the exported functions. The caller's own user pointer inside
// the record is left alone.
void CWebSocketEvent::Close(void* user) { delete static_cast<SockData*>(user); }

namespace {

// The record of a registered websocket connection, or null (logged).
CWebSocketEvent::SockData* FindData(CDMEvent& kernel, uint32_t sock) {
  void* user = nullptr;
  const SocketHandlers* handlers = nullptr;
  CWebSocketEvent::SockData* data = nullptr;
  // Looked up by id because the socket may have closed since the command was queued. The record
  // stays valid after the lookup, since Close() frees it on this same thread.
  if (FindUser(kernel, sock, SocketKind::kConnection, &user, &handlers))
    data = CWebSocketEvent::Data(user, handlers);
  if (!data) kernel.Log(QorLog::kMessage, "socket %u not existed on get user data", sock);
  return data;
}

}  // namespace

int HandShakeCmd::Execute() {
  CWebSocketEvent::SockData* data = FindData(*kernel, sock);
  if (!data) return 1;
  if (!data->status) {
    kernel->Log(QorLog::kWarning, "status callback not supported on socket %u", sock);
    return 1;
  }
  // The first time a client's user hears of success; Status() kept silent when the transport
  // connected.
  data->status(sock, SOCKET_CONNECTED, data->user);
  return 1;
}

int SockInfoCmd::Execute() {
  CWebSocketEvent::SockData* data = FindData(*kernel, sock);
  // The callback is optional, so its absence is not logged.
  if (!data || !data->sock_info) return 1;
  SOCKET_INFO info;
  info.path = path;
  data->sock_info(sock, &info, data->user);
  return 1;
}

}  // namespace qor_base
