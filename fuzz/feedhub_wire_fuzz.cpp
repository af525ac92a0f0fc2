// The three protocol clients' decoding of received packets: a TCP payload
// of a type, a websocket message (plain or zlib) and SPDY stream data, each
// answer's table rebuilt as the root proxy does.
#include <cstddef>
#include <cstdint>

#include "base/table/table.h"
#include "feedhub/net/proxy_client_internal.h"
#include "platform/bytes/little_endian.h"

namespace {

class Owner : public feedhub::ProxyClientOwner {
 public:
  void OnConnectStatus(int) override {}
  bool OnLoginReply(const int32_t reply[2]) override { return reply[0] == 1; }
  void OnResponsePacket(const feedhub::AnswerPacket& packet) override { Rebuild(packet); }
  void OnExceptionPacket(const feedhub::AnswerPacket& packet) override { Rebuild(packet); }

 private:
  static void Rebuild(const feedhub::AnswerPacket& packet) {
    if (!packet.table) return;
    if (table_t* table = table_frombuff(packet.table, packet.table_length)) table_destory(table);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static Owner owner;
  static feedhub::CCommProxyClient* tcp = new feedhub::CCommProxyClient(nullptr, &owner);
  static feedhub::CWSProxyClient* ws = new feedhub::CWSProxyClient(nullptr, &owner);
  static feedhub::CSpdyProxyClient* spdy = new feedhub::CSpdyProxyClient(nullptr, &owner);
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const auto length = static_cast<uint32_t>(size - 1);
  switch (data[0] % 3) {
    case 0:
      if (length >= 4) {
        // Small types mostly, so that answers are reached.
        tcp->OnPacket(static_cast<int>(qor_platform::LoadLE32(bytes) % 8), bytes + 4, length - 4);
      }
      break;
    case 1: ws->OnMessage(bytes, length); break;
    default: spdy->OnStreamData(bytes, length); break;
  }
  return 0;
}
