// Host-name resolution for IPv4 on a kernel instance (dm_kernel.h): the
// answer comes to a callback on the instance's delivery thread. The
// resolver is made on first use with the system's name servers. Request ids
// count from 1 per instance. Every function may be called from any thread.
#pragma once

#include <cstdint>

#include "qor_base_export.h"

namespace qor_base {

// One resolved address of a singly linked list.
struct QOR_BASE_API dm_addrinfo {
  dm_addrinfo();
  dm_addrinfo& operator=(const dm_addrinfo& other);

  char addr[128];  // the address as text
  int32_t port;    // the port as it stands in the socket address: network byte order, zero-extended
  dm_addrinfo* next;
};

// list and error: exactly one is non-null. Both belong to the instance and
// are freed when the callback returns.
using DMDnsCallback = void (*)(int request, dm_addrinfo* list, const char* error, void* user);

// Starts resolving host (and service, a port number or name) for IPv4
// stream sockets; the request id, or 0 when the instance has no event thread
// or the resolver cannot be made (logged). A dotted address resolves to
// itself.
QOR_BASE_API int DMDnsAddrinfoRequest(void* kernel, const char* host, const char* service,
                                      DMDnsCallback callback, void* user);
// The answer of that request is dropped without a callback (logged when it
// comes). Unknown ids are ignored.
QOR_BASE_API void DMDnsAddrinfoCancel(void* kernel, int request);

// A test hook: the instance's resolver asks only the name server at address
// ("127.0.0.1:53535"), and reads no system configuration. false when the
// instance has no event thread or the address is not usable.
QOR_BASE_API bool DMDnsUseNameServerForTest(void* kernel, const char* address);

}  // namespace qor_base
