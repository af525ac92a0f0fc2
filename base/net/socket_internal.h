// The socket machinery of a kernel instance, shared by plain TCP with its
// 13-byte framing (tcp_socket.cpp) and by the websocket layer, which brings
// its own handler table and user record.
//
// A socket record lives in the instance's socket map under its id from
// registration to DMCloseSocket (or the instance's end); it is freed on the
// event thread after its libevent object. Its user record belongs to the
// handler table: freed by `close` on the delivery thread once nothing of the
// socket can reach the user any more.
//
// Threads: `filter` runs on the event thread, inside the connection's read
// callback; the other handlers run on the delivery thread and get the user
// record, never the socket record.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <event2/util.h>

#include "base/net/dm_socket.h"
#include "base/net/packet_block_internal.h"

struct bufferevent;
struct evbuffer;
struct evconnlistener;
struct ssl_st;

namespace qor_base {

class CDMEvent;
struct SocketRecord;

struct SocketHandlers {
  // Cuts what has arrived into packets, each queued with QueuePacket; false
  // when the data is bad (it is then dropped and reported as status 3).
  bool (*filter)(SocketRecord& record, evbuffer* input);
  // One packet or message that `filter` queued; data is valid only during the call.
  void (*packet)(CDMEvent& kernel, uint32_t sock, void* user, const char* data, uint32_t length);
  // 0 connected, 1 read time-out, 2 closed or failed, 3 read error.
  void (*status)(CDMEvent& kernel, uint32_t sock, void* user, SOCKET_STATUS status);
  void (*accept)(CDMEvent& kernel, uint32_t listener, uint32_t accepted, void* user);
  void (*accept_error)(CDMEvent& kernel, uint32_t listener, void* user);
  // Frees the user record.
  void (*close)(void* user);
};

enum class SocketKind {
  kConnection = 0,
  kListener = 1,
  kAccepted = 2,  // accepted by a listener, not yet taken over
};

struct SocketRecord {
  CDMEvent* kernel = nullptr;
  uint32_t id = 0;
  SocketKind kind = SocketKind::kConnection;
  evutil_socket_t fd = -1;
  bufferevent* bev = nullptr;          // connections
  bool tls = false;                    // the buffered connection closes the socket and frees the session
  evconnlistener* listener = nullptr;  // listeners
  const SocketHandlers* handlers = nullptr;
  void* user = nullptr;
  // Bytes queued for the packet handler and not yet handed to it are
  // queued_bytes - delivered_bytes: two running totals, each written by one
  // side only and on a cache line of its own, so that a packet costs neither
  // side a locked instruction on a line the other writes. queued_bytes grows
  // on the event thread under the connection's lock, before the packet is
  // queued; delivered_bytes on the delivery thread under the instance's lock.
  // delivered_seen is the event thread's last look at delivered_bytes: never
  // above it, so that queued_bytes - delivered_seen never undercounts.
  alignas(64) std::atomic<size_t> queued_bytes{0};
  std::atomic<size_t> delivered_seen{0};
  alignas(64) std::atomic<size_t> delivered_bytes{0};
  // Whether reading stops for the undelivered bytes (bounds_internal.h);
  // changed under the connection's lock.
  alignas(64) std::atomic<bool> reading_paused{false};
  // Reading stopped by the connection's user (DMHoldReading) until it lets
  // go; changed under the connection's lock.
  std::atomic<bool> reading_held{false};
  // The output went beyond kMostUnsentOutput: the connection is reported
  // closed and takes no more output. Under the connection's lock.
  bool overflowed = false;
};

// The plain TCP handlers (tcp_api.cpp).
const SocketHandlers& TcpHandlers();
// A framed connection as DMSocketConnect makes it, over TLS when session is
// non-null (the instance owns the session from then on).
uint32_t ConnectFramed(CDMEvent& kernel, const char* address, unsigned short port, DMDataCallback data,
                       DMStatusCallback status, void* user, ssl_st* session);

// Connects with the handlers; a non-null session makes it a TLS connection
// whose session the instance owns from then on (freed with it, and on
// failure). 0xFFFFFFFF on failure, and the user record stays the caller's.
uint32_t ConnectSocket(CDMEvent& kernel, const char* address, unsigned short port,
                       const SocketHandlers& handlers, void* user, ssl_st* session);
// Takes over an accepted socket; a read time-out of at least 1 is set as
// that many microseconds. false on failure, the user record staying the
// caller's.
bool AdoptSocket(CDMEvent& kernel, uint32_t accepted, const SocketHandlers& handlers, void* user,
                 int read_timeout);
uint32_t ListenSocket(CDMEvent& kernel, unsigned short port, const SocketHandlers& handlers, void* user);
bool CloseSocket(CDMEvent& kernel, uint32_t sock);

// How long a connection closed with CloseSocketAfterOutput may take to get
// its output out while none of it moves.
constexpr int kFlushWaitSeconds = 5;
// Last bytes for a connection's output, appended under its output lock.
using LastWords = std::function<void(evbuffer* output, void* user, const SocketHandlers* handlers)>;
// As CloseSocket, but a connection first gets last_words, and on the event
// thread stops reading and is freed only once its output has been written,
// the peer has gone or kFlushWaitSeconds have passed without progress. The
// user record is freed as CloseSocket frees it. false for an unknown id.
bool CloseSocketAfterOutput(CDMEvent& kernel, uint32_t sock, const LastWords& last_words);

// The dotted address and port of a connection's peer; false for an id that
// names no connection, or one that is not connected.
bool PeerAddress(CDMEvent& kernel, uint32_t sock, std::string* address, unsigned short* port);

// Looks the connection up and calls append(output, user record, handlers)
// with its output buffer locked (the instance's lock is held meanwhile, so
// the connection cannot go); append's result, and false for an output that
// has gone beyond its bound (CheckOutput). false, logged, for an unknown id
// or a listener.
template <typename Append>
bool WithOutput(CDMEvent& kernel, uint32_t sock, Append&& append);

// Event thread, inside a filter: hands one block of `length` bytes to the
// packet handler on the delivery thread; reading stops while too much of
// them waits (kMostUndeliveredInput).
void QueuePacket(SocketRecord& record, PacketBlock data, uint32_t length);

// Under the connection's output lock, after an append to an output that
// held `before` bytes: false when the connection has gone beyond
// kMostUnsentOutput, now or before; it is then closed as a failure (its
// output dropped, reading and writing stopped, status 2 queued), with one
// line.
bool CheckOutput(SocketRecord& record, size_t before);

// DMHoldReading: stops or lets go of reading a connection for its user;
// reading goes on only when neither this nor the undelivered input holds it.
// false for an id that names no connection.
bool HoldReading(CDMEvent& kernel, uint32_t sock, bool hold);

// Reads a connection whose reading stopped again: enables reading, and has
// the read callback run at once, since a TLS connection may hold decrypted
// bytes that no socket event would bring (the peer may have sent them all).
// Any thread; the connection's lock held or not.
void ResumeReading(bufferevent* bev);

// Delivery thread: the user record and handlers of a registered connection
// (or listener), or false.
bool FindUser(CDMEvent& kernel, uint32_t sock, SocketKind kind, void** user,
              const SocketHandlers** handlers);

// Implementation of WithOutput.
SocketRecord* LockedOutput(CDMEvent& kernel, uint32_t sock, evbuffer** output);
void UnlockOutput(CDMEvent& kernel, evbuffer* output);
size_t OutputLength(evbuffer* output);

template <typename Append>
bool WithOutput(CDMEvent& kernel, uint32_t sock, Append&& append) {
  evbuffer* output = nullptr;
  SocketRecord* record = LockedOutput(kernel, sock, &output);
  if (!record) return false;
  bool ok = false;
  if (!record->overflowed) {
    const size_t before = OutputLength(output);
    ok = append(output, record->user, record->handlers);
    ok = CheckOutput(*record, before) && ok;
  }
  UnlockOutput(kernel, output);
  return ok;
}

}  // namespace qor_base
