// The TCP packet framing and head check, fed what a peer might send: the
// first byte picks the connection's kind (made by connecting, version 1, or
// adopted, version unknown until the first packet) and the second the size
// of the pieces the rest arrives in. A failure drops what is buffered, as
// the connection does.
#include <event2/buffer.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "base/log/qor_log.h"
#include "base/net/dm_socket.h"
#include "base/net/packet_head_internal.h"
#include "platform/bytes/little_endian.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static qor_base::QorLog log;  // no category: the lines go nowhere
  std::atomic<uint8_t> version{static_cast<uint8_t>(data[0] & 1)};
  const size_t piece = 1 + data[1] % 64;
  evbuffer* input = evbuffer_new();
  uint64_t delivered = 0, consumed = 0;
  for (size_t at = 2; at < size; at += piece) {
    size_t n = std::min(piece, size - at);
    evbuffer_add(input, data + at, n);
    bool ok = qor_base::CutPackets(input, 1, &log, [&](qor_base::PacketBlock block, uint32_t length) {
      // Every block is one whole packet of a length the framing allows.
      if (length < qor_base::kBaseHeadLength || length > qor_base::kDMMaxPacketLength) std::abort();
      if (qor_platform::LoadLE32(block.get() + 1) != length) std::abort();
      consumed += length;
      qor_base::PacketBody body;
      if (!qor_base::CheckHead(version, block.get(), length, 1, &log, &body)) return;
      if (body.length + qor_base::kDMPacketHeadLength != length) std::abort();
      if (body.payload != block.get() + qor_base::kDMPacketHeadLength) std::abort();
      for (uint32_t i = 0; i < body.length; ++i) delivered += static_cast<uint8_t>(body.payload[i]);
    });
    if (!ok) {
      consumed += evbuffer_get_length(input);
      evbuffer_drain(input, evbuffer_get_length(input));
    }
  }
  // Nothing is lost or made up: every byte was delivered, dropped, or still waits.
  if (consumed + evbuffer_get_length(input) != size - 2) std::abort();
  evbuffer_free(input);
  return delivered == UINT64_MAX;  // keeps the payload reads
}
