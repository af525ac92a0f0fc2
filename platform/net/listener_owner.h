// Who owns the TCP socket that a connection to the loopback address reaches:
// read from the system's socket tables (/proc/net/tcp and /proc/net/tcp6), so
// that a client can refuse a local peer that another user started on the
// port it expected its own peer on.
//
// A connection to 127.0.0.1:port is taken by a listener bound to 127.0.0.1,
// to the IPv4 wildcard, or to the IPv6 wildcard or the mapped forms of either
// address (a dual-stack listener); these are the listeners that count. Any
// thread may call these; nothing is cached.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "qor_platform_export.h"

namespace qor_platform {

// The effective user id of the calling process.
QOR_PLATFORM_API uint32_t CurrentUserId();

// Appends to *owners the user id of every listener in the text of one socket
// table (the format of /proc/net/tcp, or of /proc/net/tcp6 when ipv6) that
// takes connections to 127.0.0.1:port. Lines that do not parse are skipped.
QOR_PLATFORM_API void ParseLoopbackListenerOwners(std::string_view table, bool ipv6, uint16_t port,
                                                  std::vector<uint32_t>* owners);

// The owners of the listeners on both tables; false when neither table can be
// read (a missing tcp6 table alone, on a system without IPv6, is no failure).
QOR_PLATFORM_API bool LoopbackListenerOwners(uint16_t port, std::vector<uint32_t>* owners);

// True when some listener takes connections to 127.0.0.1:port and every such
// listener belongs to the user; false otherwise, and when the tables cannot be
// read.
QOR_PLATFORM_API bool LoopbackListenerBelongsTo(uint16_t port, uint32_t uid);

}  // namespace qor_platform
