/*
 * Builds and checks the header text that opens a websocket, for both ends. A client sends
 * WebsocketRequest with a key from NewWebsocketKey and must pass that same key to
 * CheckWebsocketAnswer; a server calls CheckWebsocketRequest and, once it accepts, gives the
 * filled fields to WebsocketAnswer. Both checks cut out the header block with BlockLength and look
 * lines up with HeaderValue. They keep no state between calls, so an incomplete block is scanned
 * again from its start when more bytes have come.
 */
#include "base/net/ws_handshake_internal.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdint>

#include "base/crypto/crpty.h"
#include "platform/text/dbcs.h"

namespace qor_base {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBlockEnd = "\r\n\r\n";
constexpr std::string_view kSwitching = "HTTP/1.1 101 Switching Protocols\r\n";
constexpr char kKeyAlphabet[] = "&_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kKeyCharacters = 16;

std::string Base64(const unsigned char* data, int length) {
  // Padded Base64 takes 4 characters for each 3 bytes begun: 16 bytes give (16 + 2) / 3 * 4 = 24,
  // a 20-byte digest 28.
  std::string out(static_cast<size_t>((length + 2) / 3 * 4), '\0');
  int n = crpty::Base64Encode(data, length, &out[0], static_cast<int>(out.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// The length of the header block at the front, its empty line included; 0
// while it has not all come, or (with *too_long) when it cannot fit.
size_t BlockLength(std::string_view buffered, bool* too_long) {
  // The search sees only the first kWsLongestHandshake bytes, so a block end beyond the bound
  // counts as missing, and a buffer that has reached the bound is reported as too long instead of
  // being waited on.
  size_t at = buffered.substr(0, kWsLongestHandshake).find(kBlockEnd);
  *too_long = false;
  if (at == std::string_view::npos || at + kBlockEnd.size() > kWsLongestHandshake) {
    *too_long = buffered.size() >= kWsLongestHandshake;
    return 0;
  }
  return at + kBlockEnd.size();
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The value of the first header line called `name` among the lines after
// the first of the block; false when there is none.
bool HeaderValue(std::string_view block, std::string_view name, std::string_view* value) {
  size_t at = block.find(kLineEnd);
  while (at != std::string_view::npos) {
    size_t start = at + kLineEnd.size();
    at = block.find(kLineEnd, start);
    // The empty line that ends the block has no colon and is passed over; the search after it
    // finds no line end and stops here.
    if (at == std::string_view::npos) break;
    std::string_view line = block.substr(start, at - start);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (qor_platform::GbkEqualNoCase(line.substr(0, colon), name)) {
      *value = Trim(line.substr(colon + 1));
      return true;
    }
  }
  return false;
}

bool HasControl(std::string_view text) {
  // Read as unsigned, since GBK bytes from 0x80 up would be negative in a signed char and count as
  // control characters.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

Handshake Refuse(std::string* why, const char* reason) {
  *why = reason;
  return Handshake::kRefused;
}

}  // namespace

std::string NewWebsocketKey() {
  // The key is a nonce, no secret: should the random source fail, zeros
  // still make a valid one.
  unsigned char drawn[kKeyCharacters] = {};
  if (RAND_bytes(drawn, sizeof drawn) != 1) std::fill(drawn, drawn + kKeyCharacters, 0);
  unsigned char key[kKeyCharacters];
  // The mask keeps the index within the alphabet's 64 characters and off its terminating zero; as
  // 256 is a multiple of 64, no character is favoured. A byte of 74 gives 74 & 63 = 10, the
  // character "8".
  for (int i = 0; i < kKeyCharacters; ++i)
    key[i] = static_cast<unsigned char>(kKeyAlphabet[drawn[i] & 63]);
  return Base64(key, kKeyCharacters);
}

std::string WebsocketAccept(std::string_view key) {
  std::string text(key);
  text += kWsGuid;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
  return Base64(digest, static_cast<int>(length));
}

std::string WebsocketRequest(const std::string& path, const std::string& ip, unsigned port,
                             const std::string& key) {
  // The path goes out unchanged and must carry its leading slash: "/chat" asks for /chat and
  // offers the subprotocol "chat", while "/" offers none.
  std::string text = "GET " + path + " HTTP/1.1\r\n";
  text += "Host: " + ip + ":" + std::to_string(port) + "\r\n";
  text += "Connection: Upgrade\r\n";
  text += "Upgrade: WebSocket\r\n";
  text += "Sec-WebSocket-Key: " + key + "\r\n";
  text += "Origin: http://" + ip + "\r\n";
  // An empty subprotocol is no token: servers refuse the header.
  if (path.size() > 1) text += "Sec-WebSocket-Protocol: " + path.substr(1) + "\r\n";
  text += "Sec-WebSocket-Version: 13\r\n\r\n";
  return text;
}

Handshake CheckWebsocketAnswer(std::string_view buffered, std::string_view key, size_t* consumed,
                               std::string* why) {
  bool too_long = false;
  size_t length = BlockLength(buffered, &too_long);
  if (length == 0)
    return too_long ? Refuse(why, "the answer's header is too long") : Handshake::kIncomplete;
  std::string_view block = buffered.substr(0, length);
  if (block.substr(0, kSwitching.size()) != kSwitching) return Refuse(why, "the answer is not 101");
  std::string_view accept;
  if (!HeaderValue(block, "Sec-WebSocket-Accept", &accept))
    return Refuse(why, "the answer has no Sec-WebSocket-Accept");
  if (accept != WebsocketAccept(key)) return Refuse(why, "the answer's Sec-WebSocket-Accept is wrong");
  *consumed = length;
  return Handshake::kAccepted;
}

Handshake CheckWebsocketRequest(std::string_view buffered, WebsocketRequestFields* fields,
                                size_t* consumed, std::string* why) {
  bool too_long = false;
  size_t length = BlockLength(buffered, &too_long);
  if (length == 0)
    return too_long ? Refuse(why, "the request's header is too long") : Handshake::kIncomplete;
  std::string_view block = buffered.substr(0, length);
  std::string_view line = block.substr(0, block.find(kLineEnd));
  std::string_view path;
  if (line.substr(0, 3) == "GET") {
    size_t slash = line.find('/', 3);
    // In "GET /a HTTP/1.1" the slash is at 4 and the next blank at 6, which gives "/a". With no
    // blank after the slash the count is huge, and substr cuts it to the end of the line.
    if (slash != std::string_view::npos) path = line.substr(slash, line.find(' ', slash) - slash);
  }
  if (path.size() > kWsLongestPath) return Refuse(why, "the request's path is too long");
  std::string_view key, origin, host;
  if (!HeaderValue(block, "Sec-WebSocket-Key", &key))
    return Refuse(why, "the request has no Sec-WebSocket-Key");
  if (!HeaderValue(block, "Origin", &origin)) return Refuse(why, "the request has no Origin");
  if (!HeaderValue(block, "Host", &host)) return Refuse(why, "the request has no Host");
  if (origin.size() > kWsLongestHostValue || host.size() > kWsLongestHostValue)
    return Refuse(why, "the request's Origin or Host is too long");
  // WebsocketAnswer copies both values into its own header, and HeaderValue splits only at a full
  // CR LF, so a lone CR or LF could still sit inside one and would break the answer's lines.
  if (HasControl(origin) || HasControl(host))
    return Refuse(why, "the request's Origin or Host holds a control character");
  // The views point into the caller's buffer, so the fields take copies, and only after the last
  // check: a refused request leaves them and *consumed untouched.
  fields->path.assign(path);
  fields->key.assign(key);
  fields->origin.assign(origin);
  fields->host.assign(host);
  *consumed = length;
  return Handshake::kAccepted;
}

std::string WebsocketAnswer(const WebsocketRequestFields& fields) {
  std::string text(kSwitching);
  text += "Upgrade: websocket\r\n";
  text += "Connection: Upgrade\r\n";
  text += "Sec-WebSocket-Accept: " + WebsocketAccept(fields.key) + "\r\n";
  text += "WebSocket-Origin: " + fields.origin + "\r\n";
  text += "WebSocket-Location: ws://" + fields.host + "/\r\n\r\n";
  return text;
}

}  // namespace qor_base
