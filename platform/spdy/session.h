// A SPDY/2 or SPDY/3 session: the framing of one connection, on either side.
//
// The session owns no socket. Its owner feeds it the bytes received
// (Recv), which it decodes into callbacks, and asks it to write (Send), which
// hands the pending frames' bytes to the send callback. Frames are queued by
// the Submit functions and leave only through Send; frames the session
// answers by itself (PING replies, RST_STREAM for refused frames, version 3
// WINDOW_UPDATE for data consumed, GOAWAY on a protocol error) are queued
// by Recv, so its owner calls Send after Recv.
//
// What the session keeps:
// - stream ids: odd ones opened by the client, even ones by the server,
//   each side's ids increasing; the server opens streams only as pushes,
//   associated with an open client stream and unidirectional;
// - stream states: a stream is open until both sides have sent FIN (a
//   unidirectional stream is closed for its receiver's sending from the
//   start), or until RST_STREAM goes either way; on_stream_close says so;
// - a received frame that names a stream it may not (unknown or closed,
//   or not allowed in the stream's state, or with a malformed name/value
//   block) is answered with RST_STREAM and reported to on_frame_refused,
//   and its bytes are never delivered;
// - version 3 flow control: each stream's send window (64 KB, changed by the
//   peer's SETTINGS INITIAL_WINDOW_SIZE and grown by its WINDOW_UPDATE)
//   holds DATA back; the receive window is renewed by WINDOW_UPDATE once
//   half of it has been consumed, and a peer that overruns it gets
//   RST_STREAM FLOW_CONTROL_ERROR;
// - the peer's SETTINGS MAX_CONCURRENT_STREAMS: SYN_STREAMs beyond it wait
//   in order until a stream closes; this side's, once sent, refuses the
//   peer's streams beyond it with RST_STREAM REFUSED_STREAM;
// - GOAWAY: after it has been submitted no stream may be opened and the
//   peer's new SYN_STREAMs are ignored; after it has been received no stream
//   may be opened, and this side's streams above its last good id are closed
//   as refused.
//
// Errors that end a session (a control frame of the wrong version or length,
// a name/value block that does not inflate, an id that breaks the id
// order, a send callback failure): Recv or Send returns the error, a GOAWAY
// with PROTOCOL_ERROR is queued when the input was at fault, and every later
// Recv returns the same error. Out of memory (kErrNoMem) ends the session
// too: a zlib stream stopped half-way through a block cannot be rolled back.
//
// Threads: none of its own. A session is used by one thread at a time, and
// its callbacks run on that thread, inside Recv or Send. A callback may
// submit frames, but must not call Recv or Send or delete the session.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/spdy/frame.h"
#include "qor_platform_export.h"

namespace spdy {

enum class Side { kClient, kServer };

class Session;

// The session's callbacks. Only `send` is required; a null callback is not
// called. `user_data` is the pointer given to Session::Create.
struct SessionCallbacks {
  // Takes up to `length` bytes of output. Returns how many it took (at least
  // 1), kErrWouldBlock when it can take none now (Send stops and keeps
  // them), or any other negative number on failure, which ends the session.
  ssize_t (*send)(Session* session, const uint8_t* data, size_t length, void* user_data) = nullptr;
  // A control frame was received and accepted (for a frame that opens,
  // answers or ends a stream, before the stream's state changes by it).
  void (*on_ctrl_recv)(Session* session, const ControlFrame& frame, void* user_data) = nullptr;
  // Bytes of a DATA frame of an open stream, as they arrive, straight from
  // Recv's input (valid during the call only). A frame may come in several
  // chunks; `flags` holds FIN on the last chunk of a frame that carries it
  // only, and a frame with FIN and no bytes gives one empty chunk.
  void (*on_data_chunk_recv)(Session* session, uint8_t flags, int32_t stream_id, const uint8_t* data,
                             size_t length, void* user_data) = nullptr;
  // A control frame is about to be written; for a SYN_STREAM, its stream id
  // is the one Submit returned.
  void (*before_ctrl_send)(Session* session, const ControlFrame& frame, void* user_data) = nullptr;
  // A received frame was refused (see above): its type (0 for DATA), the
  // stream id it named, and why (kErrInvalidStreamId for a stream that is
  // not open, kErrInvalidStreamState, kErrInvalidHeaderBlock, kErrFlowControl,
  // kErrRefusedStream, kErrProtocol).
  void (*on_frame_refused)(Session* session, uint16_t type, int32_t stream_id, int error,
                           void* user_data) = nullptr;
  // A stream has closed: 0 when both sides sent FIN, else the RST_STREAM
  // status code (sent or received), kRefusedStream for a stream that GOAWAY
  // ended before it opened.
  void (*on_stream_close)(Session* session, int32_t stream_id, uint32_t status_code,
                          void* user_data) = nullptr;
};

class QOR_PLATFORM_API Session {
 public:
  // A new session of `side` speaking `version`. Null with *error set
  // (kErrUnsupportedVersion, kErrInvalidArgument without a send callback,
  // kErrNoMem, kErrZlib) when none can be made.
  static std::unique_ptr<Session> Create(Side side, uint16_t version, const SessionCallbacks& callbacks,
                                         void* user_data, int* error = nullptr);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Decodes `length` received bytes. Returns how many it consumed (all of
  // of them), or a negative error after which the session is over. A frame
  // split across calls is kept until it is whole; DATA is delivered as it
  // comes.
  ssize_t Recv(const uint8_t* data, size_t length);

  // Writes pending frames through the send callback until none is left or
  // the callback would block. 0, or a negative error: kErrCallbackFailure
  // when the callback failed, kErrNoMem, kErrZlib.
  int Send();

  // False once the session is over, or both sides have sent GOAWAY and no
  // stream is left.
  bool WantRead() const;
  // True while frames wait to be written: after an error that ends the
  // session, only the GOAWAY it queued.
  bool WantWrite() const;

  // Submits a SYN_STREAM with `headers`. flags: kFlagFin (no body follows);
  // kFlagUnidirectional is set on every server stream. A client's
  // assoc_stream_id must be 0; a server's must name an open client stream
  // (a push). Returns the new stream's id, or kErrInvalidArgument,
  // kErrStreamIdNotAvailable, kErrSynStreamNotAllowed (after GOAWAY),
  // kErrInvalidStreamId (the associated stream is not open), the header
  // errors of PackNameValues, kErrNoMem. `stream_user_data` stays with the
  // stream (GetStreamUserData).
  int32_t SubmitSynStream(uint8_t flags, int32_t assoc_stream_id, uint8_t priority,
                          const Headers& headers, void* stream_user_data = nullptr);
  // The reply to a stream the peer opened, once. 0, kErrInvalidStreamId,
  // kErrInvalidStreamState (reply already given, or a unidirectional or own
  // stream), kErrStreamShutWr, header errors, kErrNoMem.
  int SubmitSynReply(uint8_t flags, int32_t stream_id, const Headers& headers);
  // More headers on an open stream (after its reply, on a peer's stream). The
  // results of SubmitSynReply.
  int SubmitHeaders(uint8_t flags, int32_t stream_id, const Headers& headers);
  // A copy of `length` bytes as DATA on an open stream, cut into frames as
  // flow control allows; flags kFlagFin ends the stream with the last frame.
  // The results of SubmitHeaders.
  int SubmitData(uint8_t flags, int32_t stream_id, const void* data, size_t length);
  // Resets a stream (any id above 0: the peer may know a stream this side has
  // forgotten). The stream closes when the frame is written. 0 or
  // kErrInvalidArgument.
  int SubmitRstStream(int32_t stream_id, uint32_t status_code);
  // SETTINGS; each id in 1..0xFFFFFF. MAX_CONCURRENT_STREAMS and
  // INITIAL_WINDOW_SIZE take effect on this side when written. 0 or
  // kErrInvalidArgument.
  int SubmitSettings(uint8_t flags, const std::vector<SettingsEntry>& settings);
  // A PING with this side's next id (odd for a client, even for a server),
  // stored in *ping_id when not null; the peer's answer arrives through
  // on_ctrl_recv. 0.
  int SubmitPing(uint32_t* ping_id = nullptr);
  // GOAWAY naming the peer's last stream this side took; status_code travels
  // in version 3 only. 0 or kErrGoawayAlreadySent.
  int SubmitGoaway(uint32_t status_code = kGoawayOk);
  // Version 3: lets the peer send `delta` (1..0x7FFFFFFF) more bytes on an
  // open stream, besides the session's own renewals. 0, kErrInvalidArgument
  // (version 2, delta out of range or the window would pass 0x7FFFFFFF),
  // kErrInvalidStreamId.
  int SubmitWindowUpdate(int32_t stream_id, int32_t delta);

  // The pointer given with SubmitSynStream; null for another or closed stream.
  void* GetStreamUserData(int32_t stream_id) const;
  // Whether a stream is open (known and not closed).
  bool IsStreamOpen(int32_t stream_id) const;
  // The stream's current send window (version 3), or -1 for no open stream.
  int64_t GetStreamSendWindow(int32_t stream_id) const;

  Side side() const;
  uint16_t version() const;
  void* user_data() const;

 private:
  struct Impl;
  explicit Session(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace spdy
