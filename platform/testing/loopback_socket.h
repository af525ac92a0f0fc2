// Loopback sockets for tests and benchmarks that play a peer themselves: a
// TCP listener on 127.0.0.1 at a port the system picks, and a port nobody
// listens on at the moment. Plain POSIX sockets, owned by the caller.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qor_test {

// A TCP socket listening on 127.0.0.1 with the given backlog, its port in
// *port; -1 (and *port 0) when the system refuses one.
inline int ListenOnLoopback(int backlog, int* port) {
  *port = 0;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof at;
  if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(fd, backlog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(at.sin_port);
  return fd;
}

// A TCP port of 127.0.0.1 that nobody listens on now (bound, read and
// closed again); 0 when none could be bound.
inline int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof at;
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
                     getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len) == 0;
  close(fd);
  return bound ? ntohs(at.sin_port) : 0;
}

}  // namespace qor_test
