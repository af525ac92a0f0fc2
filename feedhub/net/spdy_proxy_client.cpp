/*
 * Sends feed packets over SPDY, one POST stream for each packet, and takes the answers back from
 * streams. Login, Request and Cancel each fill a small record and hand it to QueueStream, which
 * puts the packet head in front, wraps the bytes in a new stream and queues that on the
 * connection. Data coming back enters at OnStream, is filtered by type in OnStreamData and goes on
 * through OnPayload.
 */
#include <string>

#include "base/net/easyspdy.h"
#include "feedhub/net/proxy_client_internal.h"
#include "feedhub/net/spdy_client_internal.h"
#include "platform/bytes/little_endian.h"

namespace feedhub {

namespace {
// The server reads no name from a SPDY login.
constexpr char kSpdyClientName[] = "spdy.exe";

// The caller has to delete the returned headers. The total covers the whole body, packet head
// included, since it becomes the content-length.
easyspdy_headers* RequestHeaders(uint32_t total) {
  easyspdy_headers* headers = easyspdy_headers_new();
  easyspdy_headers_add_header(headers, ":host", kSpdyHostHeader);
  easyspdy_headers_add_header(headers, ":method", "POST");
  easyspdy_headers_add_header(headers, ":path", "/sock");
  easyspdy_headers_add_header(headers, ":scheme", "https");
  easyspdy_headers_add_header(headers, ":version", "HTTP/1.1");
  easyspdy_headers_add_header(headers, "accept", "*/*");
  easyspdy_headers_add_header(headers, "accept-encoding", "gzip, deflate");
  easyspdy_headers_add_header(headers, "user-agent", "spdylay/1.1.0");
  easyspdy_headers_add_header(headers, "content-length", std::to_string(total).c_str());
  return headers;
}
}  // namespace

// The casts of connection_ to CDMSpdyClient in this class rely on the type created here.
CSpdyProxyClient::CSpdyProxyClient(void* kernel, ProxyClientOwner* owner)
    : CProxyClient(new CDMSpdyClient(kernel), owner) {
  static_cast<CDMSpdyClient*>(connection_.get())->SetStreamCallback(&CSpdyProxyClient::OnStream, this);
}

// On true the message is left to the connection; on false it is deleted here, so callers release
// nothing. A request with 5 bytes of text has an 8-byte record: payload is 13, and data is 26
// bytes with the 13-byte head.
bool CSpdyProxyClient::QueueStream(uint8_t version, int32_t type, const char* record,
                                   uint32_t record_length, const char* text, uint32_t text_length) {
  const uint32_t payload = record_length + text_length;
  std::string data(kPacketHeadSize + payload, '\0');
  WritePacketHead(&data[0], version, payload, type, 0);
  data.replace(kPacketHeadSize, record_length, record, record_length);
  // Login and Cancel pass a null text with length 0, which must not reach replace.
  if (text_length > 0) data.replace(kPacketHeadSize + record_length, text_length, text, text_length);
  auto* message = new DMSpdyStream();
  easyspdy_headers* headers = RequestHeaders(static_cast<uint32_t>(data.size()));
  easyspdy_stream_set_headers(message->stream(), headers);
  easyspdy_headers_del(headers);
  easyspdy_stream_add_data(message->stream(), data.data(), static_cast<int>(data.size()));
  if (static_cast<CDMSpdyClient*>(connection_.get())->QueueMessage(message)) return true;
  delete message;
  return false;
}

bool CSpdyProxyClient::Login(const std::string&, uint32_t word) {
  char record[kLoginRecordSize];
  WriteLoginRecord(record, kSpdyClientName, word);
  return QueueStream(1, kPacketLogin, record, kLoginRecordSize, nullptr, 0);
}

bool CSpdyProxyClient::Request(int32_t id, const RequestPtr& request) {
  if (!request) return false;
  std::string text;
  request->ToCanonical(text);
  char record[kRequestRecordHead];
  qor_platform::StoreLE32(record, static_cast<uint32_t>(id));
  qor_platform::StoreLE32(record + 4, static_cast<uint32_t>(text.size()));
  if (!QueueStream(0, kPacketRequest, record, kRequestRecordHead, text.data(),
                   static_cast<uint32_t>(text.size())))
    return false;
  // Reached only once the request is queued, so a refused one leaves no trace entry.
  TraceRequest(id, text);
  return true;
}

bool CSpdyProxyClient::Cancel(int32_t id) {
  char record[kCancelRecordSize];
  qor_platform::StoreLE32(record, static_cast<uint32_t>(id));
  return QueueStream(0, kPacketCancel, record, kCancelRecordSize, nullptr, 0);
}

void CSpdyProxyClient::OnStream(DMSpdyStream* message, void* self) {
  easyspdy_stream* stream = message->stream();
  const int size = easyspdy_stream_get_data_size(stream);
  if (size <= 0) return;
  static_cast<CSpdyProxyClient*>(self)->OnStreamData(easyspdy_stream_get_data(stream),
                                                     static_cast<uint32_t>(size));
}

void CSpdyProxyClient::OnStreamData(const char* data, uint32_t length) {
  // The data of a stream is taken as one packet. Its type sits in bytes 5 to 8, so anything
  // shorter than a head is dropped before the read.
  if (length < kPacketHeadSize) return;
  const auto type = static_cast<int32_t>(qor_platform::LoadLE32(data + 5));
  if (type != kPacketLoginReply && type != kPacketResponse && type != kPacketException) return;
  OnPayload(type, data + kPacketHeadSize, length - kPacketHeadSize, false);
}

}  // namespace feedhub
