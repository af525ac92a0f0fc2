// The server connection over websocket (base/net/dm_websocket.h), on the
// resource "/feedhub_plugin", over TLS when need ssl is set. The server's
// certificate is checked against the configured host, not the address an
// attempt went to. Each whole received message goes to the message
// callback; protocol clients send with the kernel's websocket send
// functions on socket().
#pragma once

#include "feedhub/net/dm_client_internal.h"

namespace feedhub {

constexpr char kFeedHubWsPath[] = "/feedhub_plugin";

using MessageCallback = void (*)(const char* payload, unsigned int length, void* user);

class CDMWSClient : public CDMClient {
 public:
  explicit CDMWSClient(void* kernel) : CDMClient(kernel) {}
  ~CDMWSClient() override;

  // false (socket -1, nothing logged) when the connect cannot start.
  bool Connect() override;
  bool Close() override;

  void SetMessageCallback(MessageCallback callback, void* user) {
    message_callback_ = callback;
    message_user_ = user;
  }

 protected:
  void HoldTransport(bool hold) override;

 private:
  static void OnData(unsigned int sock, int type, const char* payload, unsigned int length, void* user);
  static void OnStatus(unsigned int sock, SOCKET_STATUS status, void* user);

  MessageCallback message_callback_ = nullptr;
  void* message_user_ = nullptr;
};

}  // namespace feedhub
