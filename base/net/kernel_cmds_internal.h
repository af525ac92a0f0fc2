// The commands that carry a kernel instance's events from the event thread
// (or a caller) to the delivery thread. Each looks its socket, timer or
// resolution up again when it runs: what has gone meanwhile is logged and
// dropped. Each returns 1 but MsgCmd, which returns the message procedure's
// result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/net/cmd_base.h"
#include "base/net/dm_dns.h"
#include "base/net/packet_block_internal.h"

namespace qor_base {

class CDMEvent;

// Socket and listener events by type:
//   0 accept        (listener id, accepted id)
//   1 accept error  (listener id)
//   2 socket event  (socket id, libevent's event flags)
//   3 read error    (socket id)
//   4 close notice  (socket id, user record, close handler): frees the user
//                   record, also when the command is dropped unrun.
class NetCmd : public CmdBaseEx {
 public:
  enum Type { kAccept = 0, kAcceptError = 1, kEvent = 2, kReadError = 3, kCloseNotice = 4 };
  NetCmd(CDMEvent* kernel_in, int type_in) : CmdBaseEx(type_in), kernel(kernel_in) {}
  ~NetCmd() override;
  int Execute() override;

  CDMEvent* kernel;
};

// The end of a resolution: type 0 (request id, address list), 1 (request id,
// the resolver's result code). The list is freed with the command.
class DnsCmd : public CmdBaseEx {
 public:
  enum Type { kAnswer = 0, kFailure = 1 };
  DnsCmd(CDMEvent* kernel_in, int type_in) : CmdBaseEx(type_in), kernel(kernel_in) {}
  ~DnsCmd() override;
  int Execute() override;

  CDMEvent* kernel;
};

// One received packet (head included) or message for the socket's packet handler.
class ReadCmd : public CmdBase {
 public:
  ReadCmd(CDMEvent* kernel_in, uint32_t sock_in, PacketBlock data_in, uint32_t len_in)
      : kernel(kernel_in), sock(sock_in), data(std::move(data_in)), len(len_in) {}
  int Execute() override;

  // Made on the event thread and deleted on the delivery thread: through
  // qor_base::TakeBytes, as the packet's block is.
  static void* operator new(size_t bytes);
  static void operator delete(void* block, size_t bytes);

  CDMEvent* kernel;
  uint32_t sock;
  PacketBlock data;
  uint32_t len;
};

// One tick of a timer.
class TimerCmd : public CmdBase {
 public:
  TimerCmd(CDMEvent* kernel_in, int timer_in) : kernel(kernel_in), timer_id(timer_in) {}
  int Execute() override;

  CDMEvent* kernel;
  int timer_id;
};

// A call of the instance's message procedure.
class MsgCmd : public CmdBase {
 public:
  MsgCmd(CDMEvent* kernel_in, uint32_t msg_in, uint32_t wparam_in, int32_t lparam_in)
      : kernel(kernel_in), msg(msg_in), wparam(wparam_in), lparam(lparam_in) {}
  int Execute() override;

  CDMEvent* kernel;
  uint32_t msg;
  uint32_t wparam;
  int32_t lparam;
};

// Frees a list the resolver's callback built.
void FreeAddrinfo(dm_addrinfo* list);

}  // namespace qor_base
