// The exchange of the interoperability check with npm spdy-transport, in
// both versions. The fixture files beside this header hold what
// spdy-transport's own client and server wrote for it, what our sessions
// write for it, and what spdy-transport made of our bytes (capture.js
// produces them all; see there).
//
// Request: POST /sock with one extra header, body "hello from qor" in three
// DATA frames, the last with FIN. Reply: status 200 with one extra header,
// a push of "/pushed" (body "pushed body"), body "reply one, reply two" in two
// DATA frames, the last with FIN.
#pragma once

#include <cstdint>
#include <string>

#include "platform/spdy/frame.h"
#include "platform/spdy/session.h"

namespace spdy_interop {

inline spdy::Headers RequestHeaders(uint16_t version) {
  if (version == spdy::kVersion2) {
    return {{"method", "POST"},    {"url", "/sock"},    {"version", "HTTP/1.1"},
            {"host", "127.0.0.1"}, {"scheme", "https"}, {"x-test", "qor"}};
  }
  return {{":method", "POST"},    {":path", "/sock"},   {":version", "HTTP/1.1"},
          {":host", "127.0.0.1"}, {":scheme", "https"}, {"x-test", "qor"}};
}

inline spdy::Headers ReplyHeaders(uint16_t version) {
  if (version == spdy::kVersion2) return {{"status", "200"}, {"version", "HTTP/1.1"}, {"x-reply", "qor"}};
  return {{":status", "200"}, {":version", "HTTP/1.1"}, {"x-reply", "qor"}};
}

inline spdy::Headers PushHeaders(uint16_t version) {
  if (version == spdy::kVersion2) {
    return {{"method", "GET"}, {"url", "/pushed"},      {"host", "127.0.0.1"}, {"scheme", "https"},
            {"status", "200"}, {"version", "HTTP/1.1"}, {"x-push", "1"}};
  }
  return {{":method", "GET"}, {":path", "/pushed"},     {":host", "127.0.0.1"}, {":scheme", "https"},
          {":status", "200"}, {":version", "HTTP/1.1"}, {"x-push", "1"}};
}

constexpr const char* kRequestParts[] = {"hello ", "from ", "qor"};
constexpr const char* kReplyParts[] = {"reply one, ", "reply two"};
constexpr const char* kPushBody = "pushed body";

// A session whose output is collected into a string.
class Collector {
 public:
  Collector(spdy::Side side, uint16_t version) {
    spdy::SessionCallbacks cb;
    cb.send = [](spdy::Session*, const uint8_t* data, size_t n, void* me) -> ssize_t {
      static_cast<Collector*>(me)->out.append(reinterpret_cast<const char*>(data), n);
      return static_cast<ssize_t>(n);
    };
    session = spdy::Session::Create(side, version, cb, this);
  }
  std::unique_ptr<spdy::Session> session;
  std::string out;
};

// Our client's bytes: the request.
inline std::string OurClientBytes(uint16_t version) {
  Collector c(spdy::Side::kClient, version);
  const int32_t id = c.session->SubmitSynStream(0, 0, 0, RequestHeaders(version));
  for (int i = 0; i < 3; ++i) {
    const std::string part = kRequestParts[i];
    c.session->SubmitData(i == 2 ? spdy::kFlagFin : 0, id, part.data(), part.size());
  }
  c.session->Send();
  return c.out;
}

// Our server's bytes after taking `request` (spdy-transport's client's
// bytes): the reply and the push. Empty when the request did not decode.
inline std::string OurServerBytes(uint16_t version, const std::string& request) {
  Collector s(spdy::Side::kServer, version);
  if (s.session->Recv(reinterpret_cast<const uint8_t*>(request.data()), request.size()) !=
      static_cast<ssize_t>(request.size())) {
    return {};
  }
  if (s.session->SubmitSynReply(0, 1, ReplyHeaders(version)) != 0) return {};
  const int32_t push = s.session->SubmitSynStream(0, 1, 0, PushHeaders(version));
  const std::string push_body = kPushBody;
  s.session->SubmitData(spdy::kFlagFin, push, push_body.data(), push_body.size());
  for (int i = 0; i < 2; ++i) {
    const std::string part = kReplyParts[i];
    s.session->SubmitData(i == 1 ? spdy::kFlagFin : 0, 1, part.data(), part.size());
  }
  s.session->Send();
  return s.out;
}

}  // namespace spdy_interop
