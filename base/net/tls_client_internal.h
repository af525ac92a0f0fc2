// Client sessions over TLS for the kernel's connections (socket_internal.h's
// ConnectSocket) and the SPDY client: TLS 1.2 at least, the server's
// certificate checked against the trust anchors and against the name or
// address the caller expects, the server name sent (SNI) when it is a name.
// A certificate that fails the check fails the handshake: the connection
// reports status 2.
//
// Trust anchors: the system's store; when the environment variable
// QOR_TLS_CA_FILE names a file, the PEM certificates in it instead (for
// tests, whose servers carry certificates of a CA made for them).
//
// Threads: any; each call makes its own context, so the variable is read
// at every connect.
#pragma once

#include <string>

struct ssl_st;

namespace qor_base {

class QorLog;

constexpr char kTlsCaFileVariable[] = "QOR_TLS_CA_FILE";

// A session in the connecting state for a connection to the dotted address.
// The certificate must carry `name`: a host name (checked and sent as the
// server name) or an address text (checked as an IP address); an empty name
// means the address itself. The caller owns the session (and with it the
// context) and may set more on it (ALPN) before the handshake; null, logged
// at error level, when it cannot be made or the anchors cannot be loaded.
ssl_st* NewTlsClientSession(QorLog* log, const char* address, const std::string& name);

}  // namespace qor_base
