/*
 * Runs one side of a SPDY connection as a state machine that does no I/O itself. Received bytes go
 * through Recv, which cuts them into frames, checks each against its stream's state and hands it
 * to a callback. Submitted frames wait in queues until Send takes them one at a time, serializes
 * each into a single buffer and gives that to the send callback. Both directions share the stream
 * map, the flow-control windows and the sticky fatal error. Header blocks are packed when
 * submitted but compressed when written, because the zlib stream must follow the order on the
 * wire.
 */
#include "platform/spdy/session.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <new>
#include <string>
#include <utility>

#include "platform/bytes/big_endian.h"
#include "platform/spdy/errors.h"
#include "platform/spdy/name_value_internal.h"

namespace spdy {
namespace {

// Control and DATA frames both start with 4 bytes of version and type or stream id, one byte of
// flags and a 24-bit length.
constexpr size_t kFrameHeadSize = 8;
// The longest control frame taken: a compressed name/value block rarely
// grows past its inflated size, which is capped at kMaxHeaderBlockSize.
constexpr uint32_t kMaxControlPayload = kMaxHeaderBlockSize + 1024;
// DATA is cut into frames of at most this many bytes, so that streams take
// turns.
constexpr size_t kMaxDataPayload = 16384;
// 64 bits wide, as the windows are, so that a sum of window and delta can exceed the limit and be
// compared without overflowing.
constexpr int64_t kMaxWindow = 0x7FFFFFFF;
// A control frame buffer larger than this is given back after its frame.
constexpr size_t kKeptPayload = 64 * 1024;

// The highest status SubmitRstStream accepts: 7 in version 2, 11 in version 3.
uint32_t MaxStatusCode(uint16_t version) {
  return version == kVersion2 ? kFlowControlError : kFrameTooLarge;
}

// A frame queued on a stream, in the order the stream must send them.
struct StreamItem {
  ControlFrame frame;  // SYN_REPLY or HEADERS; type 0 for DATA
  std::string block;   // the packed name/value block, or the DATA bytes
  size_t offset = 0;   // DATA bytes already sent
};

// One stream, from its submission or the peer's SYN_STREAM until CloseStream erases it. It ends
// when both sides are closed and nothing is queued. A reset stream normally stays in the map until
// its RST_STREAM is written, so that frames the peer sent meanwhile are dropped quietly instead of
// being refused as unknown.
struct Stream {
  int32_t id = 0;
  bool own = false;         // opened by this side
  bool syn_sent = true;     // own streams: SYN_STREAM written
  bool reply_sent = false;  // peer streams: SYN_REPLY submitted
  bool reply_written = false;
  bool reply_received = false;
  // Set at submit time and bars further submits; local_closed follows later, when the frame
  // carrying the FIN is written.
  bool fin_submitted = false;  // this side queued its FIN
  bool local_closed = false;   // this side's FIN written (or never allowed to send)
  bool remote_closed = false;  // the peer's FIN received (or never allowed to send)
  bool reset = false;          // RST_STREAM queued
  bool active = false;         // in the send rotation
  void* user_data = nullptr;
  // Signed because a SETTINGS frame that shrinks the initial window can push it below zero; DATA
  // then waits until it is positive again.
  int64_t send_window = kInitialWindowSize;
  int64_t recv_window = kInitialWindowSize;
  // Bytes passed to the data callback since OnDataChunk last queued a WINDOW_UPDATE for them.
  int64_t recv_unacked = 0;
  ControlFrame syn;       // own streams: the SYN_STREAM until written
  std::string syn_block;  // and its packed name/value block
  std::deque<StreamItem> items;
};

}  // namespace

// The session's state and logic. Its methods may throw bad_alloc, which the Session wrappers turn
// into error codes. User callbacks run in the middle of many of them and may submit frames or
// reset streams, so a Stream pointer held across a callback has to be looked up again.
struct Session::Impl {
  // What the next received byte belongs to. kControl gathers a whole payload before it is handled,
  // kData passes bytes on as they come, and kDiscard counts off the payload of a refused DATA
  // frame so that the next head is found.
  enum class In { kHead, kControl, kData, kDiscard };

  Session* owner = nullptr;
  Side side = Side::kClient;
  uint16_t version = kVersion3;
  SessionCallbacks cb;
  void* user_data = nullptr;
  NameValueEncoder encoder;
  NameValueDecoder decoder;

  // Insertion leaves pointers to other entries valid, erasing an entry ends its own. Ids are not
  // reused, so a stale id left in a queue simply finds nothing.
  std::map<int32_t, Stream> streams;
  // Steps by 2 to keep this side's parity; -1 once the ids are used up.
  int32_t next_stream_id = 1;
  // The highest id the peer has opened or tried to open, refused streams included; GOAWAY reports
  // it.
  int32_t last_peer_stream_id = 0;
  uint32_t next_ping_id = 1;
  int own_open = 0;   // own streams whose SYN_STREAM is written
  int peer_open = 0;  // the peer's streams

  std::deque<ControlFrame> control;  // session frames and RST_STREAM, in order
  std::deque<int32_t> pending_syn;   // own streams waiting to be opened
  std::deque<int32_t> rotation;      // streams with frames to send
  std::string out;                   // the frame being written
  // How much of `out` the send callback has taken. The buffer is refilled once this reaches its
  // end, so frames are not interleaved.
  size_t out_offset = 0;

  In in = In::kHead;
  uint8_t head[kFrameHeadSize] = {};
  size_t head_length = 0;
  std::string payload;
  uint32_t need = 0;  // bytes of the current frame's payload still to come
  uint16_t frame_type = 0;
  uint8_t frame_flags = 0;
  int32_t data_stream = 0;

  // Zero while the session lives; the submit functions and Recv return it unchanged afterwards.
  int fatal = 0;              // the error that ended the session
  bool input_failed = false;  // ended by the peer's input: GOAWAY may still go out
  bool goaway_sent = false;
  bool goaway_received = false;

  // This side's own limit, in force once the SETTINGS frame carrying it is serialized;
  // peer_max_streams comes from the peer's SETTINGS.
  uint32_t local_max_streams = std::numeric_limits<uint32_t>::max();
  uint32_t peer_max_streams = std::numeric_limits<uint32_t>::max();
  int64_t local_initial_window = kInitialWindowSize;
  int64_t peer_initial_window = kInitialWindowSize;

  // Clients use odd ids and servers even ones, for streams and pings alike: on a server id 3 is
  // the peer's, on a client id 2 is.
  bool PeerParity(uint32_t id) const { return (id % 2 == 1) == (side == Side::kServer); }

  Stream* Find(int32_t id) {
    auto it = streams.find(id);
    return it == streams.end() ? nullptr : &it->second;
  }
  // A stream this side may still submit frames on.
  Stream* FindOpen(int32_t id) {
    // A stream waiting for its RST_STREAM to be written is still in the map but takes no more
    // submits.
    Stream* s = Find(id);
    return s && !s->reset ? s : nullptr;
  }

  // ---- ending the session

  int Fail(int error, bool peer_fault) {
    // The first error wins, so a failure met while unwinding does not hide the cause.
    if (fatal) return fatal;
    fatal = error;
    input_failed = peer_fault;
    // Queued frames are dropped, but `out` is left alone: a frame already partly sent must be
    // completed before the GOAWAY, or the peer would read the GOAWAY as the rest of that frame.
    control.clear();
    pending_syn.clear();
    rotation.clear();
    for (auto& [id, s] : streams) s.items.clear();
    // Queued directly, since SubmitGoaway refuses once `fatal` is set. With no peer fault nothing
    // is allocated here, which lets the bad_alloc handlers call this too.
    if (peer_fault && !goaway_sent) {
      goaway_sent = true;
      ControlFrame g;
      g.type = kGoaway;
      g.last_good_stream_id = last_peer_stream_id;
      g.status_code = kGoawayProtocolError;
      control.push_back(std::move(g));
    }
    return error;
  }

  // ---- stream life

  void Activate(Stream* s) {
    // The `active` flag keeps a stream from standing in the rotation twice, which would give it
    // extra turns. Frames submitted before the SYN_STREAM is written wait here, and WriteSynStream
    // activates the stream afterwards.
    if (s->active || s->items.empty() || !s->syn_sent) return;
    s->active = true;
    rotation.push_back(s->id);
  }

  // Gives back the stream's place in the open count and reports the end with `status`. An own
  // stream counts only from the time its SYN_STREAM was written, so an unsent one must not lower
  // own_open.
  void CloseStream(int32_t id, uint32_t status) {
    auto it = streams.find(id);
    if (it == streams.end()) return;
    Stream& s = it->second;
    if (s.own) {
      if (s.syn_sent) --own_open;
    } else {
      --peer_open;
    }
    // Erased before the callback, which therefore finds the stream already closed; `s` is invalid
    // from here on.
    streams.erase(it);
    if (cb.on_stream_close) cb.on_stream_close(owner, id, status, user_data);
  }

  // Status 0 marks a normal end. The check on the queue keeps a stream whose sides are both closed
  // until its last item has gone. An id that is already gone is ignored.
  void CloseIfDone(int32_t id) {
    Stream* s = Find(id);
    if (s && s->local_closed && s->remote_closed && s->items.empty()) CloseStream(id, 0);
  }

  // Stops a stream at once and queues its RST_STREAM; the stream itself closes when WriteControl
  // writes that frame. It also serves ids that have no stream, as when a frame for an unknown id
  // is refused.
  void QueueRst(int32_t id, uint32_t status) {
    if (Stream* s = Find(id)) {
      s->reset = true;
      s->items.clear();
      if (s->own && !s->syn_sent) {  // the peer never heard of it
        CloseStream(id, status);
        return;
      }
    }
    ControlFrame f;
    f.type = kRstStream;
    f.stream_id = id;
    f.status_code = status;
    control.push_back(std::move(f));
  }

  // A received frame that may not be taken: RST_STREAM (unless the id is 0
  // or the stream is already being reset) and the callback.
  void Refuse(uint16_t type, int32_t id, uint32_t status, int error) {
    // Being silent on a reset stream avoids a second RST_STREAM and a second report for frames
    // that were already on their way.
    Stream* s = Find(id);
    if (s && s->reset) return;
    // Done before the callback, so that a submit made from there already sees the stream as reset.
    // A status of 0 asks for the report alone.
    if (id > 0 && status != 0) QueueRst(id, status);
    if (cb.on_frame_refused) cb.on_frame_refused(owner, type, id, error, user_data);
  }

  void Deliver(const ControlFrame& f) {
    if (cb.on_ctrl_recv) cb.on_ctrl_recv(owner, f, user_data);
  }

  // ---- receiving

  ssize_t Recv(const uint8_t* data, size_t length) {
    if (fatal) return fatal;
    size_t used = 0;
    while (used < length) {
      const uint8_t* p = data + used;
      const size_t left = length - used;
      switch (in) {
        case In::kHead: {
          // The head may come in pieces: with 3 bytes first and 5 later, head_length goes from 0
          // to 3 and then to 8.
          const size_t n = std::min(left, kFrameHeadSize - head_length);
          std::copy(p, p + n, head + head_length);
          head_length += n;
          used += n;
          if (head_length == kFrameHeadSize) {
            // Cleared first, so that the next head starts from its first byte.
            head_length = 0;
            const int r = OnHead();
            if (r < 0) return r;
          }
          break;
        }
        case In::kControl: {
          // Takes no more than the current frame needs; bytes after it stay for the next round of
          // the loop.
          const size_t n = std::min<size_t>(left, need);
          payload.append(reinterpret_cast<const char*>(p), n);
          used += n;
          need -= static_cast<uint32_t>(n);
          if (need == 0) {
            in = In::kHead;
            // The reader is already back at kHead, so the frame's handler leaves it ready for the
            // next frame.
            const int r = OnControl();
            if (payload.capacity() > kKeptPayload) std::string().swap(payload);  // a rare big frame
            if (r < 0) return r;
          }
          break;
        }
        case In::kData: {
          const size_t n = std::min<size_t>(left, need);
          used += n;
          need -= static_cast<uint32_t>(n);
          // `need` has to be lowered before this call, because OnDataChunk takes zero as the sign
          // of the last chunk. A frame of 1000 bytes arriving as 600 and 400 makes two calls, with
          // `need` at 400 and then 0.
          OnDataChunk(p, n);
          if (need == 0) in = In::kHead;
          break;
        }
        case In::kDiscard: {
          const size_t n = std::min<size_t>(left, need);
          used += n;
          need -= static_cast<uint32_t>(n);
          if (need == 0) in = In::kHead;
          break;
        }
      }
    }
    return static_cast<ssize_t>(used);
  }

  // Decodes a complete head and chooses the state that reads the payload. Version and length are
  // checked here, before any payload is stored, so a control frame over the cap takes no buffer
  // space.
  int OnHead() {
    const uint32_t length = qor_platform::LoadBE24(head + 5);
    frame_flags = head[4];
    need = length;
    // The top bit marks a control frame: 80 03 00 01 reads as version 3, type 1. Without it the
    // first four bytes are a 31-bit stream id.
    if (head[0] & 0x80) {
      const uint16_t v = qor_platform::LoadBE16(head) & 0x7FFF;
      if (v != version) return Fail(kErrUnsupportedVersion, true);
      if (length > kMaxControlPayload) return Fail(kErrFrameTooLarge, true);
      frame_type = qor_platform::LoadBE16(head + 2);
      payload.clear();
      in = In::kControl;
      // An empty payload is handled at once; left to the kControl state, it would wait until the
      // next byte arrived.
      if (length == 0) {
        in = In::kHead;
        return OnControl();
      }
      return 0;
    }
    data_stream = static_cast<int32_t>(qor_platform::LoadBE32(head) & 0x7FFFFFFF);
    in = AcceptData(length) ? In::kData : In::kDiscard;
    // An empty DATA frame may carry the FIN, so it still goes through OnDataChunk.
    if (in == In::kData && length == 0) {
      OnDataChunk(nullptr, 0);
      in = In::kHead;
    } else if (length == 0) {
      in = In::kHead;
    }
    return 0;
  }

  // Judges a DATA frame by its head alone. When it returns false the payload is skipped and the
  // session goes on; at most the one stream is reset.
  bool AcceptData(uint32_t length) {
    const int32_t id = data_stream;
    Stream* s = Find(id);
    if (id == 0) {
      // There is no stream 0 to reset, hence status 0: the callback is told and nothing is sent.
      Refuse(0, id, 0, kErrInvalidStreamId);
      return false;
    }
    if (!s) {
      Refuse(0, id, kInvalidStream, kErrInvalidStreamId);
      return false;
    }
    if (s->reset) return false;
    if (s->remote_closed) {
      Refuse(0, id, version == kVersion2 ? kInvalidStream : kStreamAlreadyClosed, kErrInvalidStreamId);
      return false;
    }
    // On a stream this side opened, the peer has to send SYN_REPLY before any DATA.
    if (s->own && !s->reply_received) {
      Refuse(0, id, kProtocolError, kErrInvalidStreamState);
      return false;
    }
    if (version == kVersion3) {
      // The whole frame is charged up front, even if its bytes arrive in pieces. From 65536 a
      // frame of 16384 leaves 49152, and a following one of 50000 is refused.
      if (length > s->recv_window) {
        Refuse(0, id, kFlowControlError, kErrFlowControl);
        return false;
      }
      s->recv_window -= length;
    }
    return true;
  }

  // Hands one piece of a DATA frame to the callback and then does the bookkeeping. FIN handling
  // and window updates wait for the last piece.
  void OnDataChunk(const uint8_t* p, size_t n) {
    const int32_t id = data_stream;
    Stream* s = Find(id);
    if (!s || s->reset) {  // reset by a callback on an earlier chunk
      in = need ? In::kDiscard : In::kHead;
      return;
    }
    const bool last = need == 0;
    // The FIN is shown with the final piece only, so the callback does not take an earlier one for
    // the end.
    const uint8_t flags = last ? (frame_flags & kFlagFin) : 0;
    if (n > 0 || flags) {
      if (cb.on_data_chunk_recv) cb.on_data_chunk_recv(owner, flags, id, p, n, user_data);
    }
    // The callback may have closed the stream, which would leave the old pointer dangling.
    s = Find(id);
    if (!s) return;
    s->recv_unacked += static_cast<int64_t>(n);
    if (!last) return;
    // After a FIN the peer sends nothing more on the stream, so no WINDOW_UPDATE is due.
    if (frame_flags & kFlagFin) {
      s->remote_closed = true;
      CloseIfDone(id);
      return;
    }
    // Gives window back once half the initial window has been delivered, at 32768 of 65536 bytes,
    // rather than after each frame. The test for more than zero matters when the initial window is
    // 0 or 1: half of it is 0, and an update with a zero delta is a protocol error.
    if (version == kVersion3 && !s->reset && s->recv_unacked > 0 &&
        s->recv_unacked >= local_initial_window / 2) {
      ControlFrame w;
      w.type = kWindowUpdate;
      w.stream_id = id;
      w.delta_window_size = static_cast<int32_t>(s->recv_unacked);
      s->recv_window += s->recv_unacked;
      s->recv_unacked = 0;
      control.push_back(std::move(w));
    }
  }

  // A whole control frame is in `payload`.
  int OnControl() {
    // Handles one complete control frame. A negative result ends the session; trouble with a
    // single stream goes through Refuse and returns 0.
    const auto* p = reinterpret_cast<const uint8_t*>(payload.data());
    const size_t n = payload.size();
    ControlFrame f;
    f.version = version;
    f.type = frame_type;
    f.flags = frame_flags;
    switch (frame_type) {
      case kSynStream: return OnSynStream(p, n, &f);
      case kSynReply:
      case kHeaders: return OnReplyOrHeaders(p, n, &f);
      case kRstStream: {
        if (n != 8) return Fail(kErrInvalidFrame, true);
        f.stream_id = static_cast<int32_t>(qor_platform::LoadBE32(p) & 0x7FFFFFFF);
        f.status_code = qor_platform::LoadBE32(p + 4);
        if (f.stream_id == 0) return Fail(kErrProtocol, true);
        // Delivered before the stream is closed, so that the callback can still look up its user
        // data.
        Deliver(f);
        if (Find(f.stream_id)) CloseStream(f.stream_id, f.status_code);
        return 0;
      }
      case kSettings: return OnSettings(p, n, &f);
      case kNoop:
        if (version != kVersion2) return 0;
        if (n != 0) return Fail(kErrInvalidFrame, true);
        Deliver(f);
        return 0;
      case kPing: {
        if (n != 4) return Fail(kErrInvalidFrame, true);
        f.ping_id = qor_platform::LoadBE32(p);
        Deliver(f);
        // A ping with the peer's parity is a question and is echoed; one with this side's parity
        // answers an earlier SubmitPing and must not be echoed, or the two sides would bounce it
        // forever.
        if (PeerParity(f.ping_id)) {
          ControlFrame answer;
          answer.type = kPing;
          answer.ping_id = f.ping_id;
          // Goes ahead of the other queued frames, since the peer may be timing the round trip.
          control.push_front(std::move(answer));
        }
        return 0;
      }
      case kGoaway: {
        if (n != (version == kVersion2 ? 4u : 8u)) return Fail(kErrInvalidFrame, true);
        f.last_good_stream_id = static_cast<int32_t>(qor_platform::LoadBE32(p) & 0x7FFFFFFF);
        if (version == kVersion3) f.status_code = qor_platform::LoadBE32(p + 4);
        goaway_received = true;
        Deliver(f);
        // The ids are collected first because CloseStream erases from the map this loop walks.
        std::vector<int32_t> refused;
        for (const auto& [id, s] : streams) {
          // The peer did not take up own streams above its last good id: with 5 as that id,
          // streams 7 and 9 close as refused. Streams still waiting to be opened are included.
          if (s.own && id > f.last_good_stream_id) refused.push_back(id);
        }
        for (int32_t id : refused) CloseStream(id, kRefusedStream);
        return 0;
      }
      case kWindowUpdate: {
        if (version != kVersion3) return 0;
        if (n != 8) return Fail(kErrInvalidFrame, true);
        f.stream_id = static_cast<int32_t>(qor_platform::LoadBE32(p) & 0x7FFFFFFF);
        f.delta_window_size = static_cast<int32_t>(qor_platform::LoadBE32(p + 4) & 0x7FFFFFFF);
        Stream* s = Find(f.stream_id);
        if (!s || s->reset) return 0;  // a stream that has just closed
        if (f.delta_window_size == 0) {
          Refuse(kWindowUpdate, f.stream_id, kProtocolError, kErrProtocol);
          return 0;
        }
        // The sum is taken in 64 bits: a window of 65536 plus a delta of 0x7FFFFFFF is found too
        // large instead of wrapping.
        if (s->send_window + f.delta_window_size > kMaxWindow) {
          Refuse(kWindowUpdate, f.stream_id, kFlowControlError, kErrFlowControl);
          return 0;
        }
        s->send_window += f.delta_window_size;
        Deliver(f);
        // A stream that ran out of window has left the rotation, and this puts it back.
        if (Stream* again = Find(f.stream_id)) Activate(again);
        return 0;
      }
      default: return 0;  // unknown types are ignored
    }
  }

  // Inflates a name/value block; a result that ends the session is returned
  // as such, one that only spoils the frame comes back in *bad.
  int DecodeBlock(const uint8_t* p, size_t n, Headers* headers, bool* bad) {
    const int r = decoder.Decode(p, n, headers);
    *bad = r == kErrInvalidHeaderBlock;
    // Running out of memory is not the peer's fault, so that case sends no GOAWAY.
    if (r < 0 && !*bad) return Fail(r, r != kErrNoMem);
    return 0;
  }

  int OnSynStream(const uint8_t* p, size_t n, ControlFrame* f) {
    // Ten fixed bytes come before the block: two stream ids, the priority byte and the slot byte.
    if (n < 10) return Fail(kErrInvalidFrame, true);
    f->stream_id = static_cast<int32_t>(qor_platform::LoadBE32(p) & 0x7FFFFFFF);
    f->assoc_stream_id = static_cast<int32_t>(qor_platform::LoadBE32(p + 4) & 0x7FFFFFFF);
    // The priority sits in the top bits, two in version 2 and three in version 3: the byte 0x60 is
    // priority 1 in the first and 3 in the second.
    f->priority = version == kVersion2 ? p[8] >> 6 : p[8] >> 5;
    f->slot = version == kVersion2 ? 0 : p[9];
    bool bad = false;
    // The block is inflated first, whatever becomes of the frame, so that
    // the decompressor stays in step with the peer's compressor.
    if (const int r = DecodeBlock(p + 10, n - 10, &f->headers, &bad); r < 0) return r;
    const int32_t id = f->stream_id;
    if (id == 0) return Fail(kErrProtocol, true);
    if (goaway_sent) return 0;  // new streams are ignored after GOAWAY
    if (!PeerParity(static_cast<uint32_t>(id))) {
      Refuse(kSynStream, id, kProtocolError, kErrProtocol);
      return 0;
    }
    if (id <= last_peer_stream_id) {
      // A repeated id whose stream is still known costs that stream alone; an old or skipped id
      // means the peer has lost the order, which ends the session.
      if (!Find(id)) return Fail(kErrProtocol, true);  // ids must increase
      Refuse(kSynStream, id, version == kVersion2 ? kProtocolError : kStreamInUse,
             kErrInvalidStreamState);
      return 0;
    }
    // Recorded before the remaining checks, so that an id refused below counts as used and cannot
    // be opened later.
    last_peer_stream_id = id;
    if (bad) {
      Refuse(kSynStream, id, kProtocolError, kErrInvalidHeaderBlock);
      return 0;
    }
    // A server's stream is a push and must name a live stream that this client opened; a client's
    // stream must name none.
    if (side == Side::kClient) {
      Stream* assoc = Find(f->assoc_stream_id);
      if (f->assoc_stream_id == 0 || !assoc || !assoc->own || assoc->reset) {
        Refuse(kSynStream, id, kInvalidStream, kErrInvalidStreamId);
        return 0;
      }
    } else if (f->assoc_stream_id != 0) {
      Refuse(kSynStream, id, kProtocolError, kErrProtocol);
      return 0;
    }
    // Counts reset streams too until they leave the map, since CloseStream is what lowers
    // peer_open.
    if (static_cast<uint32_t>(peer_open) >= local_max_streams) {
      Refuse(kSynStream, id, kRefusedStream, kErrRefusedStream);
      return 0;
    }
    Stream& s = streams[id];
    s.id = id;
    s.own = false;
    s.remote_closed = f->flags & kFlagFin;
    // A pushed stream only ever carries the server's frames, whether or not
    // its SYN_STREAM says unidirectional (spdy-transport's does not).
    s.local_closed = side == Side::kClient || (f->flags & kFlagUnidirectional);
    // What may be sent depends on the peer's SETTINGS, what may be received on this side's.
    s.send_window = peer_initial_window;
    s.recv_window = local_initial_window;
    ++peer_open;
    Deliver(*f);
    // A push that arrives with FIN is finished already and closes right after its delivery.
    CloseIfDone(id);
    return 0;
  }

  int OnReplyOrHeaders(const uint8_t* p, size_t n, ControlFrame* f) {
    // Version 2 puts two unused bytes between the stream id and the block.
    const size_t fixed = version == kVersion2 ? 6 : 4;
    if (n < fixed) return Fail(kErrInvalidFrame, true);
    f->stream_id = static_cast<int32_t>(qor_platform::LoadBE32(p) & 0x7FFFFFFF);
    bool bad = false;
    // Inflated before the stream is looked up, for the same reason as in OnSynStream: even a
    // refused frame's block moves the shared zlib stream on.
    if (const int r = DecodeBlock(p + fixed, n - fixed, &f->headers, &bad); r < 0) return r;
    const int32_t id = f->stream_id;
    const uint16_t type = f->type;
    if (id == 0) return Fail(kErrProtocol, true);
    Stream* s = Find(id);
    if (!s) {
      Refuse(type, id, kInvalidStream, kErrInvalidStreamId);
      return 0;
    }
    if (s->reset) return 0;
    if (s->remote_closed) {
      Refuse(type, id, version == kVersion2 ? kInvalidStream : kStreamAlreadyClosed, kErrInvalidStreamId);
      return 0;
    }
    if (type == kSynReply) {
      // A reply makes sense only on a stream this side opened, and only once. The branch after it
      // holds HEADERS on such a stream back until the reply has come.
      if (!s->own) {
        Refuse(type, id, kProtocolError, kErrInvalidStreamState);
        return 0;
      }
      if (s->reply_received) {
        Refuse(type, id, version == kVersion2 ? kProtocolError : kStreamInUse, kErrInvalidStreamState);
        return 0;
      }
    } else if (s->own && !s->reply_received) {
      Refuse(type, id, kProtocolError, kErrInvalidStreamState);
      return 0;
    }
    if (bad) {
      Refuse(type, id, kProtocolError, kErrInvalidHeaderBlock);
      return 0;
    }
    if (type == kSynReply) s->reply_received = true;
    Deliver(*f);
    if (f->flags & kFlagFin) {
      // Looked up again because the callback may have closed the stream. The FIN is applied after
      // delivery, so the stream still exists while the callback runs.
      if (Stream* again = Find(id)) again->remote_closed = true;
      CloseIfDone(id);
    }
    return 0;
  }

  int OnSettings(const uint8_t* p, size_t n, ControlFrame* f) {
    if (n < 4) return Fail(kErrInvalidFrame, true);
    const uint32_t count = qor_platform::LoadBE32(p);
    // Dividing the length avoids the overflow that 8 * count could cause. A payload of 20 bytes
    // fits a count of 2: 16 / 8 = 2 with no remainder. This also bounds the reserve below by bytes
    // actually received.
    if ((n - 4) / 8 != count || (n - 4) % 8 != 0) return Fail(kErrInvalidFrame, true);
    f->settings.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = p + 4 + 8 * i;
      SettingsEntry entry;
      if (version == kVersion2) {
        // Version 2 writes the id low byte first, then the flags.
        entry.id = uint32_t{e[0]} | (uint32_t{e[1]} << 8) | (uint32_t{e[2]} << 16);
        entry.flags = e[3];
      } else {
        entry.flags = e[0];
        entry.id = qor_platform::LoadBE24(e + 1);
      }
      entry.value = qor_platform::LoadBE32(e + 4);
      f->settings.push_back(entry);
    }
    // Applied after the whole frame has been read, in order, so the last of repeated ids wins.
    for (const SettingsEntry& e : f->settings) {
      if (e.id == kSettingsMaxConcurrentStreams) {
        peer_max_streams = e.value;
      } else if (e.id == kSettingsInitialWindowSize && version == kVersion3) {
        if (e.value > kMaxWindow) return Fail(kErrFlowControl, true);
        // A new initial window moves the open streams by the difference. Going from 65536 to 32768
        // takes 32768 off each, so a stream with 10000 left falls to -22768 and stays blocked
        // until updates lift it above zero.
        const int64_t delta = int64_t{e.value} - peer_initial_window;
        peer_initial_window = e.value;
        for (auto& [id, s] : streams) s.send_window += delta;
      }
    }
    Deliver(*f);
    // A larger window may free streams that had dropped out of the rotation; those with nothing
    // queued are passed over.
    for (auto& [id, s] : streams) Activate(&s);
    return 0;
  }

  // ---- sending

  int Send() {
    // After an error in the peer's input this keeps going, to finish the current frame and send
    // the GOAWAY; after other errors nothing more is written.
    if (fatal && !input_failed) return fatal;
    for (;;) {
      while (out_offset < out.size()) {
        // The callback may take part of the bytes, and out_offset remembers where to go on, in
        // this call or a later one.
        const ssize_t n = cb.send(owner, reinterpret_cast<const uint8_t*>(out.data()) + out_offset,
                                  out.size() - out_offset, user_data);
        if (n == kErrWouldBlock || n == 0) return 0;
        if (n < 0 || static_cast<size_t>(n) > out.size() - out_offset) {
          // Set directly rather than through Fail, which would keep an earlier error. Clearing
          // input_failed also gives up on a pending GOAWAY, as there is no working way to send it.
          fatal = kErrCallbackFailure;
          input_failed = false;
          return fatal;
        }
        out_offset += static_cast<size_t>(n);
      }
      out.clear();
      out_offset = 0;
      const int r = NextFrame();
      // A result of 1 with `out` still empty is possible, when a callback reset the stream about
      // to open; the loop then just asks for the next frame.
      if (r <= 0) return r;
    }
  }

  // Writes the head with its three length bytes left at zero; EndControl fills them in when the
  // payload is complete. Version 3 gives 80 03 as the first two bytes.
  void BeginControl(uint16_t type, uint8_t flags) {
    out.resize(kFrameHeadSize);
    qor_platform::StoreBE16(&out[0], static_cast<uint16_t>(0x8000 | version));
    qor_platform::StoreBE16(&out[2], type);
    out[4] = static_cast<char>(flags);
  }
  int EndControl() {
    const size_t length = out.size() - kFrameHeadSize;
    if (length > 0xFFFFFF) return Fail(kErrFrameTooLarge, false);
    qor_platform::StoreBE24(&out[5], static_cast<uint32_t>(length));
    return 1;
  }
  void Put32(uint32_t v) {
    char b[4];
    qor_platform::StoreBE32(b, v);
    out.append(b, 4);
  }
  // Compresses at the moment of writing, so blocks enter the zlib stream in wire order. A failure
  // ends the session, because the peer's decompressor could not follow a compressor that stopped
  // part-way.
  int PutBlock(const std::string& block) {
    const int r = encoder.Compress(reinterpret_cast<const uint8_t*>(block.data()), block.size(), &out);
    return r < 0 ? Fail(r, false) : 0;
  }

  // Serializes a frame of `control` into `out`; 1 when there is one to
  // write.
  int WriteControl(ControlFrame f) {
    // The queued frames leave the version unset; it is filled in here so that the callback sees a
    // complete frame.
    f.version = version;
    if (cb.before_ctrl_send) cb.before_ctrl_send(owner, f, user_data);
    BeginControl(f.type, f.flags);
    switch (f.type) {
      case kRstStream:
        Put32(static_cast<uint32_t>(f.stream_id));
        Put32(f.status_code);
        break;
      case kSettings:
        Put32(static_cast<uint32_t>(f.settings.size()));
        for (const SettingsEntry& e : f.settings) {
          char b[4];
          if (version == kVersion2) {
            b[0] = static_cast<char>(e.id);
            b[1] = static_cast<char>(e.id >> 8);
            b[2] = static_cast<char>(e.id >> 16);
            b[3] = static_cast<char>(e.flags);
          } else {
            // The id fills four big-endian bytes and the flags then replace the top one: id 4 with
            // flags 1 becomes 01 00 00 04, where version 2 writes 04 00 00 01.
            qor_platform::StoreBE32(b, e.id);
            b[0] = static_cast<char>(e.flags);
          }
          out.append(b, 4);
          Put32(e.value);
        }
        break;
      case kPing: Put32(f.ping_id); break;
      case kGoaway:
        Put32(static_cast<uint32_t>(f.last_good_stream_id));
        if (version == kVersion3) Put32(f.status_code);
        break;
      case kWindowUpdate:
        Put32(static_cast<uint32_t>(f.stream_id));
        Put32(static_cast<uint32_t>(f.delta_window_size));
        break;
      default: break;
    }
    const int r = EndControl();
    if (r < 0) return r;
    // What a written frame changes on this side.
    if (f.type == kRstStream) {
      // The stream reset by QueueRst is closed here, now that the frame is in the buffer. For an
      // id with no stream this does nothing.
      CloseStream(f.stream_id, f.status_code);
    } else if (f.type == kSettings) {
      for (const SettingsEntry& e : f.settings) {
        if (e.id == kSettingsMaxConcurrentStreams) {
          local_max_streams = e.value;
        } else if (e.id == kSettingsInitialWindowSize && version == kVersion3) {
          // The mirror of OnSettings: this side's new initial window shifts the receive windows of
          // the streams already open.
          const int64_t delta = int64_t{e.value} - local_initial_window;
          local_initial_window = e.value;
          for (auto& [id, s] : streams) s.recv_window += delta;
        }
      }
    }
    return 1;
  }

  // Opens an own stream on the wire. From here it counts against the peer's limit, and the frames
  // submitted meanwhile may follow.
  int WriteSynStream(Stream* s) {
    // Moved out first, since the callback below may reset the stream and so erase it.
    ControlFrame f = std::move(s->syn);
    std::string block = std::move(s->syn_block);
    const int32_t id = s->id;
    f.version = version;
    if (cb.before_ctrl_send) cb.before_ctrl_send(owner, f, user_data);
    s = Find(id);
    if (!s) return 1;  // reset by the callback: nothing to write
    BeginControl(kSynStream, f.flags);
    Put32(static_cast<uint32_t>(id));
    Put32(static_cast<uint32_t>(f.assoc_stream_id));
    out.push_back(static_cast<char>(version == kVersion2 ? f.priority << 6 : f.priority << 5));
    out.push_back(static_cast<char>(version == kVersion2 ? 0 : f.slot));
    if (const int r = PutBlock(block); r < 0) return r;
    if (const int r = EndControl(); r < 0) return r;
    // Must be set before Activate, which ignores streams that are not open yet.
    s->syn_sent = true;
    ++own_open;
    if (f.flags & kFlagFin) s->local_closed = true;
    Activate(s);
    // A push submitted with FIN has both sides closed by now and ends here.
    CloseIfDone(id);
    return 1;
  }

  // Writes one frame from the front of the stream's queue: a whole SYN_REPLY or HEADERS, or the
  // next piece of a DATA item, which stays at the front until its last byte is written. The caller
  // has checked that the queue is not empty and that the window allows progress.
  int WriteStreamItem(Stream* s) {
    const int32_t id = s->id;
    StreamItem& item = s->items.front();
    if (item.frame.type != 0) {
      ControlFrame f = std::move(item.frame);
      std::string block = std::move(item.block);
      // Popped before the callback runs, because a reset from there clears the queue and would
      // invalidate `item`.
      s->items.pop_front();
      f.version = version;
      f.stream_id = id;
      if (cb.before_ctrl_send) cb.before_ctrl_send(owner, f, user_data);
      BeginControl(f.type, f.flags);
      Put32(static_cast<uint32_t>(id));
      if (version == kVersion2) out.append(2, '\0');
      if (const int r = PutBlock(block); r < 0) return r;
      if (const int r = EndControl(); r < 0) return r;
      if (Stream* again = Find(id)) {
        if (f.type == kSynReply) again->reply_written = true;
        if (f.flags & kFlagFin) again->local_closed = true;
      }
      return 1;
    }
    const size_t left = item.block.size() - item.offset;
    // An item of 40000 bytes goes out as 16384, 16384 and 7232 when the window allows; in version
    // 3 the window can cut a piece shorter.
    size_t n = std::min(left, kMaxDataPayload);
    if (version == kVersion3)
      n = std::min<size_t>(n, static_cast<size_t>(std::max<int64_t>(s->send_window, 0)));
    const bool last = n == left;
    // The FIN belongs to the last piece alone; sent earlier, it would close the stream with data
    // still to come.
    const uint8_t flags = last ? (item.frame.flags & kFlagFin) : 0;
    out.resize(kFrameHeadSize);
    qor_platform::StoreBE32(&out[0], static_cast<uint32_t>(id));
    out[4] = static_cast<char>(flags);
    qor_platform::StoreBE24(&out[5], static_cast<uint32_t>(n));
    out.append(item.block, item.offset, n);
    item.offset += n;
    // Counted in both versions, though it holds back DATA in version 3 only.
    s->send_window -= static_cast<int64_t>(n);
    // `item` is gone after this, which is why the flags were copied before.
    if (last) s->items.pop_front();
    if (flags & kFlagFin) s->local_closed = true;
    return 1;
  }

  // A push goes out after the reply of its associated stream, when that
  // reply was submitted first.
  bool PushWaitsForReply(const Stream& s) {
    if (side != Side::kServer) return false;
    const Stream* assoc = Find(s.syn.assoc_stream_id);
    // With no reply submitted yet the push does not wait, since that reply might come much later.
    return assoc && !assoc->reset && assoc->reply_sent && !assoc->reply_written;
  }

  // Puts the next frame into `out`: session frames first, then streams
  // waiting to open, then one frame of each stream in turn. 1 when there is
  // one, 0 when nothing can go, or an error.
  int NextFrame() {
    if (!control.empty()) {
      ControlFrame f = std::move(control.front());
      control.pop_front();
      return WriteControl(std::move(f));
    }
    // After a failure only the control queue is served, and it holds at most the GOAWAY.
    if (fatal) return 0;
    // Streams above the peer's limit stay queued and open as others close.
    while (!pending_syn.empty() && static_cast<uint32_t>(own_open) < peer_max_streams) {
      Stream* s = Find(pending_syn.front());
      if (!s || s->syn_sent) {
        pending_syn.pop_front();
        continue;
      }
      // Stops instead of trying the next one: ids must reach the peer in increasing order. The
      // rotation below can still send the reply that the push waits for.
      if (PushWaitsForReply(*s)) break;
      pending_syn.pop_front();
      return WriteSynStream(s);
    }
    while (!rotation.empty()) {
      const int32_t id = rotation.front();
      rotation.pop_front();
      Stream* s = Find(id);
      if (!s) continue;
      // The id has just left the rotation. Activate puts it back at the end if items remain, so
      // streams take turns frame by frame.
      s->active = false;
      if (s->items.empty()) continue;
      const StreamItem& front = s->items.front();
      const bool blocked = front.frame.type == 0 && version == kVersion3 && s->send_window <= 0 &&
                           front.block.size() > front.offset;
      if (blocked) continue;  // back in turn when its window grows
      const int r = WriteStreamItem(s);
      if (r < 0) return r;
      if (Stream* again = Find(id)) {
        Activate(again);
        CloseIfDone(id);
      }
      return 1;
    }
    return 0;
  }

  // Looks for work in the order of NextFrame but changes nothing.
  bool WantWrite() const {
    if (out_offset < out.size()) return true;
    if (fatal) return input_failed && !control.empty();
    if (!control.empty()) return true;
    if (!pending_syn.empty() && static_cast<uint32_t>(own_open) < peer_max_streams) return true;
    for (int32_t id : rotation) {
      auto it = streams.find(id);
      if (it == streams.end() || it->second.items.empty()) continue;
      const Stream& s = it->second;
      const StreamItem& front = s.items.front();
      // Mirrors the blocked test in NextFrame: HEADERS and replies need no window, and neither
      // does an empty DATA item carrying just a FIN.
      if (front.frame.type != 0 || version == kVersion2 || s.send_window > 0 ||
          front.block.size() == front.offset)
        return true;
    }
    return false;
  }

  // ---- submitting

  int SubmitStreamItem(int32_t id, uint16_t type, uint8_t flags, const Headers* headers, const void* data,
                       size_t length) {
    // The shared path of SubmitSynReply, SubmitHeaders and SubmitData. The checks come first, so a
    // refused submit leaves the stream as it was.
    if (fatal) return fatal;
    Stream* s = FindOpen(id);
    if (!s) return kErrInvalidStreamId;
    if (s->fin_submitted) return kErrStreamShutWr;
    if (!s->own && s->local_closed) return kErrInvalidStreamState;  // a pushed stream
    if (type == kSynReply && (s->own || s->reply_sent)) return kErrInvalidStreamState;
    // On a peer's stream the reply has to be submitted first; on an own stream HEADERS and DATA
    // may be queued without waiting for the peer's reply.
    if (type != kSynReply && !s->own && !s->reply_sent) return kErrInvalidStreamState;
    StreamItem item;
    item.frame.type = type;
    item.frame.flags = flags & kFlagFin;
    if (headers) {
      item.frame.headers = *headers;
      // Packed now so that bad headers are reported to the caller, while the session can still go
      // on; compression waits for the write.
      if (const int r = PackBlock(*headers, &item.block); r < 0) return r;
    } else {
      item.frame.type = 0;
      // The bytes are copied, so the caller's buffer is free once this returns.
      item.block.assign(static_cast<const char*>(data), length);
    }
    if (type == kSynReply) s->reply_sent = true;
    if (flags & kFlagFin) s->fin_submitted = true;
    s->items.push_back(std::move(item));
    Activate(s);
    return 0;
  }

  int PackBlock(const Headers& headers, std::string* block) {
    const int r = PackNameValues(version, headers, block);
    if (r < 0) return r;
    // Holds this side to the same limit that its own decoder sets on received blocks.
    if (block->size() > kMaxHeaderBlockSize) return kErrInvalidHeaderBlock;
    return 0;
  }

  // Reserves an id and queues the stream; returns the positive id at once, even if the peer's
  // stream limit delays the SYN_STREAM.
  int32_t SubmitSynStream(uint8_t flags, int32_t assoc, uint8_t priority, const Headers& headers,
                          void* stream_user_data) {
    if (fatal) return fatal;
    if (goaway_sent || goaway_received) return kErrSynStreamNotAllowed;
    if (priority > LowestPriority(version) || assoc < 0) return kErrInvalidArgument;
    if (side == Side::kClient) {
      if (assoc != 0) return kErrInvalidArgument;
    } else {
      if (assoc == 0) return kErrInvalidArgument;
      // A push must be tied to a live stream that the client opened.
      const Stream* a = FindOpen(assoc);
      if (!a || a->own) return kErrInvalidStreamId;
    }
    if (next_stream_id > kMaxStreamId || next_stream_id <= 0) return kErrStreamIdNotAvailable;
    std::string block;
    if (const int r = PackBlock(headers, &block); r < 0) return r;
    const int32_t id = next_stream_id;
    // Guards the addition against overflow: 0x7FFFFFFD is followed by 0x7FFFFFFF, and that by -1,
    // which makes later calls fail. The id is taken after packing, so bad headers do not use one
    // up.
    next_stream_id = id <= kMaxStreamId - 2 ? id + 2 : -1;
    Stream& s = streams[id];
    s.id = id;
    s.own = true;
    s.syn_sent = false;
    s.user_data = stream_user_data;
    s.fin_submitted = flags & kFlagFin;
    s.remote_closed = side == Side::kServer;  // a push: the client never sends on it
    s.reply_received = side == Side::kServer;
    // Later SETTINGS adjust this too, as the stream is in the map before it is opened.
    s.send_window = peer_initial_window;
    s.recv_window = local_initial_window;
    s.syn.type = kSynStream;
    s.syn.flags =
        static_cast<uint8_t>((flags & kFlagFin) | (side == Side::kServer ? kFlagUnidirectional : 0));
    s.syn.stream_id = id;
    s.syn.assoc_stream_id = assoc;
    s.syn.priority = priority;
    // Kept for before_ctrl_send; the bytes on the wire come from syn_block.
    s.syn.headers = headers;
    s.syn_block = std::move(block);
    pending_syn.push_back(id);
    return id;
  }
};

// ---- Session

Session::Session(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { impl_->owner = this; }
// Defined here, where Impl is a complete type, as the unique_ptr needs for deleting it.
Session::~Session() = default;

// Returns null and sets *error on failure. The zlib states live in Impl and are set up in place,
// before the session takes ownership of it.
std::unique_ptr<Session> Session::Create(Side side, uint16_t version, const SessionCallbacks& callbacks,
                                         void* user_data, int* error) {
  int unused;
  int& err = error ? *error : unused;
  err = 0;
  if (version != kVersion2 && version != kVersion3) {
    err = kErrUnsupportedVersion;
    return nullptr;
  }
  if (!callbacks.send) {
    err = kErrInvalidArgument;
    return nullptr;
  }
  try {
    auto impl = std::make_unique<Impl>();
    impl->side = side;
    impl->version = version;
    impl->cb = callbacks;
    impl->user_data = user_data;
    impl->next_stream_id = side == Side::kClient ? 1 : 2;
    impl->next_ping_id = side == Side::kClient ? 1 : 2;
    if (int r = impl->encoder.Init(version); r < 0) {
      err = r;
      return nullptr;
    }
    if (int r = impl->decoder.Init(version); r < 0) {
      err = r;
      return nullptr;
    }
    return std::unique_ptr<Session>(new Session(std::move(impl)));
  } catch (const std::bad_alloc&) {
    err = kErrNoMem;
    return nullptr;
  }
}

ssize_t Session::Recv(const uint8_t* data, size_t length) {
  try {
    return impl_->Recv(data, length);
  } catch (const std::bad_alloc&) {
    // Memory can run out in the middle of a frame, leaving state that cannot be resumed, so the
    // session ends. The submit functions just return kErrNoMem.
    return impl_->Fail(kErrNoMem, false);
  }
}

int Session::Send() {
  try {
    return impl_->Send();
  } catch (const std::bad_alloc&) {
    return impl_->Fail(kErrNoMem, false);
  }
}

bool Session::WantRead() const {
  const Impl& i = *impl_;
  if (i.fatal) return false;
  // Reading is over once GOAWAY has gone both ways and the last stream has closed; goaway_sent is
  // already true when the frame is merely queued.
  return !(i.goaway_sent && i.goaway_received && i.streams.empty());
}

bool Session::WantWrite() const { return impl_->WantWrite(); }

int32_t Session::SubmitSynStream(uint8_t flags, int32_t assoc_stream_id, uint8_t priority,
                                 const Headers& headers, void* stream_user_data) {
  try {
    return impl_->SubmitSynStream(flags, assoc_stream_id, priority, headers, stream_user_data);
  } catch (const std::bad_alloc&) {
    return kErrNoMem;
  }
}

int Session::SubmitSynReply(uint8_t flags, int32_t stream_id, const Headers& headers) {
  try {
    return impl_->SubmitStreamItem(stream_id, kSynReply, flags, &headers, nullptr, 0);
  } catch (const std::bad_alloc&) {
    return kErrNoMem;
  }
}

int Session::SubmitHeaders(uint8_t flags, int32_t stream_id, const Headers& headers) {
  try {
    return impl_->SubmitStreamItem(stream_id, kHeaders, flags, &headers, nullptr, 0);
  } catch (const std::bad_alloc&) {
    return kErrNoMem;
  }
}

int Session::SubmitData(uint8_t flags, int32_t stream_id, const void* data, size_t length) {
  // A null pointer is fine with length 0, the way to send a bare FIN.
  if (length > 0 && !data) return kErrInvalidArgument;
  try {
    return impl_->SubmitStreamItem(stream_id, 0, flags, nullptr, data, length);
  } catch (const std::bad_alloc&) {
    return kErrNoMem;
  }
}

int Session::SubmitRstStream(int32_t stream_id, uint32_t status_code) {
  Impl& i = *impl_;
  if (i.fatal) return i.fatal;
  if (stream_id <= 0 || status_code == 0 || status_code > MaxStatusCode(i.version))
    return kErrInvalidArgument;
  try {
    // An own stream whose SYN_STREAM is unsent closes inside this call, with its callback; others
    // close when the RST_STREAM is written.
    i.QueueRst(stream_id, status_code);
    return 0;
  } catch (const std::bad_alloc&) {
    return kErrNoMem;
  }
}

int Session::SubmitSettings(uint8_t flags, const std::vector<SettingsEntry>& settings) {
  Impl& i = *impl_;
  if (i.fatal) return i.fatal;
  for (const SettingsEntry& e : settings) {
    // The id has 24 bits on the wire, as the flags take the fourth byte of its word.
    if (e.id == 0 || e.id > 0xFFFFFF) return kErrInvalidArgument;
    if (e.id == kSettingsInitialWindowSize && e.value > kMaxWindow) return kErrInvalidArgument;
  }
  try {
    ControlFrame f;
    f.type = kSettings;
    f.flags = flags & kFlagSettingsClear;
    f.settings = settings;
    // The new values take effect in WriteControl, not here, so the peer is not held to limits that
    // are still queued.
    i.control.push_back(std::move(f));
    return 0;
  } catch (const std::bad_alloc&) {
    return kErrNoMem;
  }
}

int Session::SubmitPing(uint32_t* ping_id) {
  Impl& i = *impl_;
  if (i.fatal) return i.fatal;
  try {
    ControlFrame f;
    f.type = kPing;
    f.ping_id = i.next_ping_id;
    i.control.push_back(std::move(f));
    if (ping_id) *ping_id = i.next_ping_id;
    // Steps of 2 keep the parity by which the answer is recognized, even when the counter wraps.
    i.next_ping_id += 2;
    return 0;
  } catch (const std::bad_alloc&) {
    return kErrNoMem;
  }
}

int Session::SubmitGoaway(uint32_t status_code) {
  Impl& i = *impl_;
  if (i.fatal) return i.fatal;
  if (i.goaway_sent) return kErrGoawayAlreadySent;
  try {
    ControlFrame f;
    f.type = kGoaway;
    // Stays correct while the frame is queued, because goaway_sent makes OnSynStream ignore new
    // streams from now on.
    f.last_good_stream_id = i.last_peer_stream_id;
    f.status_code = i.version == kVersion3 ? status_code : 0;
    i.control.push_back(std::move(f));
    i.goaway_sent = true;
    return 0;
  } catch (const std::bad_alloc&) {
    return kErrNoMem;
  }
}

int Session::SubmitWindowUpdate(int32_t stream_id, int32_t delta) {
  Impl& i = *impl_;
  if (i.fatal) return i.fatal;
  if (i.version != kVersion3 || delta <= 0) return kErrInvalidArgument;
  Stream* s = i.FindOpen(stream_id);
  if (!s || s->remote_closed) return kErrInvalidStreamId;
  // Keeps the receive window within the 31 bits the peer can count.
  if (s->recv_window + delta > kMaxWindow) return kErrInvalidArgument;
  try {
    ControlFrame f;
    f.type = kWindowUpdate;
    f.stream_id = stream_id;
    f.delta_window_size = delta;
    i.control.push_back(std::move(f));
    // Raised as soon as the frame is queued, so DATA sent in reply to it is not refused.
    s->recv_window += delta;
    return 0;
  } catch (const std::bad_alloc&) {
    return kErrNoMem;
  }
}

void* Session::GetStreamUserData(int32_t stream_id) const {
  const auto it = impl_->streams.find(stream_id);
  return it == impl_->streams.end() ? nullptr : it->second.user_data;
}

bool Session::IsStreamOpen(int32_t stream_id) const { return impl_->streams.count(stream_id) != 0; }

// The value can be negative after the peer lowers its initial window; -1 is also the answer for an
// id that is not open.
int64_t Session::GetStreamSendWindow(int32_t stream_id) const {
  const auto it = impl_->streams.find(stream_id);
  return it == impl_->streams.end() ? -1 : it->second.send_window;
}

Side Session::side() const { return impl_->side; }
uint16_t Session::version() const { return impl_->version; }
void* Session::user_data() const { return impl_->user_data; }

}  // namespace spdy
