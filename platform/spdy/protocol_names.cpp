/*
 * Translates between the two SPDY versions and their TLS names, and finds a version's name in a
 * peer's list.
 */
#include "platform/spdy/protocol_names.h"

#include "platform/spdy/frame.h"

namespace spdy {

std::string_view ProtocolName(uint16_t version) {
  if (version == kVersion2) return "spdy/2";
  if (version == kVersion3) return "spdy/3";
  return {};
}

uint16_t VersionOfProtocol(std::string_view name) {
  if (name == "spdy/2") return kVersion2;
  if (name == "spdy/3") return kVersion3;
  return 0;
}

std::string_view ProtocolList(uint16_t version) {
  // The escape ends before 's', which is no hex digit, so the first byte is the length 6.
  if (version == kVersion2) return "\x06spdy/2";
  if (version == kVersion3) return "\x06spdy/3";
  return {};
}

bool SelectProtocol(uint16_t version, const uint8_t* list, size_t list_length, const uint8_t** out,
                    uint8_t* out_length) {
  const std::string_view want = ProtocolName(version);
  if (want.empty() || !list) return false;
  size_t at = 0;
  while (at < list_length) {
    const size_t n = list[at];
    // An empty name or one past the end fails the list: in 7 bytes, a first length may be at most
    // 6.
    if (n == 0 || n > list_length - at - 1) return false;
    const std::string_view name(reinterpret_cast<const char*>(list + at + 1), n);
    if (name == want) {
      *out = list + at + 1;
      *out_length = static_cast<uint8_t>(n);
      return true;
    }
    at += 1 + n;
  }
  return false;
}

}  // namespace spdy
