// The opening handshake of a websocket (RFC 6455, version 13), as text: the
// client's key and request, the check of the server's answer, the server's
// check of a request and its answer. Pure functions over the bytes buffered
// so far; the connection's read filter (websocket.cpp) calls them on the
// event thread.
//
// Bounds: a request or an answer whose header block (the empty line
// included) is longer than kWsLongestHandshake is refused, and so is a
// request whose path is longer than kWsLongestPath or whose Origin or Host
// value is longer than kWsLongestHostValue or holds a control character.
// Header names are matched without regard to case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qor_base {

constexpr char kWsGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr size_t kWsLongestHandshake = 16 * 1024;
constexpr size_t kWsLongestPath = 1024;
constexpr size_t kWsLongestHostValue = 512;

// 16 characters drawn at random from the key alphabet ("&", "_", the
// digits, a to z, A to Z), in Base64: 24 characters.
std::string NewWebsocketKey();
// Base64(SHA-1(key + kWsGuid)): 28 characters.
std::string WebsocketAccept(std::string_view key);

// The client's request for path to the server at ip:port. The subprotocol
// is the path without its first character (no header when that is empty).
std::string WebsocketRequest(const std::string& path, const std::string& ip, unsigned port,
                             const std::string& key);

enum class Handshake {
  kIncomplete,  // the empty line has not come yet: wait for more
  kAccepted,
  kRefused,
};

// Checks the server's answer at the front of `buffered` (the bytes buffered
// so far, or the first kWsLongestHandshake of them): the 101 status line and
// a Sec-WebSocket-Accept that matches the key. On kAccepted *consumed is
// the length of the answer, empty line included; on kRefused *why says why.
Handshake CheckWebsocketAnswer(std::string_view buffered, std::string_view key, size_t* consumed,
                               std::string* why);

// What the server side keeps of a client's request.
struct WebsocketRequestFields {
  std::string path;  // from the first "/" of a GET line to the next blank
  std::string key;
  std::string origin;
  std::string host;
};

// Checks a client's request at the front of `buffered`: it must carry
// Sec-WebSocket-Key, Origin and Host, within the bounds above.
Handshake CheckWebsocketRequest(std::string_view buffered, WebsocketRequestFields* fields,
                                size_t* consumed, std::string* why);

// The server's 101 answer to an accepted request.
std::string WebsocketAnswer(const WebsocketRequestFields& fields);

}  // namespace qor_base
