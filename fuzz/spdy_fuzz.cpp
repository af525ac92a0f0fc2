// SPDY frames as a peer might send them, through a session of either side
// and version, cut into chunks of any size. The first byte picks the session
// (bit 0: version 3, bit 1: client), the second the chunk size less one.
// A session answers what it takes (replies, data, resets, pings), and every
// name/value list it reports must survive encoding and decoding.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/spdy/errors.h"
#include "platform/spdy/name_value_internal.h"
#include "platform/spdy/session.h"

namespace {

struct Peer {
  spdy::Session* session = nullptr;
  spdy::NameValueEncoder encoder;
  spdy::NameValueDecoder decoder;
};

spdy::Headers RoundTrip(Peer* p, const spdy::Headers& headers) {
  std::string block;
  if (p->encoder.Encode(headers, &block) != 0) std::abort();
  spdy::Headers back;
  if (p->decoder.Decode(reinterpret_cast<const uint8_t*>(block.data()), block.size(), &back) != 0)
    std::abort();
  return back;
}

// A received list encodes and decodes to itself once its names are lower
// case and its repeated names side by side: the second trip changes nothing.
void CheckRoundTrip(Peer* p, const spdy::Headers& headers) {
  const spdy::Headers once = RoundTrip(p, headers);
  if (once.size() != headers.size() || !(RoundTrip(p, once) == once)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint16_t version = (data[0] & 1) ? spdy::kVersion3 : spdy::kVersion2;
  const spdy::Side side = (data[0] & 2) ? spdy::Side::kClient : spdy::Side::kServer;
  const size_t chunk = size_t{data[1]} + 1;
  data += 2;
  size -= 2;

  Peer peer;
  if (peer.encoder.Init(version) != 0 || peer.decoder.Init(version) != 0) std::abort();
  spdy::SessionCallbacks cb;
  cb.send = [](spdy::Session*, const uint8_t*, size_t n, void*) -> ssize_t {
    return static_cast<ssize_t>(n);
  };
  cb.on_ctrl_recv = [](spdy::Session* s, const spdy::ControlFrame& f, void* me) {
    auto* p = static_cast<Peer*>(me);
    if (!f.headers.empty()) CheckRoundTrip(p, f.headers);
    if (f.type == spdy::kSynStream && s->side() == spdy::Side::kServer) {
      s->SubmitSynReply(0, f.stream_id, {{":status", "200"}});
      s->SubmitSynStream(0, f.stream_id, 0, {{":path", "/p"}});
      s->SubmitData(spdy::kFlagFin, f.stream_id, "reply", 5);
    }
  };
  cb.on_data_chunk_recv = [](spdy::Session* s, uint8_t, int32_t id, const uint8_t*, size_t n, void*) {
    if (n % 7 == 3) s->SubmitRstStream(id, spdy::kCancel);
    if (n % 5 == 1) s->SubmitWindowUpdate(id, 100);
  };
  int error = 0;
  auto session = spdy::Session::Create(side, version, cb, &peer, &error);
  if (!session) std::abort();
  peer.session = session.get();
  if (side == spdy::Side::kClient) {
    // Streams 1 and 3 open, so that replies, data and pushes have a stream to name.
    session->SubmitSynStream(0, 0, 0, {{":path", "/a"}});
    session->SubmitSynStream(0, 0, 1, {{":path", "/b"}});
    if (session->Send() != 0) std::abort();
  }
  for (size_t at = 0; at < size; at += chunk) {
    const size_t n = size - at < chunk ? size - at : chunk;
    const ssize_t r = session->Recv(data + at, n);
    if (r < 0) {
      if (!spdy::IsFatal(static_cast<int>(r)) || session->Recv(data, 1) != r) std::abort();
      break;
    }
    if (static_cast<size_t>(r) != n) std::abort();
    if (session->Send() < 0) std::abort();
  }
  session->Send();
  return 0;
}
