/*
 * Turns buffered input into websocket messages and control frames, and writes frames to an output
 * buffer. ReadFrames loops over the input: it parses a head without consuming it, waits until the
 * whole frame is there, then takes the payload out, unmasks it and passes it to the sink.
 * Fragments gather in the caller's WsFragments between calls, so one such object must stay with
 * one connection. On the way out, WriteFrameHead and MaskBytes do the work for AppendFrame and for
 * callers that build frames themselves.
 */
#include "base/net/ws_frame_internal.h"

#include <event2/buffer.h>
#include <openssl/rand.h>

#include <cstring>
#include <new>

#include "base/net/dm_socket.h"

namespace qor_base {

namespace {

// Built by shifts, so the result does not depend on the machine's byte order: 00 01 11 70 gives
// 70000.
uint32_t LoadBE32(const unsigned char* at) {
  return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | uint32_t{at[3]};
}

void StoreBE32(unsigned char* at, uint32_t value) {
  at[0] = static_cast<unsigned char>(value >> 24);
  at[1] = static_cast<unsigned char>(value >> 16);
  at[2] = static_cast<unsigned char>(value >> 8);
  at[3] = static_cast<unsigned char>(value);
}

// Where a frame's head ends and what it says; false while it has not all come.
struct Head {
  bool final;
  uint8_t opcode;
  bool masked;
  uint8_t key[4];
  size_t length;  // of the head, key included
  uint32_t payload;
};

enum class HeadRead { kWait, kDone, kBad };

// Needs at least two buffered bytes, which ReadFrames ensures. It copies and never drains, so
// after kWait the same head is simply read again when more has come.
HeadRead ReadHead(evbuffer* input, size_t buffered, bool server_side, Head* head, std::string* error) {
  unsigned char bytes[kWsLongestHead];
  size_t have = buffered < kWsLongestHead ? buffered : kWsLongestHead;
  if (evbuffer_copyout(input, bytes, have) != static_cast<ev_ssize_t>(have)) {
    *error = "the input will not give what it holds";
    return HeadRead::kBad;
  }
  head->final = (bytes[0] & 0x80) != 0;
  head->opcode = bytes[0] & 0x0F;
  head->masked = (bytes[1] & 0x80) != 0;
  const uint8_t code = bytes[1] & 0x7F;
  size_t at = 2;
  uint64_t payload = code;
  // Codes up to 125 are the length itself; 126 and 127 announce a 16-bit or a 64-bit length in the
  // bytes that follow.
  if (code == 126) {
    if (have < 4) return HeadRead::kWait;
    payload = (uint32_t{bytes[2]} << 8) | bytes[3];
    at = 4;
  } else if (code == 127) {
    if (have < 10) return HeadRead::kWait;
    if (LoadBE32(bytes + 2) != 0) {
      *error = "a 64-bit frame length with a non-zero upper half";
      return HeadRead::kBad;
    }
    payload = LoadBE32(bytes + 6);
    at = 10;
  }
  // Judged before the mask key has arrived, so an oversized frame is refused without waiting for
  // more. It also makes the cast to 32 bits below lossless.
  if (payload > kDMMaxPacketLength) {
    *error = "frame length " + std::to_string(payload) + " is over the cap";
    return HeadRead::kBad;
  }
  // Masking is tied to direction: clients must mask, servers must not.
  if (head->masked != server_side) {
    *error = server_side ? "an unmasked frame from the client" : "a masked frame from the server";
    return HeadRead::kBad;
  }
  if (head->masked) {
    // The key follows the length field, so a masked frame with a 16-bit length needs 4 + 4 = 8
    // bytes here.
    if (have < at + 4) return HeadRead::kWait;
    std::memcpy(head->key, bytes + at, 4);
    at += 4;
  }
  head->length = at;
  head->payload = static_cast<uint32_t>(payload);
  return HeadRead::kDone;
}

// Moves the payload out of the input into dst and unmasks it.
bool TakePayload(evbuffer* input, const Head& head, char* dst) {
  if (head.payload == 0) return true;
  if (evbuffer_remove(input, dst, head.payload) != static_cast<int>(head.payload)) return false;
  if (head.masked) {
    auto* bytes = reinterpret_cast<unsigned char*>(dst);
    // Unmasking is the same XOR as masking, done in place.
    MaskBytes(bytes, bytes, head.payload, head.key, 0);
  }
  return true;
}

}  // namespace

bool ReadFrames(evbuffer* input, bool server_side, WsFragments& fragments, const WsFrameSink& sink,
                std::string* error) {
  for (;;) {
    const size_t buffered = evbuffer_get_length(input);
    // The shortest head is two bytes.
    if (buffered < 2) return true;
    Head head;
    HeadRead read = ReadHead(input, buffered, server_side, &head, error);
    if (read == HeadRead::kBad) return false;
    if (read == HeadRead::kWait) return true;
    // A continuation is valid only while a message is pending, and a new text or binary frame only
    // while none is. The comparison below drops a frame in both opposite cases.
    const bool data =
        head.opcode == kWsContinuation || head.opcode == kWsText || head.opcode == kWsBinary;
    // A frame that breaks the fragment rules, or of no known kind, is dropped.
    const bool drop = data ? (head.opcode == kWsContinuation) != fragments.pending
                           : head.opcode != kWsClose && head.opcode != kWsPing && head.opcode != kWsPong;
    // Known from the head: nothing of a message over the cap is buffered.
    const size_t joined = fragments.bytes.size() + head.payload;
    if (data && !drop && joined > kDMMaxPacketLength) {
      *error = "fragments of " + std::to_string(joined) + " bytes are over the cap";
      return false;
    }
    // Cannot wrap, since the head was read from these buffered bytes. Nothing has been drained
    // yet, so waiting here loses nothing.
    if (buffered - head.length < head.payload) return true;
    evbuffer_drain(input, head.length);

    if (drop) {
      // The payload must go too, or its bytes would be read as the next head.
      evbuffer_drain(input, head.payload);
      continue;
    }
    // Handled apart from fragments.bytes, so a ping between two fragments leaves the pending
    // message intact.
    if (!data) {
      PacketBlock payload = NewPacketBlock(head.payload);
      if (!payload || !TakePayload(input, head, payload.get())) {
        *error = "cannot take a control frame's payload";
        return false;
      }
      sink.control(head.opcode, payload.get(), head.payload);
      continue;
    }
    // An unfragmented message goes straight from the input into its block, without a pass through
    // the fragment store.
    if (!fragments.pending && head.final) {
      PacketBlock message = NewPacketBlock(head.payload);
      if (!message || !TakePayload(input, head, message.get())) {
        *error = "cannot take a message of " + std::to_string(head.payload) + " bytes";
        return false;
      }
      sink.message(std::move(message), head.payload);
      continue;
    }
    if (!head.final) {
      fragments.pending = true;
      fragments.bytes.resize(joined);
      // Writes behind what was gathered before: with 100 bytes held and 50 arriving, joined is 150
      // and the write starts at index 100.
      if (!TakePayload(input, head, &fragments.bytes[joined - head.payload])) {
        *error = "cannot take a fragment";
        return false;
      }
      continue;
    }
    // The last fragment is written directly behind the earlier ones in the final block.
    PacketBlock message = NewPacketBlock(joined);
    if (!message) {
      *error = "cannot hold a message of " + std::to_string(joined) + " bytes";
      return false;
    }
    std::memcpy(message.get(), fragments.bytes.data(), fragments.bytes.size());
    if (!TakePayload(input, head, message.get() + fragments.bytes.size())) {
      *error = "cannot take a fragment";
      return false;
    }
    fragments.pending = false;
    // Swapping with an empty string gives up the memory, where clear() could keep a large
    // message's capacity for the connection's life.
    std::string().swap(fragments.bytes);
    sink.message(std::move(message), static_cast<uint32_t>(joined));
  }
}

size_t WriteFrameHead(unsigned char* head, uint8_t opcode, uint32_t length, const uint8_t* mask_key) {
  // The top bit marks a final frame, so whatever is written here is a whole message.
  head[0] = static_cast<unsigned char>(0x80 | opcode);
  const unsigned char mask_bit = mask_key ? 0x80 : 0x00;
  size_t at;
  // The shortest form that fits is chosen: 300 becomes 126, 01, 2C, and 70000 becomes 127, four
  // zero bytes, then 00 01 11 70.
  if (length <= 125) {
    head[1] = static_cast<unsigned char>(mask_bit | length);
    at = 2;
  } else if (length <= 0xFFFF) {
    head[1] = mask_bit | 126;
    head[2] = static_cast<unsigned char>(length >> 8);
    head[3] = static_cast<unsigned char>(length);
    at = 4;
  } else {
    head[1] = mask_bit | 127;
    StoreBE32(head + 2, 0);
    StoreBE32(head + 6, length);
    at = 10;
  }
  if (mask_key) {
    std::memcpy(head + at, mask_key, 4);
    at += 4;
  }
  return at;
}

void MaskBytes(unsigned char* dst, const unsigned char* src, size_t n, const uint8_t key[4],
               size_t offset) {
  size_t i = 0;
  // Eight bytes at a time with the key repeated from where this piece starts.
  uint8_t wide[8];
  // With offset 3 the pattern starts key[3], key[0], key[1]. Eight is a multiple of the key's four
  // bytes, so one pattern fits every word.
  for (int k = 0; k < 8; ++k) wide[k] = key[(offset + static_cast<size_t>(k)) & 3];
  uint64_t pattern;
  std::memcpy(&pattern, wide, 8);
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    // memcpy allows unaligned pointers, and each word is loaded before it is stored, so dst may
    // equal src.
    std::memcpy(&word, src + i, 8);
    word ^= pattern;
    std::memcpy(dst + i, &word, 8);
  }
  // The last bytes, up to seven, follow the same key position.
  for (; i < n; ++i) dst[i] = src[i] ^ key[(offset + i) & 3];
}

// A failure must stop the frame, because the key would be left unset.
bool NewMaskKey(uint8_t key[4]) { return RAND_bytes(key, 4) == 1; }

bool AppendFrame(evbuffer* output, uint8_t opcode, const char* payload, uint32_t length, bool mask) {
  const size_t total = kWsLongestHead + static_cast<size_t>(length);
  evbuffer_iovec extent;
  // Reserved and never committed when anything fails: nothing is appended.
  if (evbuffer_reserve_space(output, static_cast<ev_ssize_t>(total), &extent, 1) != 1 ||
      extent.iov_len < total)
    return false;
  auto* at = static_cast<unsigned char*>(extent.iov_base);
  uint8_t key[4];
  if (mask && !NewMaskKey(key)) return false;
  size_t head = WriteFrameHead(at, opcode, length, mask ? key : nullptr);
  // The payload may be null when length is 0, so it is not touched then.
  if (length) {
    auto* src = reinterpret_cast<const unsigned char*>(payload);
    if (mask) {
      MaskBytes(at + head, src, length, key, 0);
    } else {
      std::memcpy(at + head, src, length);
    }
  }
  // Shrinks the extent to the bytes really written before committing.
  extent.iov_len = head + length;
  return evbuffer_commit_space(output, &extent, 1) == 0;
}

}  // namespace qor_base
