/*
 * Turns the yes-or-no Nagle choice into the int that setsockopt expects, and passes errno on as
 * the last error only after a failure.
 */
#include "platform/win/socket_options.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/win/last_error.h"

namespace qor_platform {

bool SetTcpNoDelay(intptr_t socket, bool no_delay) {
  int on = no_delay ? 1 : 0;
  if (setsockopt(static_cast<int>(socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0) return true;
  win::SetLastError(static_cast<win::DWORD>(errno));
  return false;
}

}  // namespace qor_platform
