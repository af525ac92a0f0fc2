/*
 * Defines the construction, copying and destruction of the connection records out of line; a fresh
 * CONN_CONFIG asks for no TLS and a read time-out of 0.
 */
#include "base/net/dm_websocket.h"

namespace qor_base {

CONN_INFO::CONN_INFO() = default;
CONN_INFO::CONN_INFO(const CONN_INFO& other) = default;
CONN_INFO& CONN_INFO::operator=(const CONN_INFO& other) = default;
CONN_INFO::~CONN_INFO() = default;

CONN_CONFIG::CONN_CONFIG() : read_timeout(0), use_tls(0) {}
CONN_CONFIG::CONN_CONFIG(const CONN_CONFIG& other) = default;
CONN_CONFIG& CONN_CONFIG::operator=(const CONN_CONFIG& other) = default;
CONN_CONFIG::~CONN_CONFIG() = default;

}  // namespace qor_base
