// SPDY/2 and SPDY/3 clients and servers behind a plain C interface: header
// lists, stream records, sessions, frame submission, server push, and the
// client and server objects with event threads of their own.
//
// A client keeps one event thread and opens connections on it (plain TCP,
// or TLS 1.2 or later with ALPN and NPN offering only the connect options'
// version, the server's certificate checked against the trust anchors and
// the address connected to, as the kernel's TLS connections are). A server
// listens on one thread and spreads accepted connections over its workers,
// each new connection to the worker carrying the fewest.
//
// Threads: a session and everything of it (its callbacks, its frames) live
// on the one event thread that carries its connection. The frame functions
// must be called there, from a session callback or a posted event; other
// threads reach a session through easyspdy_session_post_event only.
// easyspdy_session_del may be called from any thread, or from inside one of
// the session's own callbacks (the session then goes when the callback
// returns). Delete the sessions before their client or server.
//
// Results: 0 on success and negative on failure unless said otherwise; the
// negative codes of the framer are those of platform/spdy/errors.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "qor_base_export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct easyspdy_headers easyspdy_headers;
typedef struct easyspdy_stream easyspdy_stream;
typedef struct easyspdy_session easyspdy_session;
typedef struct easyspdy_client easyspdy_client;
typedef struct easyspdy_server easyspdy_server;

// on_error codes of this layer, besides the framer's.
#define EASYSPDY_ERR_SEND_FAILED (-1001)  // the submitted frames could not be written
// A received stream's data grew past 64 MiB: the stream is reset (CANCEL) and
// forgotten, and what the peer still sends on it is dropped.
#define EASYSPDY_ERR_STREAM_TOO_LARGE (-1002)

// on_session_event codes: an established session is over on its link. The
// session takes no more input; delete it.
#define EASYSPDY_SESSION_CLOSED 1  // the peer ended the connection
#define EASYSPDY_SESSION_BROKEN 2  // the link broke (a socket or TLS error)

// The first integer of on_connect_failed: why. The second is the socket's
// error number (errno) where there is one, else 0.
#define EASYSPDY_CONNECT_BAD_ARGUMENT 1  // no dotted IPv4 address, or a version other than 2 or 3
#define EASYSPDY_CONNECT_NOT_STARTED 2   // no socket or TLS session could be made
#define EASYSPDY_CONNECT_REFUSED 3       // the connect or the TLS handshake failed
#define EASYSPDY_CONNECT_CLOSED 4        // the server ended the connection before it was up
#define EASYSPDY_CONNECT_NO_PROTOCOL 5   // TLS agreed on no protocol, or not on the version's
#define EASYSPDY_CONNECT_STOPPED 6       // the client was stopped first

// on_server_status codes.
#define EASYSPDY_SERVER_STARTED 0
#define EASYSPDY_SERVER_START_FAILED 1
#define EASYSPDY_SERVER_STOPPED 2
#define EASYSPDY_SERVER_NOT_RUNNING 3

// The callbacks of a session, called on its event thread.
typedef struct easyspdy_session_callbacks {
  // The peer ended an established session, or its link broke (codes above).
  void (*on_session_event)(easyspdy_session* session, int event, void* user_data);
  // A stream is complete (its final frame arrived). The record is freed when
  // the call returns: copy what is needed (easyspdy_stream_clone).
  void (*on_stream)(easyspdy_session* session, easyspdy_stream* stream, void* user_data);
  // A frame could not be submitted (the framer's code) or written
  // (EASYSPDY_ERR_SEND_FAILED), or a received frame named a stream that is not
  // open (-513 and its id). With stream id 0 and a framer code from the
  // received bytes (bad framing, -901 out of memory), the session is over: it
  // takes no more input; delete it.
  void (*on_error)(easyspdy_session* session, int stream_id, int error, void* user_data);
} easyspdy_session_callbacks;

// Two values kept with a session for its user; this layer reads neither.
typedef struct easyspdy_session_options {
  uint16_t value;
  uint8_t flags;
} easyspdy_session_options;

typedef struct easyspdy_connect_options {
  uint16_t version;  // 2 or 3
  uint8_t use_tls;   // nonzero: TLS
  // The name or address the server's certificate must carry (a name is
  // also sent as the server name); null or empty: the address connected to.
  const char* tls_host;
} easyspdy_connect_options;

typedef struct easyspdy_connect_callbacks {
  // On the client's thread; session is null, why and error as above.
  void (*on_connect_failed)(easyspdy_client* client, easyspdy_session* session, int why, int error,
                            void* user);
  // On the client's thread, with the new session (the caller's to delete).
  void (*on_connected)(easyspdy_client* client, easyspdy_session* session, void* user);
} easyspdy_connect_callbacks;

typedef struct easyspdy_server_callbacks {
  // The codes above; on the thread that called start or stop.
  void (*on_server_status)(easyspdy_server* server, int code, void* user);
  // On a worker thread: a new connection with its session (the caller's to
  // delete). A server without it closes its connections at once.
  void (*on_session)(easyspdy_server* server, easyspdy_session* session, void* user);
} easyspdy_server_callbacks;

typedef void (*easyspdy_posted_fn)(easyspdy_session* session, void* a, void* b);

// Header lists: ordered name/value pairs, duplicates allowed. Names travel
// lower-cased; a name given twice travels once with both values.
QOR_BASE_API easyspdy_headers* easyspdy_headers_new(void);
QOR_BASE_API void easyspdy_headers_del(easyspdy_headers* headers);
// Appends copies; -1 for a null argument.
QOR_BASE_API int easyspdy_headers_add_header(easyspdy_headers* headers, const char* name,
                                             const char* value);
QOR_BASE_API int easyspdy_headers_get_size(const easyspdy_headers* headers);
// The pair at the 0-based index, valid while the list is unchanged; -1 for
// an index out of range (the out pointers untouched).
QOR_BASE_API int easyspdy_headers_get_header(const easyspdy_headers* headers, int index,
                                             const char** name, const char** value);
// The value of the last pair whose name equals name exactly: 0, or -1 with
// *value untouched when there is none.
QOR_BASE_API int easyspdy_headers_find_header(const easyspdy_headers* headers, const char* name,
                                              const char** value);

// Stream records.
QOR_BASE_API easyspdy_stream* easyspdy_stream_new(void);
QOR_BASE_API easyspdy_stream* easyspdy_stream_clone(const easyspdy_stream* stream);
QOR_BASE_API void easyspdy_stream_del(easyspdy_stream* stream);
QOR_BASE_API void easyspdy_stream_swap(easyspdy_stream* a, easyspdy_stream* b);
QOR_BASE_API int easyspdy_stream_get_id(const easyspdy_stream* stream);
QOR_BASE_API int easyspdy_stream_set_id(easyspdy_stream* stream, int id);
QOR_BASE_API int easyspdy_stream_get_assoc_id(const easyspdy_stream* stream);
QOR_BASE_API int easyspdy_stream_set_assoc_id(easyspdy_stream* stream, int id);
QOR_BASE_API uint8_t easyspdy_stream_get_flags(const easyspdy_stream* stream);
QOR_BASE_API uint8_t easyspdy_stream_set_flags(easyspdy_stream* stream, uint8_t flags);
QOR_BASE_API uint8_t easyspdy_stream_get_pri(const easyspdy_stream* stream);
QOR_BASE_API uint8_t easyspdy_stream_set_pri(easyspdy_stream* stream, uint8_t pri);
QOR_BASE_API const char* easyspdy_stream_get_data(const easyspdy_stream* stream);
QOR_BASE_API int easyspdy_stream_get_data_size(const easyspdy_stream* stream);
// Appends n bytes to the body; -1 for a negative n or null bytes with n > 0.
QOR_BASE_API int easyspdy_stream_add_data(easyspdy_stream* stream, const void* bytes, int n);
QOR_BASE_API easyspdy_headers* easyspdy_stream_get_headers(easyspdy_stream* stream);
QOR_BASE_API void easyspdy_stream_set_headers(easyspdy_stream* stream, const easyspdy_headers* headers);

// Sessions.
QOR_BASE_API void easyspdy_session_del(easyspdy_session* session);
QOR_BASE_API int easyspdy_session_get_socket(const easyspdy_session* session);
// On the session's thread (inside one of its callbacks or an event posted to
// it): 0 stops reading the session's connection, nonzero reads it again, so
// that an owner whose queue of received streams is full holds the peer back.
// What was read already still arrives. A session that is over stays so.
QOR_BASE_API void easyspdy_session_set_reading(easyspdy_session* session, int on);
QOR_BASE_API void easyspdy_session_set_user_data(easyspdy_session* session, void* user_data);
QOR_BASE_API void* easyspdy_session_get_user_data(const easyspdy_session* session);
QOR_BASE_API void easyspdy_session_set_callbacks(easyspdy_session* session,
                                                 const easyspdy_session_callbacks* callbacks);
QOR_BASE_API void easyspdy_session_get_callbacks(const easyspdy_session* session,
                                                 easyspdy_session_callbacks* callbacks);
QOR_BASE_API void easyspdy_session_set_options(easyspdy_session* session,
                                               const easyspdy_session_options* options);
QOR_BASE_API void easyspdy_session_get_options(const easyspdy_session* session,
                                               easyspdy_session_options* options);
// Runs fn(session, a, b) on the session's event thread, unless the session
// has been deleted by then. 0, or -1 when the thread is not running.
QOR_BASE_API int easyspdy_session_post_event(easyspdy_session* session, easyspdy_posted_fn fn, void* a,
                                             void* b);

// Frames, on the session's event thread. Each submits, then writes what is
// pending (inside a session callback, when the callback returns). A failed
// submit also reaches on_error with its code and the stream id, a failed
// write with EASYSPDY_ERR_SEND_FAILED.
//
// Server: a reply (SYN_REPLY, then the body as DATA with FIN) on the record's
// id. Client: a request (SYN_STREAM with the record's priority and headers,
// then the body as DATA with FIN), whose new id is stored in the record. An
// empty body puts FIN on the first frame. The body is copied. 0.
QOR_BASE_API int easyspdy_send_stream(easyspdy_session* session, easyspdy_stream* stream);
// The new stream's id goes to *new_id (when not null); the framer's result.
QOR_BASE_API int easyspdy_send_syn_stream_frame(easyspdy_session* session, int* new_id, uint8_t flags,
                                                int assoc_id, uint8_t pri,
                                                const easyspdy_headers* headers, void* stream_user_data);
QOR_BASE_API int easyspdy_send_syn_reply_frame(easyspdy_session* session, uint8_t flags, int stream_id,
                                               const easyspdy_headers* headers);
QOR_BASE_API int easyspdy_send_headers_frame(easyspdy_session* session, uint8_t flags, int stream_id,
                                             const easyspdy_headers* headers);
QOR_BASE_API int easyspdy_send_data_frame(easyspdy_session* session, uint8_t flags, int stream_id,
                                          const char* data, int n);
// Server push; -1 on a client session, which sends nothing. begin: a reply
// without FIN on the stream; push: a stream associated with the record's
// assoc_id, with its priority and headers, FIN on the SYN_STREAM when the
// body is empty, else the body as DATA with FIN (the first failing result
// or 0); end: an empty DATA frame with FIN on the stream.
QOR_BASE_API int easyspdy_begin_push(easyspdy_session* session, int stream_id,
                                     const easyspdy_headers* headers);
QOR_BASE_API int easyspdy_push_stream(easyspdy_session* session, easyspdy_stream* stream);
QOR_BASE_API int easyspdy_end_push(easyspdy_session* session, int stream_id);

// Clients.
QOR_BASE_API easyspdy_client* easyspdy_client_new(void);
// Stops a started client first. A client whose thread does not end within
// the stop's wait (held inside a callback) is let go with it: nothing more
// of that thread reaches a callback, and the client and its sessions are
// left, never freed.
QOR_BASE_API void easyspdy_client_del(easyspdy_client* client);
// -1 when already started or when the thread cannot start.
QOR_BASE_API int easyspdy_client_start(easyspdy_client* client);
// Pending connects fail with EASYSPDY_CONNECT_STOPPED; the connections of
// sessions not yet deleted are closed. -1 when not started.
QOR_BASE_API int easyspdy_client_stop(easyspdy_client* client);
// Queues a connect to the dotted IPv4 address on the client's thread; its
// outcome comes to on_connected or on_connect_failed. options null: version
// 3 over plain TCP. -1 (nothing queued) when the client is not started.
QOR_BASE_API int easyspdy_client_connect(easyspdy_client* client, const char* address,
                                         unsigned short port, const easyspdy_connect_options* options,
                                         const easyspdy_connect_callbacks* callbacks, void* user);

// Servers. worker_count null or below 1: one worker.
QOR_BASE_API easyspdy_server* easyspdy_server_new(int version, const easyspdy_server_callbacks* callbacks,
                                                  const int* worker_count, void* user);
// Stops a started server first; null is ignored. A server with a thread
// that does not end within the stop's wait is left as a client is.
QOR_BASE_API void easyspdy_server_del(easyspdy_server* server);
// Listens on the dotted IPv4 address and port (port 0: one the system
// picks) and starts the workers. 0, or -1 (already started, a bad address
// or version, no listener, no thread); reports 0 or 1.
QOR_BASE_API int easyspdy_server_start(easyspdy_server* server, const char* address, unsigned short port);
// Stops listening and the workers; the connections of sessions not yet
// deleted are closed. 0 reporting 2, or -1 reporting 3 when not started.
QOR_BASE_API int easyspdy_server_stop(easyspdy_server* server);

#ifdef __cplusplus
}
#endif
