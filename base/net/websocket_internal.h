// The websocket layer inside (dm_websocket.h): the user record of a
// websocket connection or listener, the handler table that brings the
// socket machinery's events to it (socket_internal.h), and the two commands
// that report a finished handshake on the delivery thread.
//
// Threads: the read filter (handshake checks, frames, the answers to close
// and ping frames) runs on the event thread holding the connection's lock;
// the other handlers and the commands run on the delivery thread. Fields
// touched on both sides are atomic; the rest is fixed before the socket is
// registered, or belongs to the event thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/net/cmd_base.h"
#include "base/net/dm_websocket.h"
#include "base/net/socket_internal.h"
#include "base/net/ws_frame_internal.h"

namespace qor_base {

class CDMEvent;

class CWebSocketEvent {
 public:
  enum Role { kClient = 0, kServer = 1 };

  // One per websocket connection or listener, owned by its socket record and
  // freed by the close handler on the delivery thread.
  struct SockData {
    const SocketHandlers* table = nullptr;
    DMAcceptCallback accept = nullptr;
    DMAcceptErrorCallback accept_error = nullptr;
    DMSockInfoCallback sock_info = nullptr;
    DMDataCallback data = nullptr;
    DMStatusCallback status = nullptr;
    int role = kClient;
    std::atomic<bool> handshake_done{false};
    WsFragments fragments;  // event thread
    std::string key;        // the client's Sec-WebSocket-Key
    std::string path;       // what the client asks for
    std::atomic<bool> ping_outstanding{false};
    std::atomic<bool> close_sent{false};
    // Event thread: after a read error nothing more of the input is read.
    bool broken = false;
    void* user = nullptr;
  };

  static const SocketHandlers& Handlers();

  // The record behind a websocket connection's user pointer, or null when the
  // handlers are another layer's.
  static SockData* Data(void* user, const SocketHandlers* handlers);

  // Appends a whole frame to the connection's output, masked when the
  // connection is a client's; under its output lock.
  static bool AppendFrame(evbuffer* output, const SockData& data, uint8_t opcode, const char* payload,
                          uint32_t length);

 private:
  static bool Filter(SocketRecord& record, evbuffer* input);
  static bool _CheckHandshakeReply(SocketRecord& record, SockData& data, evbuffer* input);
  static bool _CheckHandshake(SocketRecord& record, SockData& data, evbuffer* input);
  static bool ReadMessages(SocketRecord& record, SockData& data, evbuffer* input);
  static void OnControl(SocketRecord& record, SockData& data, uint8_t opcode, const char* payload,
                        uint32_t length);
  static void SendHandshake(CDMEvent& kernel, uint32_t sock, SockData& data);
  static void Packet(CDMEvent& kernel, uint32_t sock, void* user, const char* data, uint32_t length);
  static void Status(CDMEvent& kernel, uint32_t sock, void* user, SOCKET_STATUS status);
  static void Accept(CDMEvent& kernel, uint32_t listener, uint32_t accepted, void* user);
  static void AcceptError(CDMEvent& kernel, uint32_t listener, void* user);
  static void Close(void* user);
};

// A client's handshake answer accepted: status 0 to the user.
class HandShakeCmd : public CmdBase {
 public:
  HandShakeCmd(CDMEvent* kernel_in, uint32_t sock_in) : kernel(kernel_in), sock(sock_in) {}
  int Execute() override;

  CDMEvent* kernel;
  uint32_t sock;
};

// A client's request accepted by the server side: the socket-info callback
// with the path it asked for.
class SockInfoCmd : public CmdBase {
 public:
  SockInfoCmd(CDMEvent* kernel_in, uint32_t sock_in, std::string path_in)
      : kernel(kernel_in), sock(sock_in), path(std::move(path_in)) {}
  int Execute() override;

  CDMEvent* kernel;
  uint32_t sock;
  std::string path;
};

}  // namespace qor_base
