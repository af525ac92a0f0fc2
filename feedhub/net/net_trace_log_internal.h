// The network trace log: one line for every request packet feedhub sends to
// the quote server and every response or exception packet it accepts, the
// packet bytes in Base64. A logger of its own, configured by "netlog.xml"
// under feedhub's log category; it writes only when that file configures
// the category. Opened when the root proxy starts, closed when it closes.
//
// Threads: opened, closed and written on feedhub's kernel command thread
// only; no lock of its own (the logger serialises its appenders).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qor_base {
class QorLog;
template <typename T>
class LazySingleton;
}  // namespace qor_base

namespace feedhub {

constexpr char kNetLogFile[] = "netlog.xml";

class NetTraceLog {
 public:
  // Made on first use, all fields cleared; lives until the module unloads.
  static NetTraceLog* GetInstance();
  ~NetTraceLog();

  // Replaces the logger by one loaded from "netlog.xml" for the category;
  // lines are written when the file has the category. Reads its parameters
  // "enable_received" and "redundancy" ("1": on).
  void Open(const char* category);
  void Close();

  // After a request packet has been sent.
  void TraceRequest(const char* local_address, const char* server_address, int server_port,
                    int32_t request_id, const char* text, uint32_t length);
  // For a response or exception packet of valid length (type 4 or 5): the
  // whole payload, answer record and table buffer.
  void TraceResponse(const char* local_address, const char* server_address, int server_port,
                     int32_t request_id, int32_t kind, const char* payload, uint32_t length,
                     int32_t packet_type);

  bool enabled() const { return enabled_; }
  bool enable_received() const { return enable_received_; }
  bool redundancy() const { return redundancy_; }

  // The Base64 text (standard alphabet, "=" padding, no line breaks) of the
  // bytes; empty for none.
  static std::string Base64(const char* bytes, uint32_t length);

 private:
  friend class qor_base::LazySingleton<NetTraceLog>;
  NetTraceLog();
  bool Writing() const { return enabled_ && logger_; }

  bool enabled_ = false;
  bool enable_received_ = false;
  bool redundancy_ = false;
  std::unique_ptr<qor_base::QorLog> logger_;
};

}  // namespace feedhub
