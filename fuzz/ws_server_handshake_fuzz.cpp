// The server side's check of a client's handshake request, fed what a
// client might send, and the answer built from what it accepted: within the
// bounds, and one header block that the client's text cannot end early.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/net/ws_handshake_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qor_base::WebsocketRequestFields fields;
  size_t consumed = 0;
  std::string why;
  switch (qor_base::CheckWebsocketRequest(bytes, &fields, &consumed, &why)) {
    case qor_base::Handshake::kAccepted: {
      if (consumed < 4 || consumed > size || consumed > qor_base::kWsLongestHandshake) std::abort();
      if (fields.path.size() > qor_base::kWsLongestPath) std::abort();
      if (fields.origin.size() > qor_base::kWsLongestHostValue ||
          fields.host.size() > qor_base::kWsLongestHostValue)
        std::abort();
      const std::string answer = qor_base::WebsocketAnswer(fields);
      if (answer.find("\r\n\r\n") != answer.size() - 4) std::abort();
      break;
    }
    case qor_base::Handshake::kRefused:
      if (why.empty()) std::abort();
      break;
    case qor_base::Handshake::kIncomplete:
      if (size >= qor_base::kWsLongestHandshake) std::abort();
      break;
  }
  return 0;
}
