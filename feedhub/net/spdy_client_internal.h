// The server connection over SPDY/2 over TLS (base/net/easyspdy.h). The SPDY
// library calls its connect, session and stream callbacks on its own
// thread; they touch only the session, its socket and the outgoing queue,
// under the connection's lock, and carry everything else to the kernel's
// command thread as SpdyClientCmd, so the state machine of CDMClient never
// runs on the SPDY thread.
//
// Each connect attempt carries a generation: Close (and every new attempt)
// ends the current session and makes older attempts stale, so a late
// on_connected of an abandoned attempt deletes its own session and changes
// nothing, and events posted for a session or attempt that has been ended
// since are dropped on arrival.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "base/net/cmd_base.h"
#include "base/net/easyspdy.h"
#include "feedhub/net/dm_client_internal.h"

namespace feedhub {

// Received streams posted to the kernel's command thread and not yet handed
// on, in bytes of data: above this the session is not read (the peer is
// held back by TCP) until what waits falls to kResumeStreamData. Real
// answers stay far below (docs/formats/packet-head.md).
constexpr size_t kMostUndeliveredStreamData = 16u << 20;
constexpr size_t kResumeStreamData = kMostUndeliveredStreamData / 2;

// A queued or received SPDY message.
class CDMSpdyMsg {
 public:
  virtual ~CDMSpdyMsg();
};

// Owns one stream record (headers and body).
class DMSpdyStream : public CDMSpdyMsg {
 public:
  // Takes the record; null makes an empty one.
  explicit DMSpdyStream(easyspdy_stream* stream = nullptr);
  ~DMSpdyStream() override;
  DMSpdyStream(const DMSpdyStream&) = delete;
  DMSpdyStream& operator=(const DMSpdyStream&) = delete;

  easyspdy_stream* stream() const { return stream_; }

 private:
  easyspdy_stream* stream_;
};

// A received stream, valid only during the call (deleted after it).
using StreamCallback = void (*)(DMSpdyStream* message, void* user);

class CDMSpdyClient;

// What the SPDY thread hands to the kernel's command thread.
class SpdyClientCmd : public CmdBaseEx {
 public:
  enum Kind { kStream = 1, kStatus = 2 };
  struct Liveness;
  // kStream: (message, socket), the command owns the message; kStatus:
  // (SOCKET_STATUS, socket). Both run only while the connection is still in
  // the generation they were posted in.
  SpdyClientCmd(int kind, intptr_t first, intptr_t second, uint32_t generation,
                std::shared_ptr<Liveness> client);
  ~SpdyClientCmd() override;
  int Execute() override;

 private:
  std::shared_ptr<Liveness> client_;
};

class CDMSpdyClient : public CDMClient {
 public:
  explicit CDMSpdyClient(void* kernel);
  ~CDMSpdyClient() override;

  // Makes and starts the SPDY client, then starts as every connection does.
  bool Start() override;
  // Stops as every connection does, then stops and frees the SPDY client.
  bool Stop() override;
  // Always true: a connect that never reports is ended by the wait timer.
  bool Connect() override;
  // Deletes the current session (its queued messages are lost) and makes
  // pending connects stale. true.
  bool Close() override;

  void SetStreamCallback(StreamCallback callback, void* user) {
    stream_callback_ = callback;
    stream_user_ = user;
  }

  // Kernel command thread: queues one message for the current session, in
  // order; true, and the message is the connection's. false when there is
  // no session (the message stays the caller's).
  bool QueueMessage(DMSpdyStream* message);

 private:
  friend class SpdyClientCmd;
  struct Attempt;

  static void OnConnected(easyspdy_client* client, easyspdy_session* session, void* user);
  static void OnConnectFailed(easyspdy_client* client, easyspdy_session* session, int why, int error,
                              void* user);
  static void OnSessionEvent(easyspdy_session* session, int event, void* user);
  static void OnStream(easyspdy_session* session, easyspdy_stream* stream, void* user);
  static void OnError(easyspdy_session* session, int stream_id, int error, void* user);
  static void SendQueued(easyspdy_session* session, void* self, void* unused);
  // SPDY thread: reads the session again once little enough waits.
  static void Resume(easyspdy_session* session, void* self, void* unused);
  // SPDY thread: stops or goes on reading the session as its owner holds it.
  static void ApplyHold(easyspdy_session* session, void* self, void* unused);
  // Kernel command thread: a stream of `bytes` handed on (or dropped).
  void Delivered(size_t bytes);

  void HoldTransport(bool hold) override;

  // The session's own socket is the descriptor.
  int Descriptor() const override;
  // SPDY thread: ends the session when it is the current one; whether it
  // was, and the generation it ended in.
  bool EndSession(easyspdy_session* session, uint32_t* generation);
  void Post(int kind, intptr_t first, intptr_t second, uint32_t generation);
  void DropQueue();  // under the lock

  easyspdy_client* client_ = nullptr;
  std::shared_ptr<SpdyClientCmd::Liveness> liveness_;
  StreamCallback stream_callback_ = nullptr;
  void* stream_user_ = nullptr;

  std::mutex lock_;  // guards what follows
  easyspdy_session* session_ = nullptr;
  int session_socket_ = -1;
  uint32_t generation_ = 0;
  std::list<DMSpdyStream*> queue_;
};

}  // namespace feedhub
