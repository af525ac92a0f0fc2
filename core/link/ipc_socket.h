// IPCSocket, the process's connection to the main application's command
// centre: one TCP connection to 127.0.0.1 on the port of key
// "command_center" in section "LISTENPORTS" of
// "<exe folder>cfg\system\listenports.ini", on a network-kernel instance of
// its own (base/net/dm_kernel.h), with the kernel's 13-byte packets whose
// type names the message. A lost or refused connection is tried again after
// 500 ms.
//
// The peer is accepted only when the socket listening on that port belongs
// to this process's user (the system's socket table); another user's
// listener is refused, logged, and tried again like a lost connection. Until
// the link is connected, sends fail (and start a connect); nothing is kept.
//
// Incoming messages go to one read handler per message type, status changes
// to every status listener (in the order they were added), both on the
// kernel's delivery thread, one at a time in arrival order, and outside the
// link's lock: the handler or the list is copied under it first. Any thread
// may register and unregister meanwhile without waiting, a handler too; one
// removed while a message is on its way to it may still get that message,
// and none after. Send and Connect run on any thread without that lock.
//
// Lock order, outermost first: kernel_mutex_, socket_mutex_, then the
// kernel's own locks. cs_ is a leaf: nothing is called and no other lock is
// taken while it is held, so handlers and listeners may take the object
// tree's and the template registry's locks, whose holders may register.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "base/net/dm_socket.h"
#include "base/runtime/critical_section.h"
#include "base/runtime/lazy_singleton.h"
#include "platform/win/event.h"
#include "qor_core_export.h"

namespace qor_base {
class QorLog;
}

class QOR_CORE_API IPCSocket {
 public:
  // The data is valid only during the call.
  using ReadHandler = bool (*)(int type, const char* data, unsigned int length, void* user);
  using StatusListener = bool (*)(SOCKET_STATUS status, void* user);

  enum State : int32_t { kNotConnected = 0, kConnecting = 1, kConnected = 2 };
  static constexpr uint32_t kNoSocket = 0xFFFFFFFFu;

  static IPCSocket* GetInstance();
  ~IPCSocket();
  IPCSocket(const IPCSocket&) = delete;
  IPCSocket& operator=(const IPCSocket&) = delete;

  // Makes the link's kernel instance (once); a null log is the process's
  // default logger. True.
  bool Init(qor_base::QorLog* log, int delivery_mode);
  // Closes the link and frees the kernel instance. Not from a handler.
  void UnInit();

  // Starts connecting unless a connection is up or under way; false when the
  // link is not initialised, the port cannot be read or the connect fails at
  // once (the state then stays "connecting" and a later call tries again).
  bool Connect();
  // One packet of the type; false (and a connect started) while not
  // connected, false (counted) when the kernel refuses it.
  bool Send(int type, const char* data, unsigned int length);

  // False when the type has a handler already.
  bool Register(int type, ReadHandler handler, void* user);
  // False when the type has none.
  bool UnRegister(int type);
  // Duplicates are kept; removal takes the first entry of that listener.
  void AddStatusListener(StatusListener listener, void* user);
  bool RemoveStatusListener(StatusListener listener);

  State GetState() const { return static_cast<State>(state_.load()); }

 protected:
  // The previous reconnect setting.
  bool SetAuto(bool reconnect, unsigned long delay_ms);
  // Closes the socket and forgets every handler and listener.
  void Close();
  void _CloseSocket();
  bool _GetSocketInfo(const char** host, unsigned short* port);
  uint32_t GetReadErrorCount() const { return read_errors_.load(); }
  uint32_t GetSendErrorCount() const { return send_errors_.load(); }
  static void _OnAutoSocketRead(unsigned int sock, int type, const char* data, unsigned int length,
                                void* user);
  static void _OnAutoSocketStatus(unsigned int sock, SOCKET_STATUS status, void* user);

 private:
  friend class qor_base::LazySingleton<IPCSocket>;
  friend struct IPCSocketTestAccess;
  IPCSocket();

  void OnStatus(unsigned int sock, SOCKET_STATUS status);
  void OnRead(unsigned int sock, int type, const char* data, unsigned int length);
  // Whether the peer on the port is this user's; logs a refusal once until
  // a peer is accepted again.
  bool PeerIsOurs(unsigned short port);
  void ReconnectLater();
  // Connect and Send with the kernel lock held.
  bool ConnectLocked();

  void* kernel_ = nullptr;
  std::atomic<uint32_t> socket_{kNoSocket};
  std::atomic<unsigned short> port_{0};
  std::atomic<int32_t> state_{kNotConnected};
  std::atomic<uint32_t> read_errors_{0};
  std::atomic<uint32_t> send_errors_{0};
  std::atomic<bool> initialised_{false};
  // Set while UnInit runs: a reconnect asleep on the delivery thread gives up.
  std::atomic<bool> closing_{false};
  std::atomic<bool> auto_reconnect_{true};
  std::atomic<unsigned long> reconnect_delay_ms_{500};
  std::atomic<bool> refusal_logged_{false};
  // Set by UnInit: wakes a reconnect that waits out its delay.
  win::Event closing_event_{true, false};
  // Shared by every use of the kernel instance, taken whole by UnInit to free
  // it. Users only try it, so that none blocks the delivery thread that
  // UnInit waits for: failing to get it means the link is closing.
  std::shared_mutex kernel_mutex_;

  // Handlers and listeners (a leaf lock: never held around a call).
  qor_base::CriticalSection cs_;
  std::map<int, std::pair<ReadHandler, void*>> handlers_;
  std::vector<std::pair<StatusListener, void*>> listeners_;
  // Serialises the making and closing of sockets, so that no connection is
  // made twice and left open.
  std::mutex socket_mutex_;
};
