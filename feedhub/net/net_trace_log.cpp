/*
 * Writes the trace lines of requests and responses through a logger that Open builds and Close
 * drops. Open loads the category from the log's own XML file and keeps what it finds as flags;
 * both trace methods check Writing first, so without an opened and configured logger they return
 * before any encoding is done. The packet bytes go through Base64, which keeps binary payloads on
 * one line of text.
 */
#include "feedhub/net/net_trace_log_internal.h"

#include <cstring>
#include <vector>

#include "base/crypto/crpty.h"
#include "base/log/qor_log.h"
#include "base/runtime/lazy_singleton.h"

namespace feedhub {

namespace {

qor_base::LazySingleton<NetTraceLog> g_net_trace_log;

bool ParameterOn(qor_base::QorLog& logger, const char* category, const char* name) {
  const char* value = logger.GetParameter(category, name);
  // A missing parameter counts as off, and so does any text but exactly "1", such as "true".
  return value && std::strcmp(value, "1") == 0;
}

}  // namespace

NetTraceLog* NetTraceLog::GetInstance() { return g_net_trace_log.Get(); }

NetTraceLog::NetTraceLog() = default;

NetTraceLog::~NetTraceLog() = default;

void NetTraceLog::Open(const char* category) {
  // Opening twice is allowed: the old logger goes before the new one is made. A null category is
  // looked up as the empty name.
  if (logger_) Close();
  const char* name = category ? category : "";
  logger_ = std::make_unique<qor_base::QorLog>();
  logger_->AttachXml(kNetLogFile, name, false);
  enabled_ = logger_->ExsitCategory(name);
  enable_received_ = ParameterOn(*logger_, name, "enable_received");
  redundancy_ = ParameterOn(*logger_, name, "redundancy");
}

void NetTraceLog::Close() {
  enabled_ = false;
  redundancy_ = false;
  logger_.reset();
}

std::string NetTraceLog::Base64(const char* bytes, uint32_t length) {
  if (!bytes || length == 0) return std::string();
  // 4 * length / 3 + 4 holds the text and its zero for every length.
  const size_t capacity = 4 * static_cast<size_t>(length) / 3 + 4;
  // For 4 bytes the capacity is 16 / 3 + 4 = 9: 8 characters and the zero, with nothing to spare.
  std::vector<char> out(capacity);
  const int written =
      qor_base::crpty::Base64Encode(reinterpret_cast<const unsigned char*>(bytes),
                                    static_cast<int>(length), out.data(), static_cast<int>(capacity));
  return std::string(out.data(), static_cast<size_t>(written));
}

void NetTraceLog::TraceRequest(const char* local_address, const char* server_address, int server_port,
                               int32_t request_id, const char* text, uint32_t length) {
  if (!Writing()) return;
  const std::string encoded = Base64(text, length);
  // The empty strings hold the places that a response fills with kind, length, payload and packet
  // type, so both kinds of line have the same columns.
  logger_->OutputA(qor_base::LogFormat(qor_base::QorLog::kMessage), "%s %s %s:%d '%s' %d %s %s %s %s %s",
                   "request", local_address ? local_address : "", server_address ? server_address : "",
                   server_port, "", request_id, encoded.c_str(), "", "", "", "");
}

void NetTraceLog::TraceResponse(const char* local_address, const char* server_address, int server_port,
                                int32_t request_id, int32_t kind, const char* payload, uint32_t length,
                                int32_t packet_type) {
  if (!Writing()) return;
  const std::string encoded = Base64(payload, length);
  // The length written is that of the raw payload, not of its Base64 text.
  logger_->OutputA(qor_base::LogFormat(qor_base::QorLog::kMessage), "%s %s %s:%d '%s' %d %s %d %d %s %d",
                   "response", local_address ? local_address : "", server_address ? server_address : "",
                   server_port, "", request_id, "", kind, static_cast<int>(length), encoded.c_str(),
                   packet_type);
}

}  // namespace feedhub
