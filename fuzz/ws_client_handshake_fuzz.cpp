// The client's check of a server's handshake answer, fed what a server might
// send, against the key of RFC 6455's example.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/net/ws_handshake_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  size_t consumed = 0;
  std::string why;
  switch (qor_base::CheckWebsocketAnswer(bytes, "dGhlIHNhbXBsZSBub25jZQ==", &consumed, &why)) {
    case qor_base::Handshake::kAccepted:
      if (consumed < 4 || consumed > size || consumed > qor_base::kWsLongestHandshake) std::abort();
      if (bytes.substr(consumed - 4, 4) != "\r\n\r\n") std::abort();
      break;
    case qor_base::Handshake::kRefused:
      if (why.empty()) std::abort();
      break;
    case qor_base::Handshake::kIncomplete:
      // Waiting is bounded: an answer that cannot fit is refused.
      if (size >= qor_base::kWsLongestHandshake) std::abort();
      break;
  }
  return 0;
}
