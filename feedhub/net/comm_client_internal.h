// The server connection over TCP with the kernel's 13-byte packet framing
// (base/net/dm_socket.h). Received packets go to the packet callback;
// protocol clients send with the kernel's send functions on socket().
#pragma once

#include "feedhub/net/dm_client_internal.h"

namespace feedhub {

using PacketCallback = void (*)(int type, const char* payload, unsigned int length, void* user);

class CDMCommClient : public CDMClient {
 public:
  explicit CDMCommClient(void* kernel) : CDMClient(kernel) {}
  ~CDMCommClient() override;

  // false, logged, when the connect cannot even start.
  bool Connect() override;
  bool Close() override;

  void SetPacketCallback(PacketCallback callback, void* user) {
    packet_callback_ = callback;
    packet_user_ = user;
  }

 protected:
  void HoldTransport(bool hold) override;

 private:
  static void OnData(unsigned int sock, int type, const char* payload, unsigned int length, void* user);
  static void OnStatus(unsigned int sock, SOCKET_STATUS status, void* user);

  PacketCallback packet_callback_ = nullptr;
  void* packet_user_ = nullptr;
};

}  // namespace feedhub
