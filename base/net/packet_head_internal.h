// The 13-byte packet framing of plain TCP connections: cutting whole
// packets off a connection's input on the event thread, and checking a
// packet's head against the connection's version on the delivery thread.
// Texts are logged at error level with the socket id.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/net/packet_block_internal.h"

struct evbuffer;

namespace qor_base {

class QorLog;

// The base head the framing reads: version (1 byte) and total length (4)
// then the type (4).
constexpr uint32_t kBaseHeadLength = 9;

// Takes every whole packet off the front of input and hands it, head
// included, to deliver. false (logged) when a total length is below 9 or
// above kDMMaxPacketLength, or the input will not give what it holds; the
// packets before it have been delivered, the rest is left for the caller.
bool CutPackets(evbuffer* input, uint32_t sock, QorLog* log,
                const std::function<void(PacketBlock, uint32_t)>& deliver);

// What a framed packet holds for the data callback.
struct PacketBody {
  int32_t type = 0;
  const char* payload = nullptr;
  uint32_t length = 0;
};

// Checks a packet that CutPackets delivered against the connection's head
// version (0: not yet known; the packet's own becomes it). false (logged)
// for a version that differs or is not 1, or a length of 12 or less.
bool CheckHead(std::atomic<uint8_t>& version, const char* packet, uint32_t length, uint32_t sock,
               QorLog* log, PacketBody* body);

// The 13-byte head of a packet of that payload length and type.
void WriteHead(unsigned char* head, uint32_t payload_length, int32_t type);

}  // namespace qor_base
