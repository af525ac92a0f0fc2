// The exported websocket functions (dm_websocket.h).
#include <event2/buffer.h>

#include <cstring>
#include <vector>

#include "base/net/dm_websocket.h"
#include "base/net/kernel_internal.h"
#include "base/net/tls_client_internal.h"
#include "base/net/websocket_internal.h"
#include "base/net/ws_handshake_internal.h"

namespace qor_base {

namespace {

// Also the value ConnectSocket and ListenSocket return on failure, which the callers below test
// before taking a record back.
constexpr uint32_t kFailed = 0xFFFFFFFFu;
using SockData = CWebSocketEvent::SockData;

// Under the connection's output lock: its websocket record, when a frame may
// go out on it.
SockData* Sendable(CDMEvent& kernel, uint32_t sock, void* user, const SocketHandlers* handlers) {
  // Runs inside WithOutput, so the record found here can be used for the append that follows under
  // the same lock.
  SockData* data = CWebSocketEvent::Data(user, handlers);
  if (!data) {
    kernel.Log(QorLog::kError, "socket %u is no websocket connection on send", sock);
    return nullptr;
  }
  // Before it, a frame would land in the middle of the handshake.
  if (!data->handshake_done.load()) {
    kernel.Log(QorLog::kError, "sock %u send error. the websocket handshake is not done", sock);
    return nullptr;
  }
  return data;
}

// Moves the buffer's bytes, masked, into one frame at the end of the output.
bool AppendMaskedBuffer(evbuffer* output, uint8_t opcode, evbuffer* payload, uint32_t length) {
  uint8_t key[4];
  // The key comes first: if no random bytes are to be had, neither buffer has been touched.
  if (!NewMaskKey(key)) return false;
  // Room for the longest head, since the real one is measured only once written. The surplus is
  // given back at the commit.
  const size_t total = kWsLongestHead + static_cast<size_t>(length);
  evbuffer_iovec extent;
  // A single extent is required because head and payload are written straight through one pointer.
  if (evbuffer_reserve_space(output, static_cast<ev_ssize_t>(total), &extent, 1) != 1 ||
      extent.iov_len < total)
    return false;
  auto* at = static_cast<unsigned char*>(extent.iov_base);
  size_t written = WriteFrameHead(at, opcode, length, key);
  // The first peek only counts the pieces and the second fills in their addresses. Neither removes
  // anything from the payload.
  int pieces = evbuffer_peek(payload, -1, nullptr, nullptr, 0);
  std::vector<evbuffer_iovec> chunks(pieces > 0 ? static_cast<size_t>(pieces) : 0);
  if (pieces > 0) evbuffer_peek(payload, -1, nullptr, chunks.data(), pieces);
  size_t offset = 0;
  for (const evbuffer_iovec& chunk : chunks) {
    // The offset carries the key's position across pieces. With pieces of 5 and 7 bytes, the
    // second starts at offset 5 and so with key[1], as if the payload were one run.
    MaskBytes(at + written + offset, static_cast<const unsigned char*>(chunk.iov_base), chunk.iov_len,
              key, offset);
    offset += chunk.iov_len;
  }
  // The head already states length, so a different number of bytes would make the peer misread
  // every later frame.
  if (offset != length) return false;  // reserved, never committed: nothing appended
  // Commits just what was written, not all that was reserved.
  extent.iov_len = written + length;
  if (evbuffer_commit_space(output, &extent, 1) != 0) return false;
  // Emptied only after the commit, so a failed send leaves the caller's payload whole.
  evbuffer_drain(payload, length);
  return true;
}

// Prepends the head to the buffer's bytes and moves them all to the output.
bool MoveBuffer(evbuffer* output, uint8_t opcode, evbuffer* payload, uint32_t length) {
  unsigned char head[kWsLongestHead];
  size_t written = WriteFrameHead(head, opcode, length, nullptr);
  // Server frames are not masked, so the payload's bytes need no change and can be handed over
  // without copying them.
  if (evbuffer_prepend(payload, head, written) != 0) return false;
  if (evbuffer_add_buffer(output, payload) != 0) {
    // Takes the head off again, so the caller gets the buffer back as it was and may retry.
    evbuffer_drain(payload, written);
    return false;
  }
  return true;
}

bool Registered(CDMEvent& kernel, uint32_t sock) {
  // The lock is released on return, so the answer may be out of date at once. It serves only to
  // choose a log message.
  AutoLock lock(kernel.lock);
  return kernel.sockets.count(sock) != 0;
}

}  // namespace

unsigned int DMWebsocketConnect(void* handle, const char* address, unsigned short port,
                                CONN_INFO& resource, DMDataCallback data, DMStatusCallback status,
                                void* user, CONN_CONFIG* config) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return kFailed;
  auto* record = new SockData;
  record->table = &CWebSocketEvent::Handlers();
  record->role = CWebSocketEvent::kClient;
  record->path = resource.path;
  // A fresh key for every connect, fixed before the socket is registered because both threads read
  // it later.
  record->key = NewWebsocketKey();
  record->data = data;
  record->status = status;
  record->user = user;
  ssl_st* session = nullptr;
  if (config && config->use_tls) {
    // An empty tls_host makes the certificate be checked against the address itself.
    session = NewTlsClientSession(kernel->log, address, config->tls_host);
    if (!session) {
      delete record;
      return kFailed;
    }
  }
  uint32_t id = ConnectSocket(*kernel, address, port, CWebSocketEvent::Handlers(), record, session);
  // The record belongs to the socket only once ConnectSocket succeeds; until then it must be freed
  // here. After success the close handler frees it.
  if (id == kFailed) delete record;
  return id;
}

bool DMWebsocketSend(void* handle, unsigned int sock, const char* data, unsigned int length) {
  CDMEvent* kernel = Kernel(handle);
  // Null data is accepted with length 0, which sends an empty message.
  if (!kernel || (!data && length)) return false;
  return WithOutput(*kernel, sock, [&](evbuffer* output, void* user, const SocketHandlers* handlers) {
    SockData* record = Sendable(*kernel, sock, user, handlers);
    return record && CWebSocketEvent::AppendFrame(output, *record, kWsBinary, data, length);
  });
}

bool DMWebsocketSendEx(void* handle, unsigned int sock, void* buffer, int kind) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel || !buffer) return false;
  auto* payload = static_cast<evbuffer*>(buffer);
  // Only kind 2 selects a text frame; every other value is sent as binary.
  const uint8_t opcode = kind == 2 ? kWsText : kWsBinary;
  return WithOutput(*kernel, sock, [&](evbuffer* output, void* user, const SocketHandlers* handlers) {
    SockData* record = Sendable(*kernel, sock, user, handlers);
    if (!record) return false;
    size_t length = evbuffer_get_length(payload);
    // Checked before the cast below, which would otherwise cut the length. The margin keeps head
    // and payload together within 32 bits.
    if (length > 0xFFFFFFFFu - kWsLongestHead) {
      kernel->Log(QorLog::kError, "sock %u send error. payload length %zu is too long", sock, length);
      return false;
    }
    const auto n = static_cast<uint32_t>(length);
    // On success both ways leave the caller's buffer empty but do not free it. A client's bytes
    // are copied because masking changes them.
    return record->role == CWebSocketEvent::kClient ? AppendMaskedBuffer(output, opcode, payload, n)
                                                    : MoveBuffer(output, opcode, payload, n);
  });
}

bool DMCloseWebsocket(void* handle, unsigned int sock) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return false;
  // Only a log entry: the close below is asked for either way.
  if (!Registered(*kernel, sock)) kernel->Log(QorLog::kMessage, "socket %u not find", sock);
  return CloseSocketAfterOutput(
      *kernel, sock, [](evbuffer* output, void* user, const SocketHandlers* handlers) {
        SockData* record = CWebSocketEvent::Data(user, handlers);
        // The order matters: before the handshake is done the exchange is not reached, so
        // close_sent is not set for a frame that was never appended.
        if (record && record->handshake_done.load() && !record->close_sent.exchange(true))
          CWebSocketEvent::AppendFrame(output, *record, kWsClose, nullptr, 0);
      });
}

unsigned int DMCreateWSListener(void* handle, unsigned short port, DMAcceptCallback accept,
                                DMAcceptErrorCallback accept_error, void* user, LISTENER_CONN_CONFIG*) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return kFailed;
  auto* record = new SockData;
  record->table = &CWebSocketEvent::Handlers();
  record->role = CWebSocketEvent::kServer;
  // A listener's record needs only the accept callbacks; each accepted socket gets a record of its
  // own in DMWebsocketCreateConnection.
  record->accept = accept;
  record->accept_error = accept_error;
  record->user = user;
  uint32_t id = ListenSocket(*kernel, port, CWebSocketEvent::Handlers(), record);
  if (id == kFailed) delete record;
  return id;
}

bool DMWebsocketCreateConnection(void* handle, unsigned int sock, DMSockInfoCallback sock_info,
                                 DMDataCallback data, DMStatusCallback status, void* user,
                                 CONN_CONFIG* config) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return false;
  auto* record = new SockData;
  record->table = &CWebSocketEvent::Handlers();
  record->role = CWebSocketEvent::kServer;
  record->sock_info = sock_info;
  record->data = data;
  // Hears of closing and read errors only. That the connection is ready is told through sock_info,
  // once the client's request is accepted.
  record->status = status;
  record->user = user;
  // Without a config the read time-out is passed as 0. On failure only the record is freed here,
  // and the function does not close the socket.
  if (AdoptSocket(*kernel, sock, CWebSocketEvent::Handlers(), record, config ? config->read_timeout : 0))
    return true;
  delete record;
  return false;
}

}  // namespace qor_base
