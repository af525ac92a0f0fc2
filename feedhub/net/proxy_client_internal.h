// The protocol clients: each owns one server connection (dm_client_internal.h)
// and speaks the packets of wire_internal.h over it. They encode the login,
// request and cancel packets, decode what arrives and hand login replies
// and answers to their owner, the root proxy, which also hears the
// connection's statuses.
//
//   CCommProxyClient  TCP; the kernel writes and checks the head.
//   CWSProxyClient    websocket, one packet a binary message; answers may
//                     come zlib-compressed (last word 1).
//   CSpdyProxyClient  SPDY, one packet the data of one stream.
//
// Threads: the kernel's command thread only, where the owner calls and the
// connection delivers. The send buffer is used by one operation at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "feedhub/net/dm_client_internal.h"
#include "feedhub/net/wire_internal.h"
#include "feedhub/request/request_internal.h"

namespace feedhub {

class DMSpdyStream;

// What a protocol client reports to.
class ProxyClientOwner {
 public:
  virtual ~ProxyClientOwner() = default;
  // The connection's statuses (dm_client_internal.h).
  virtual void OnConnectStatus(int status) = 0;
  // The two words of an 8-byte login reply: result and request-id word.
  virtual bool OnLoginReply(const int32_t reply[2]) = 0;
  // An answer whose length and kind are sound; its table is in place, valid
  // during the call only.
  virtual void OnResponsePacket(const AnswerPacket& packet) = 0;
  virtual void OnExceptionPacket(const AnswerPacket& packet) = 0;
};

class CProxyClient {
 public:
  CProxyClient(CDMClient* connection, ProxyClientOwner* owner);
  virtual ~CProxyClient();
  CProxyClient(const CProxyClient&) = delete;
  CProxyClient& operator=(const CProxyClient&) = delete;

  // Configures the connection: server, statuses to the owner, need ssl.
  void SetServer(const std::string& address, uint16_t port, bool need_ssl);

  // Each sends one packet; false when it could not be handed to the
  // connection (no link, no session), and then nothing of it stays.
  virtual bool Login(const std::string& client_name, uint32_t word);
  virtual bool Request(int32_t id, const RequestPtr& request);
  virtual bool Cancel(int32_t id);

  CDMClient* connection() const { return connection_.get(); }
  ProxyClientOwner* owner() const { return owner_; }

 protected:
  // The payload of a TCP packet or a decoded websocket message: login
  // replies of 8 bytes and answers of sound length go to the owner;
  // `log_unknown` logs a type other than 3 to 5.
  void OnPayload(int type, const char* payload, uint32_t length, bool log_unknown);
  void TraceRequest(int32_t id, const std::string& text);

  std::unique_ptr<CDMClient> connection_;
  ProxyClientOwner* owner_;

 private:
  static void OnStatus(int status, void* self);
};

// Shared by TCP and websocket: every packet is staged whole in the send
// buffer, then sent alone.
class CStagingProxyClient : public CProxyClient {
 public:
  CStagingProxyClient(CDMClient* connection, ProxyClientOwner* owner);
  ~CStagingProxyClient() override;

  bool Login(const std::string& client_name, uint32_t word) override;
  bool Request(int32_t id, const RequestPtr& request) override;
  bool Cancel(int32_t id) override;

 protected:
  // Writes the head (when `head`) and the payload at the end of the send
  // buffer, sends it, and drops the staged bytes when the send fails.
  bool Stage(int32_t type, bool head, const char* record, uint32_t record_length, const char* text,
             uint32_t text_length);
  // Sends the buffer's whole content as one packet of the type.
  virtual bool Send(int32_t type) = 0;
  virtual bool WritesHead() const = 0;

  void* send_buffer_;
};

class CCommProxyClient : public CStagingProxyClient {
 public:
  CCommProxyClient(void* kernel, ProxyClientOwner* owner);

  // A received packet as the kernel delivers it; the fuzz target's entry.
  void OnPacket(int type, const char* payload, uint32_t length);

 protected:
  bool Send(int32_t type) override;
  bool WritesHead() const override { return false; }

 private:
  static void OnData(int type, const char* payload, unsigned int length, void* self);
};

class CWSProxyClient : public CStagingProxyClient {
 public:
  CWSProxyClient(void* kernel, ProxyClientOwner* owner);

  // One received websocket message: a message under 13 bytes, a last word
  // other than 0 and 1, or zlib data that does not inflate whole within
  // kMaxInflatedSize is dropped.
  void OnMessage(const char* message, uint32_t length);

 protected:
  bool Send(int32_t type) override;
  bool WritesHead() const override { return true; }

 private:
  static void OnData(const char* message, unsigned int length, void* self);

  // Inflated answers, kept from one message to the next so that its pages
  // are not allocated and faulted in anew each time; let go once a rare
  // large answer has grown it past kKeptInflateCapacity.
  static constexpr size_t kKeptInflateCapacity = 4u << 20;
  std::string inflated_;
};

class CSpdyProxyClient : public CProxyClient {
 public:
  CSpdyProxyClient(void* kernel, ProxyClientOwner* owner);

  bool Login(const std::string& client_name, uint32_t word) override;
  bool Request(int32_t id, const RequestPtr& request) override;
  bool Cancel(int32_t id) override;

  // The data of one received stream: under 13 bytes, a login reply other
  // than 21 bytes, an answer whose length is not its L + 33 and any other
  // type are ignored without a line.
  void OnStreamData(const char* data, uint32_t length);

 private:
  static void OnStream(DMSpdyStream* message, void* self);
  // Queues one stream whose data is the head and the payload.
  bool QueueStream(uint8_t version, int32_t type, const char* record, uint32_t record_length,
                   const char* text, uint32_t text_length);
};

// The ":host" header of every SPDY stream; the server does not use it.
constexpr char kSpdyHostHeader[] = "127.0.0.1";

}  // namespace feedhub
