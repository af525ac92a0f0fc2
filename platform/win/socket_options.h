// The socket options the network kernel sets on the sockets libevent gives
// it, where Winsock's setsockopt would be called.
#pragma once

#include <cstdint>

#include "qor_platform_export.h"

namespace qor_platform {

// Turns Nagle's algorithm off (no_delay true) or on for a TCP socket. false,
// with the system's error code as the last error, when the option is refused.
QOR_PLATFORM_API bool SetTcpNoDelay(intptr_t socket, bool no_delay);

}  // namespace qor_platform
