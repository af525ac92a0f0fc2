// Websocket frames (RFC 6455): reading them off a connection's input with
// fragments joined into messages, and writing their heads and masked
// payloads. The reader runs on the event thread inside the connection's
// read filter (websocket.cpp); the writers run wherever a frame is built.
//
// Reading rules: a frame's length code 126 takes a 16-bit length, 127 a
// 64-bit one whose upper half must be 0; a payload longer than
// kDMMaxPacketLength (dm_socket.h), a message whose fragments together grow
// past it, or a frame whose mask bit is wrong for its direction (a server
// side reads masked frames only, a client unmasked ones) is a read error.
// A text or binary frame while fragments are pending, a continuation
// without them and an unknown opcode are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/net/packet_block_internal.h"

struct evbuffer;

namespace qor_base {

enum WsOpcode : uint8_t {
  kWsContinuation = 0,
  kWsText = 1,
  kWsBinary = 2,
  kWsClose = 8,
  kWsPing = 9,
  kWsPong = 10,
};

// The longest head: two bytes, an 8-byte length and a masking key.
constexpr size_t kWsLongestHead = 14;

// The message being joined from fragments: touched by the reader only.
struct WsFragments {
  bool pending = false;
  std::string bytes;
};

struct WsFrameSink {
  // One whole message (never null, even when empty).
  std::function<void(PacketBlock message, uint32_t length)> message;
  // A close, ping or pong with its (unmasked) payload.
  std::function<void(uint8_t opcode, const char* payload, uint32_t length)> control;
};

// Takes every whole frame off the front of input and hands what it holds to
// the sink. false (with *error) on a read error, what follows it left in the
// input; the frames before it have been handed over.
bool ReadFrames(evbuffer* input, bool server_side, WsFragments& fragments, const WsFrameSink& sink,
                std::string* error);

// Writes the head of a final frame of that opcode and payload length, with
// the masking key when mask_key is non-null; its length.
size_t WriteFrameHead(unsigned char* head, uint8_t opcode, uint32_t length, const uint8_t* mask_key);

// dst[i] = src[i] ^ key[(offset + i) % 4]; dst may be src.
void MaskBytes(unsigned char* dst, const unsigned char* src, size_t n, const uint8_t key[4],
               size_t offset);

// A fresh masking key from the system's random source; false when it gives none.
bool NewMaskKey(uint8_t key[4]);

// Appends a whole final frame (masked with a fresh key when mask is set) to
// the output; false when it cannot be appended (nothing of it is then there).
bool AppendFrame(evbuffer* output, uint8_t opcode, const char* payload, uint32_t length, bool mask);

}  // namespace qor_base
