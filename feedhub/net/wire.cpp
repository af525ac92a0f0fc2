/*
 * Writes packet heads and login records into memory the caller provides, and decodes received
 * answers and zlib data. The writers do not check the room at the target. The decoders report bad
 * input by returning false: ReadAnswer then leaves the packet untouched, while InflateZlib leaves
 * its output empty.
 */
#include "feedhub/net/wire_internal.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/bytes/little_endian.h"

namespace feedhub {

void WritePacketHead(char* at, uint8_t version, uint32_t payload_length, int32_t type, uint32_t last) {
  at[0] = static_cast<char>(version);
  qor_platform::StoreLE32(at + 1, payload_length + kPacketHeadSize);
  qor_platform::StoreLE32(at + 5, static_cast<uint32_t>(type));
  qor_platform::StoreLE32(at + 9, last);
}

void WriteLoginRecord(char* at, const std::string& client_name, uint32_t word) {
  std::memset(at, 0, kLoginNameSize);
  std::memcpy(at, client_name.data(), std::min<size_t>(client_name.size(), kLoginNameSize - 1));
  qor_platform::StoreLE32(at + kLoginNameSize, word);
}

bool ReadAnswer(const char* payload, uint32_t length, AnswerPacket* packet) {
  if (length < kAnswerRecordSize) return false;
  const auto table_length = static_cast<int32_t>(qor_platform::LoadLE32(payload + 16));
  // The length check above keeps this subtraction from wrapping. Adding 20 to the peer's table
  // length instead could overflow for a value such as 0x7FFFFFF0.
  if (table_length < 0 || length - kAnswerRecordSize != static_cast<uint32_t>(table_length)) return false;
  packet->id = static_cast<int32_t>(qor_platform::LoadLE32(payload));
  packet->count = static_cast<int32_t>(qor_platform::LoadLE32(payload + 4));
  packet->kind = static_cast<int32_t>(qor_platform::LoadLE32(payload + 8));
  packet->flags = qor_platform::LoadLE32(payload + 12);
  packet->table_length = table_length;
  packet->table = table_length > 0 ? payload + kAnswerRecordSize : nullptr;
  return true;
}

bool InflateZlib(const char* data, uint32_t length, uint32_t cap, std::string* out) {
  out->clear();
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  stream.avail_in = length;
  int status = Z_OK;
  // Grows by doubling from twice the input, so the work stays linear.
  size_t size = std::min<size_t>(std::max<size_t>(2u * length, 64u), cap);
  while (status == Z_OK) {
    out->resize(size);
    // resize may move the buffer, so the output position is worked out anew from total_out on each
    // round.
    stream.next_out = reinterpret_cast<Bytef*>(&(*out)[stream.total_out]);
    stream.avail_out = static_cast<uInt>(size - stream.total_out);
    status = inflate(&stream, Z_FINISH);
    // A full buffer means more room is needed: 100 input bytes that inflate to 700 take sizes 200,
    // 400 and 800. With room left, the same status means the input ended early, and the loop
    // stops.
    if (status == Z_BUF_ERROR && stream.avail_out == 0) {
      if (size >= cap) break;  // more output than the cap allows
      size = std::min<size_t>(size * 2, cap);
      status = Z_OK;
    }
  }
  const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
  out->resize(whole ? stream.total_out : 0);
  inflateEnd(&stream);
  return whole;
}

}  // namespace feedhub
