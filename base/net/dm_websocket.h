// Websocket connections (RFC 6455, version 13) on the sockets of a kernel
// instance (dm_kernel.h, dm_socket.h): a client that connects, sends the
// opening handshake, checks the server's answer and then exchanges
// messages, over plain TCP or TLS; and a server side that listens, adopts
// accepted sockets, answers the client's handshake and exchanges messages.
//
// Threads: every function may be called from any thread. Handshakes and
// frames are parsed on the event thread; every callback runs on the
// instance's delivery thread, one at a time.
//
// Data callbacks (dm_socket.h's type) get the type 0 and one whole message,
// its fragments joined; the payload is valid only during the call. Status
// callbacks: a client gets 0 once the server's answer is accepted, and 2 for
// a failed connect, a refused certificate or a refused answer; after the
// handshake 2 means closed and 3 a read error (a frame over
// kDMMaxPacketLength, a 64-bit length with a non-zero upper half, a frame
// masked the wrong way for its direction). A server-side connection gets 3
// for a refused request, and for a second read time-out without a pong. After
// a read error the connection takes no more input; close it.
//
// Control frames: a close is answered once with an empty close frame (the
// connection stays open: the user closes it); a ping from the server is
// answered with a pong carrying its data; a pong clears the server side's
// outstanding ping.
#pragma once

#include <cstdint>
#include <string>

#include "base/net/dm_socket.h"
#include "qor_base_export.h"

namespace qor_base {

// The resource path a client asks for ("/" and a name).
struct QOR_BASE_API CONN_INFO {
  CONN_INFO();
  CONN_INFO(const CONN_INFO& other);
  CONN_INFO& operator=(const CONN_INFO& other);
  ~CONN_INFO();

  std::string path;
};

struct QOR_BASE_API CONN_CONFIG {
  CONN_CONFIG();
  CONN_CONFIG(const CONN_CONFIG& other);
  CONN_CONFIG& operator=(const CONN_CONFIG& other);
  ~CONN_CONFIG();

  // Adopted server-side connections only: at least 1 sets a read time-out of
  // that many microseconds. At a time-out the server side pings, and reports
  // status 3 when the ping before has had no pong.
  int32_t read_timeout;
  // Clients only: nonzero runs the connection over TLS 1.2 or later, the
  // server's certificate checked against the trust anchors (the system's
  // store, or the PEM file that QOR_TLS_CA_FILE names) and against tls_host.
  int32_t use_tls;
  // The name or address the server's certificate must carry; a name is also
  // sent as the server name (SNI). Empty: the dotted address connected to.
  std::string tls_host;
};

// Options of a websocket listener: none are read.
struct QOR_BASE_API LISTENER_CONN_CONFIG {};

}  // namespace qor_base

// What a server-side connection reports once its client's request has been
// accepted; valid only during the socket-info callback.
struct QOR_BASE_API SOCKET_INFO {
  std::string path;  // the resource path the client asked for
};

namespace qor_base {

using DMSockInfoCallback = void (*)(unsigned int sock, SOCKET_INFO* info, void* user);

// Connects to a dotted IPv4 address and asks for resource.path. The id comes
// back at once (0xFFFFFFFF when the connect or the TLS session cannot be
// started); status 0 follows only once the server's answer is accepted.
// config may be null (plain TCP).
QOR_BASE_API unsigned int DMWebsocketConnect(void* kernel, const char* address, unsigned short port,
                                             CONN_INFO& resource, DMDataCallback data,
                                             DMStatusCallback status, void* user, CONN_CONFIG* config);
// Sends the data as one final binary frame, masked with a fresh key on a
// client; the caller's bytes are not changed. false for an unknown id, a
// connection whose handshake is not done, or when the frame cannot be
// appended whole.
QOR_BASE_API bool DMWebsocketSend(void* kernel, unsigned int sock, const char* data, unsigned int length);
// As DMWebsocketSend with the whole content of a byte buffer (dm_buffer.h)
// as the payload: a text frame when kind is 2, binary otherwise. On success
// the buffer is empty; on failure it is left as it was.
QOR_BASE_API bool DMWebsocketSendEx(void* kernel, unsigned int sock, void* buffer, int kind);
// A connection gets an empty close frame (unless one went already, or the
// handshake is not done), which is written out before the connection is
// freed; a listener or an accepted socket is closed. No status follows.
// false for an unknown id.
QOR_BASE_API bool DMCloseWebsocket(void* kernel, unsigned int sock);

// Listens on every IPv4 address at the port; accepted sockets are meant for
// DMWebsocketCreateConnection (or DMCloseWebsocket). config is not read.
QOR_BASE_API unsigned int DMCreateWSListener(void* kernel, unsigned short port, DMAcceptCallback accept,
                                             DMAcceptErrorCallback accept_error, void* user,
                                             LISTENER_CONN_CONFIG* config);
// Takes over an accepted socket as the server side of a websocket: it
// answers the client's request (which must carry Sec-WebSocket-Key, Origin
// and Host; any Origin is accepted), then calls sock_info. config may be
// null (no read time-out). false for an id that names no accepted socket.
QOR_BASE_API bool DMWebsocketCreateConnection(void* kernel, unsigned int sock,
                                              DMSockInfoCallback sock_info, DMDataCallback data,
                                              DMStatusCallback status, void* user, CONN_CONFIG* config);

}  // namespace qor_base
