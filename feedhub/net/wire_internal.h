// The packets feedhub exchanges with a quote server, the same payloads on
// every transport: login, request and cancel out; login reply, response and
// exception in. Every packet has the 13-byte head (version byte, total
// length = payload + 13, type, last word), all words little-endian.
//
// The decoders here check every length before they read a field, so they
// accept any bytes a peer may send; they never copy a payload except to
// inflate a compressed one.
#pragma once

#include <cstdint>
#include <string>

namespace feedhub {

enum PacketType : int32_t {
  kPacketLogin = 0,
  kPacketRequest = 1,
  kPacketCancel = 2,
  kPacketLoginReply = 3,
  kPacketResponse = 4,
  kPacketException = 5,
};

constexpr uint32_t kPacketHeadSize = 13;
constexpr uint32_t kLoginNameSize = 260;
constexpr uint32_t kLoginRecordSize = kLoginNameSize + 4;
constexpr uint32_t kLoginReplySize = 8;
constexpr uint32_t kAnswerRecordSize = 20;
constexpr uint32_t kRequestRecordHead = 8;
constexpr uint32_t kCancelRecordSize = 4;
// No answer inflates beyond this: a compressed message cannot make feedhub
// allocate without bound.
constexpr uint32_t kMaxInflatedSize = 64u << 20;

// Writes the 13-byte head at `at`.
void WritePacketHead(char* at, uint8_t version, uint32_t payload_length, int32_t type, uint32_t last);
// The login record: the name (at most 259 bytes kept), NUL-padded to 260
// bytes, then the request-id word; kLoginRecordSize bytes at `at`.
void WriteLoginRecord(char* at, const std::string& client_name, uint32_t word);

// A received answer record and the table buffer after it (in place).
struct AnswerPacket {
  int32_t id = 0;
  int32_t count = 0;
  int32_t kind = 0;
  uint32_t flags = 0;
  int32_t table_length = 0;
  const char* table = nullptr;  // null when table_length is 0
};

// false unless the payload is exactly the 20-byte record and its L bytes.
bool ReadAnswer(const char* payload, uint32_t length, AnswerPacket* packet);

// Inflates one zlib (RFC 1950) stream whole into `out`; false for data that
// is not one complete stream or would inflate beyond `cap` bytes.
bool InflateZlib(const char* data, uint32_t length, uint32_t cap, std::string* out);

// Whether an answer of this packet type and kind may reach a caller: a
// response has kind 0, or a negative kind (an error answer, which ends its
// request as an exception does); an exception has a negative kind.
inline bool AnswerKindAccepted(int32_t type, int32_t kind) {
  return type == kPacketResponse ? kind <= 0 : kind < 0;
}

}  // namespace feedhub
