// The websocket frame reader, fed what a peer might send: the first byte
// picks the side (bit 0: a server side, which reads masked frames) and the
// second the size of the pieces the rest arrives in. After a read error the
// connection reads nothing more, as the read filter does.
#include <event2/buffer.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/net/dm_socket.h"
#include "base/net/ws_frame_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool server_side = (data[0] & 1) != 0;
  const size_t piece = 1 + data[1] % 64;
  evbuffer* input = evbuffer_new();
  qor_base::WsFragments fragments;
  qor_base::WsFrameSink sink;
  uint64_t handed = 0, sum = 0;
  sink.message = [&](qor_base::PacketBlock message, uint32_t length) {
    if (!message || length > qor_base::kDMMaxPacketLength) std::abort();
    handed += length;
    for (uint32_t i = 0; i < length; ++i) sum += static_cast<uint8_t>(message[i]);
  };
  sink.control = [&](uint8_t opcode, const char* payload, uint32_t length) {
    if (opcode != qor_base::kWsClose && opcode != qor_base::kWsPing && opcode != qor_base::kWsPong)
      std::abort();
    if (length && !payload) std::abort();
    handed += length;
  };
  for (size_t at = 2; at < size; at += piece) {
    evbuffer_add(input, data + at, std::min(piece, size - at));
    std::string error;
    if (!qor_base::ReadFrames(input, server_side, fragments, sink, &error)) {
      if (error.empty()) std::abort();
      break;
    }
    if (fragments.bytes.size() > qor_base::kDMMaxPacketLength) std::abort();
  }
  // Payloads come from the input: never more than it held.
  if (handed + fragments.bytes.size() > size) std::abort();
  evbuffer_free(input);
  return sum == UINT64_MAX;  // keeps the payload reads
}
