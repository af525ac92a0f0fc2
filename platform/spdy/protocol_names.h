// The names under which TLS negotiates SPDY, through ALPN or NPN: "spdy/2"
// and "spdy/3". Both extensions carry a list of names, each behind a one-byte
// length; a side that offers or accepts one version only uses the list of
// that version's name alone, so that the protocol negotiated and the
// session's version always agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qor_platform_export.h"

namespace spdy {

// "spdy/2" or "spdy/3"; empty for another version.
QOR_PLATFORM_API std::string_view ProtocolName(uint16_t version);

// The version a negotiated name stands for; 0 for any other name.
QOR_PLATFORM_API uint16_t VersionOfProtocol(std::string_view name);

// The wire list holding the version's name only ("\x06spdy/3"), for
// SSL_CTX_set_alpn_protos and the NPN advertisement; empty for another
// version.
QOR_PLATFORM_API std::string_view ProtocolList(uint16_t version);

// Picks the version's name from a peer's wire list (as the ALPN and NPN
// selection callbacks get it): true with *out and *out_length pointing at the
// name inside `list`; false when the list does not hold it or is malformed
// (a length running past its end).
QOR_PLATFORM_API bool SelectProtocol(uint16_t version, const uint8_t* list, size_t list_length,
                                     const uint8_t** out, uint8_t* out_length);

}  // namespace spdy
