/*
 * Builds each outgoing packet in a buffer and sends it at once. Login, Request and Cancel fill a
 * record and pass it to Stage, which copies it and its text into send_buffer_, calls Send and then
 * empties the buffer. WritesHead decides whether a packet head goes in front.
 */
#include <cstring>

#include "base/net/dm_buffer.h"
#include "feedhub/net/proxy_client_internal.h"
#include "platform/bytes/little_endian.h"

namespace feedhub {

CStagingProxyClient::CStagingProxyClient(CDMClient* connection, ProxyClientOwner* owner)
    : CProxyClient(connection, owner), send_buffer_(qor_base::dmbuffer_new()) {}

CStagingProxyClient::~CStagingProxyClient() { qor_base::dmbuffer_free(send_buffer_); }

bool CStagingProxyClient::Stage(int32_t type, bool head, const char* record, uint32_t record_length,
                                const char* text, uint32_t text_length) {
  // The payload never counts the head. A request with 5 bytes of text has a payload of 8 + 5 = 13;
  // total is 26 with the 13-byte head and 13 without it.
  const uint32_t payload = record_length + text_length;
  const uint32_t total = payload + (head ? kPacketHeadSize : 0);
  void* space = nullptr;
  unsigned int size = total;
  // On return size holds the room granted, so it is compared with total before a byte is written.
  if (qor_base::dmbuffer_reserve_space(send_buffer_, &space, &size) < 0 || size < total) return false;
  char* at = static_cast<char*>(space);
  if (head) {
    WritePacketHead(at, 1, payload, type, 0);
    at += kPacketHeadSize;
  }
  std::memcpy(at, record, record_length);
  // Login and Cancel pass a null text, and memcpy must not get a null pointer even for 0 bytes.
  if (text_length > 0) std::memcpy(at + record_length, text, text_length);
  // The commit has to come before Send, which is given only the type and not the bytes.
  qor_base::dmbuffer_commit_space(send_buffer_, space, total);
  const bool sent = Send(type);
  // Every packet goes alone: what a failed send left is dropped.
  const unsigned int left = qor_base::dmbuffer_get_length(send_buffer_);
  if (left > 0) qor_base::dmbuffer_drain(send_buffer_, left);
  return sent;
}

bool CStagingProxyClient::Login(const std::string& client_name, uint32_t word) {
  char record[kLoginRecordSize];
  WriteLoginRecord(record, client_name, word);
  return Stage(kPacketLogin, WritesHead(), record, kLoginRecordSize, nullptr, 0);
}

bool CStagingProxyClient::Request(int32_t id, const RequestPtr& request) {
  if (!request) return false;
  std::string text;
  request->ToCanonical(text);
  char record[kRequestRecordHead];
  qor_platform::StoreLE32(record, static_cast<uint32_t>(id));
  qor_platform::StoreLE32(record + 4, static_cast<uint32_t>(text.size()));
  if (!Stage(kPacketRequest, WritesHead(), record, kRequestRecordHead, text.data(),
             static_cast<uint32_t>(text.size())))
    return false;
  TraceRequest(id, text);
  return true;
}

bool CStagingProxyClient::Cancel(int32_t id) {
  char record[kCancelRecordSize];
  qor_platform::StoreLE32(record, static_cast<uint32_t>(id));
  return Stage(kPacketCancel, WritesHead(), record, kCancelRecordSize, nullptr, 0);
}

}  // namespace feedhub
