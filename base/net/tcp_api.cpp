// Plain TCP sockets with the 13-byte framing: the exported functions, and
// the handlers that bring their events to the user's callbacks.
#include <event2/buffer.h>

#include <atomic>
#include <cstring>

#include "base/net/dm_socket.h"
#include "base/net/kernel_internal.h"
#include "base/net/packet_head_internal.h"
#include "base/net/socket_internal.h"

namespace qor_base {

namespace {

// Also what ConnectSocket and ListenSocket return on failure, so the exported functions pass their
// result straight on.
constexpr uint32_t kFailed = 0xFFFFFFFFu;
// Keeps head plus payload within 32 bits: 4294967282 + 13 is exactly 0xFFFFFFFF.
constexpr uint32_t kLongestPayload = 0xFFFFFFFFu - kDMPacketHeadLength;

// The user record of a plain TCP socket.
struct TcpUser {
  // A listener fills only the two accept callbacks, a connection only data and status. The rest
  // stay null, and the user may pass null too, so each handler checks before it calls.
  DMAcceptCallback accept = nullptr;
  DMAcceptErrorCallback accept_error = nullptr;
  DMDataCallback data = nullptr;
  DMStatusCallback status = nullptr;
  void* user = nullptr;
  // 1 for connections made here; 0 for adopted ones until their first
  // packet sets it. Written on the delivery thread, read by senders.
  std::atomic<uint8_t> version{0};
};

// Runs on the event thread from OnRead and queues one read command per packet cut. A false result
// makes OnRead drop the whole input and queue a read error.
bool Filter(SocketRecord& record, evbuffer* input) {
  return CutPackets(input, record.id, record.kernel->log,
                    [&record](PacketBlock block, uint32_t length) {
                      QueuePacket(record, std::move(block), length);
                    });
}

void Status(CDMEvent& kernel, uint32_t sock, void* user, SOCKET_STATUS status) {
  auto* tcp = static_cast<TcpUser*>(user);
  if (!tcp->status) {
    kernel.Log(QorLog::kWarning, "status callback not supported on socket %u", sock);
    return;
  }
  tcp->status(sock, status, tcp->user);
}

// Delivery thread, once per queued packet. A bad head reaches the user as SOCKET_READ_ERROR in
// place of data; the socket is not closed here.
void Packet(CDMEvent& kernel, uint32_t sock, void* user, const char* data, uint32_t length) {
  auto* tcp = static_cast<TcpUser*>(user);
  PacketBody body;
  if (!CheckHead(tcp->version, data, length, sock, kernel.log, &body)) {
    Status(kernel, sock, user, SOCKET_READ_ERROR);
    return;
  }
  if (!tcp->data) {
    kernel.Log(QorLog::kWarning, "data callback not supported on socket %u", sock);
    return;
  }
  tcp->data(sock, body.type, body.payload, body.length, tcp->user);
}

void Accept(CDMEvent& kernel, uint32_t listener, uint32_t accepted, void* user) {
  auto* tcp = static_cast<TcpUser*>(user);
  if (!tcp->accept) {
    kernel.Log(QorLog::kWarning, "accept callback not supported on listener %u", listener);
    // The user never learns this id, so nobody else could adopt or close the socket.
    CloseSocket(kernel, accepted);
    return;
  }
  tcp->accept(listener, accepted, tcp->user);
}

void AcceptError(CDMEvent& kernel, uint32_t listener, void* user) {
  auto* tcp = static_cast<TcpUser*>(user);
  if (!tcp->accept_error) {
    kernel.Log(QorLog::kWarning, "accept error callback not supported on listener %u", listener);
    return;
  }
  tcp->accept_error(listener, tcp->user);
}

// Reached through the close notice that CloseRecord queues, so the record is not deleted under a
// handler still running on the delivery thread. The user's own pointer is left alone.
void Close(void* user) { delete static_cast<TcpUser*>(user); }

// Filled by position, so the order must match SocketHandlers. The table's address also marks a
// socket as framed TCP, which MaySend relies on.
const SocketHandlers kTcpHandlers = {&Filter, &Packet, &Status, &Accept, &AcceptError, &Close};

// Under the connection's output lock: whether a packet may go out on it.
bool MaySend(CDMEvent& kernel, uint32_t sock, void* user, const SocketHandlers* handlers) {
  // Must come before the cast below: another table means the user record is not a TcpUser.
  if (handlers != &kTcpHandlers) {
    kernel.Log(QorLog::kError, "socket %u is no packet connection on send", sock);
    return false;
  }
  uint8_t version = static_cast<TcpUser*>(user)->version.load();
  // An adopted connection cannot send first: its version is still 0 until a packet has come in.
  if (version != kDMHeadVersion) {
    kernel.Log(QorLog::kError, "sock %u send error. unknown packet's head version %d", sock, version);
    return false;
  }
  return true;
}

}  // namespace

const SocketHandlers& TcpHandlers() { return kTcpHandlers; }

// Returning an id means only that connecting has begun; the outcome comes through the status
// callback. The session, null for plain TCP, belongs to ConnectSocket from the call on, even when
// it fails.
uint32_t ConnectFramed(CDMEvent& kernel, const char* address, unsigned short port, DMDataCallback data,
                       DMStatusCallback status, void* user, ssl_st* session) {
  auto* tcp = new TcpUser;
  tcp->data = data;
  tcp->status = status;
  tcp->user = user;
  // Set before the connect, because events can reach the record on other threads before
  // ConnectSocket returns.
  tcp->version.store(kDMHeadVersion);
  uint32_t id = ConnectSocket(kernel, address, port, kTcpHandlers, tcp, session);
  // On success the socket owns the record, and Close frees it.
  if (id == kFailed) delete tcp;
  return id;
}

unsigned int DMSocketConnect(void* handle, const char* address, unsigned short port, DMDataCallback data,
                             DMStatusCallback status, void* user) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return kFailed;
  return ConnectFramed(*kernel, address, port, data, status, user, nullptr);
}

unsigned int DMCreateListener(void* handle, unsigned short port, DMAcceptCallback accept,
                              DMAcceptErrorCallback accept_error, void* user) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return kFailed;
  auto* tcp = new TcpUser;
  tcp->accept = accept;
  tcp->accept_error = accept_error;
  tcp->user = user;
  uint32_t id = ListenSocket(*kernel, port, kTcpHandlers, tcp);
  if (id == kFailed) delete tcp;
  return id;
}

// Takes an id handed to the accept callback, once: a second call fails because the socket is a
// connection by then. After false the accepted socket stays open and registered, so the caller can
// retry or close it.
bool DMCreateConnection(void* handle, unsigned int sock, DMDataCallback data, DMStatusCallback status,
                        void* user) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return false;
  auto* tcp = new TcpUser;
  tcp->data = data;
  tcp->status = status;
  tcp->user = user;
  // The 0 means no read time-out.
  if (AdoptSocket(*kernel, sock, kTcpHandlers, tcp, 0)) return true;
  delete tcp;
  return false;
}

// The id is invalid at once, so a second close returns false, but the descriptor is closed later
// on the event thread. Output still unsent is lost.
bool DMCloseSocket(void* handle, unsigned int sock) {
  CDMEvent* kernel = Kernel(handle);
  return kernel && CloseSocket(*kernel, sock);
}

// The socket keeps ownership of the descriptor. It gives -1 for listeners and for accepted sockets
// not yet adopted.
int DMSocketDescriptor(void* handle, unsigned int sock) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel) return -1;
  AutoLock lock(kernel->lock);
  auto it = kernel->sockets.find(sock);
  if (it == kernel->sockets.end() || it->second->kind != SocketKind::kConnection) return -1;
  return static_cast<int>(it->second->fd);
}

// Holds are not counted: one release undoes several. Packets already queued are still delivered,
// and a release does not restart reading while too much input waits undelivered.
bool DMHoldReading(void* handle, unsigned int sock, bool hold) {
  CDMEvent* kernel = Kernel(handle);
  return kernel && HoldReading(*kernel, sock, hold);
}

// Copies the data, so the caller may reuse it at once. True means the packet is in the output
// buffer, not that it has been sent.
bool DMSend(void* handle, unsigned int sock, int type, const char* data, unsigned int length) {
  CDMEvent* kernel = Kernel(handle);
  // Null data is fine with length 0, which sends a head alone.
  if (!kernel || (!data && length)) return false;
  if (length > kLongestPayload) {
    kernel->Log(QorLog::kError, "sock %u send error. payload length %u is too long", sock, length);
    return false;
  }
  return WithOutput(*kernel, sock, [&](evbuffer* output, void* user, const SocketHandlers* handlers) {
    if (!MaySend(*kernel, sock, user, handlers)) return false;
    // One extent for head and data: the packet goes in whole or not at all.
    const size_t total = kDMPacketHeadLength + static_cast<size_t>(length);
    evbuffer_iovec extent;
    // Reserving does not change the buffer's length, so returning here leaves the output as it
    // was. For a 100-byte payload it asks for 113 bytes, with the payload from offset 13.
    if (evbuffer_reserve_space(output, static_cast<ev_ssize_t>(total), &extent, 1) != 1 ||
        extent.iov_len < total)
      return false;
    auto* at = static_cast<unsigned char*>(extent.iov_base);
    WriteHead(at, length, type);
    if (length) std::memcpy(at + kDMPacketHeadLength, data, length);
    // The extent may be larger than asked for; only the bytes written may be committed.
    extent.iov_len = total;
    return evbuffer_commit_space(output, &extent, 1) == 0;
  });
}

// Moves the payload out of the caller's evbuffer. On success that buffer is left empty and is
// still the caller's to free.
bool DMSendEx(void* handle, unsigned int sock, int type, void* buffer) {
  CDMEvent* kernel = Kernel(handle);
  if (!kernel || !buffer) return false;
  auto* payload = static_cast<evbuffer*>(buffer);
  return WithOutput(*kernel, sock, [&](evbuffer* output, void* user, const SocketHandlers* handlers) {
    if (!MaySend(*kernel, sock, user, handlers)) return false;
    // Taken before the head is prepended, so it counts the payload alone.
    size_t length = evbuffer_get_length(payload);
    if (length > kLongestPayload) {
      kernel->Log(QorLog::kError, "sock %u send error. payload length %zu is too long", sock, length);
      return false;
    }
    unsigned char head[kDMPacketHeadLength];
    WriteHead(head, static_cast<uint32_t>(length), type);
    if (evbuffer_prepend(payload, head, sizeof head) != 0) return false;
    if (evbuffer_add_buffer(output, payload) != 0) {
      // Takes the head off again, so a retry does not send two.
      evbuffer_drain(payload, sizeof head);
      return false;
    }
    return true;
  });
}

}  // namespace qor_base
