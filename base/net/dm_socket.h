// TCP connections and listeners of a kernel instance (dm_kernel.h), with
// packets framed by a 13-byte head (docs/formats/packet-head.md): version 1,
// the total length (head and payload), the type, and a word sent as 0.
//
// Socket ids: a 32-bit number the instance hands out for each connection,
// listener and accepted socket, never the descriptor itself (Linux reuses
// descriptors at once) and never reused while the socket it names lives.
// 0xFFFFFFFF means failure.
//
// Threads: every function may be called from any thread. All socket input
// and output happens on the event thread; every callback runs on the
// instance's delivery thread, one at a time.
//
// Status callbacks: 0 connected; 1 read time-out (only connections with a
// read time-out); 2 closed or failed (end of stream, an error, a failed
// connect: close the socket then); 3 read error: received data failed the
// framing or the head check; that data is dropped and the connection stays
// open. No status follows DMCloseSocket.
#pragma once

#include <cstdint>

#include "qor_base_export.h"

enum SOCKET_STATUS {
  SOCKET_CONNECTED = 0,
  SOCKET_READ_TIMEOUT = 1,
  SOCKET_CLOSED = 2,
  SOCKET_READ_ERROR = 3,
};

namespace qor_base {

// The longest packet (head included) a connection takes: well above the
// largest table a quote server sends. A longer total length is a read error.
constexpr uint32_t kDMMaxPacketLength = 64u * 1024u * 1024u;
// The packet head: version, total length, type, reserved word.
constexpr uint32_t kDMPacketHeadLength = 13;
constexpr uint8_t kDMHeadVersion = 1;

// The payload is valid only during the call.
using DMDataCallback = void (*)(unsigned int sock, int type, const char* payload, unsigned int length,
                                void* user);
using DMStatusCallback = void (*)(unsigned int sock, SOCKET_STATUS status, void* user);
// accepted: the id of the accepted socket, to hand to DMCreateConnection,
// or to DMCloseSocket to refuse it; one left as it is stays open until the
// instance ends. Without an accept callback it is closed at once.
using DMAcceptCallback = void (*)(unsigned int listener, unsigned int accepted, void* user);
using DMAcceptErrorCallback = void (*)(unsigned int listener, void* user);

// Connects to a dotted IPv4 address (names are not resolved: dm_dns.h). The
// id comes back at once; the outcome arrives as status 0 or 2. Packets may
// be sent once status 0 has come.
QOR_BASE_API unsigned int DMSocketConnect(void* kernel, const char* address, unsigned short port,
                                          DMDataCallback data, DMStatusCallback status, void* user);
// Listens on every IPv4 address at the port.
QOR_BASE_API unsigned int DMCreateListener(void* kernel, unsigned short port, DMAcceptCallback accept,
                                           DMAcceptErrorCallback accept_error, void* user);
// Takes over an accepted socket under its id, with the same framing; it
// sends only once it has received a packet of version 1. false for an id
// that names no accepted socket, or when the connection cannot be made.
QOR_BASE_API bool DMCreateConnection(void* kernel, unsigned int sock, DMDataCallback data,
                                     DMStatusCallback status, void* user);
// Unregisters and closes (on the event thread) a connection, listener or
// accepted socket; output not yet written is dropped. false for an unknown id.
QOR_BASE_API bool DMCloseSocket(void* kernel, unsigned int sock);
// The descriptor of a connection (plain or websocket, made or adopted), for
// socket options and the local address; -1 for an id that names no
// connection. It stays the instance's: never close it.
QOR_BASE_API int DMSocketDescriptor(void* kernel, unsigned int sock);
// Stops reading a connection (plain or websocket) while `hold`, so that the
// kernel's TCP window holds its peer back; reading goes on when it is let go
// (and no undelivered input holds it). A connection not yet connected starts
// reading only once let go. Any thread; false for an id that names no
// connection.
QOR_BASE_API bool DMHoldReading(void* kernel, unsigned int sock, bool hold);

// Sends one packet: the head with this type, then the data, appended whole
// to the connection's output (nothing of it when it fails).
QOR_BASE_API bool DMSend(void* kernel, unsigned int sock, int type, const char* data,
                         unsigned int length);
// As DMSend with the whole content of a byte buffer (dm_buffer.h) as the
// payload; on success the buffer is empty, its bytes moved to the connection.
QOR_BASE_API bool DMSendEx(void* kernel, unsigned int sock, int type, void* buffer);

}  // namespace qor_base
