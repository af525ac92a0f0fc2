// The websocket handshake texts and frames on their own, without sockets:
// the accept value against RFC 6455's example, the request and answer texts,
// the two parsers with their bounds, frame heads byte by byte, masking, and
// the frame reader's fragments, drops and read errors.
#include <event2/buffer.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/net/dm_socket.h"
#include "base/net/ws_frame_internal.h"
#include "base/net/ws_handshake_internal.h"

namespace {

using qor_base::Handshake;

// EVP_DecodeBlock turns every 4 characters into 3 bytes and counts the padding as zero bytes, so
// the padding has to be cut off here. A 24-character key ending in "==" decodes to 18 bytes, less
// 2 for the padding: 16. The output starts as long as the text, which is more than the decoder
// writes.
std::string Decode64(const std::string& text) {
  std::string out(text.size(), '\0');
  int n =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  // Five characters, so a key that is not base64 fails the 16-byte check of the key test instead
  // of passing unseen.
  if (n < 0) return "<bad>";
  size_t pad = 0;
  while (pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

// A frame built by hand: final bit, opcode, payload, and a masking key when
// masked (the payload is given plain and masked here).
std::string Frame(bool final, uint8_t opcode, const std::string& payload, bool masked = false,
                  uint64_t announced = UINT64_MAX) {
  // The announced length lets a head promise more than the payload that follows; UINT64_MAX stands
  // for "the payload's own size". Announcing 2^32 + 5 with an empty payload gives ten head bytes
  // and nothing behind them, so the length checks are tested without building such a payload.
  const uint64_t length = announced == UINT64_MAX ? payload.size() : announced;
  std::string out;
  out += static_cast<char>((final ? 0x80 : 0) | opcode);
  const char mask_bit = masked ? '\x80' : '\0';
  if (length <= 125) {
    out += static_cast<char>(mask_bit | static_cast<char>(length));
  } else if (length <= 0xFFFF) {
    // Code 126 says that two length bytes follow, high byte first: 65535 becomes FF FF.
    out += static_cast<char>(mask_bit | 126);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(length);
  } else {
    out += static_cast<char>(mask_bit | 127);
    // Code 127 is followed by eight bytes, high byte first, so the shift runs from 56 down to 0.
    // 70000 is 0x11170 and comes out as 00 00 00 00 00 01 11 70.
    for (int i = 7; i >= 0; --i) out += static_cast<char>(length >> (8 * i));
  }
  const unsigned char key[4] = {0x12, 0x34, 0xAB, 0xCD};
  if (masked) out.append(reinterpret_cast<const char*>(key), 4);
  // The key index starts at 0 with the payload, not with the head: payload byte 5 is masked with
  // key byte 1.
  for (size_t i = 0; i < payload.size(); ++i)
    out += masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i];
  return out;
}

// What one run of the reader delivered, in order of arrival. Messages and controls read before an
// error stay in it; ok turns false and error is filled when the reader gives up.
struct Reading {
  std::vector<std::string> messages;
  std::vector<std::pair<int, std::string>> controls;
  std::string error;
  bool ok = true;
};

// Feeds the reader one arrival after another through a single evbuffer and a single fragment
// state, so both a frame and a fragmented message may be spread over several arrivals. It stops at
// the first read error. The caller may ask how many bytes were left unread, which shows whether a
// bad frame was taken out of the input.
Reading Read(const std::vector<std::string>& arrivals, bool server_side, size_t* left = nullptr) {
  Reading r;
  qor_base::WsFragments fragments;
  qor_base::WsFrameSink sink;
  sink.message = [&](qor_base::PacketBlock m, uint32_t n) {
    // An empty message must come with a block too, not a null pointer. ASSERT_NE returns from the
    // lambda, which is possible because the lambda returns nothing.
    ASSERT_NE(m, nullptr);
    r.messages.emplace_back(m.get(), n);
  };
  sink.control = [&](uint8_t op, const char* p, uint32_t n) {
    // The opcode is kept as an int so that it compares and prints as a number, not as a character.
    r.controls.emplace_back(op, std::string(p, n));
  };
  evbuffer* input = evbuffer_new();
  for (const std::string& bytes : arrivals) {
    evbuffer_add(input, bytes.data(), bytes.size());
    // A frame that is not complete yet is no error: the call returns true and the bytes wait in
    // the input for the next arrival. False means that the stream cannot be read on.
    if (!qor_base::ReadFrames(input, server_side, fragments, sink, &r.error)) {
      r.ok = false;
      break;
    }
  }
  // Must be measured before the buffer is freed.
  if (left) *left = evbuffer_get_length(input);
  evbuffer_free(input);
  return r;
}

TEST(WsHandshakeTest, TheAcceptValueIsTheOneOfRfc6455sExample) {
  EXPECT_EQ(qor_base::WebsocketAccept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WsHandshakeTest, AKeyIsSixteenCharactersOfTheAlphabetInBase64) {
  // The alphabet has 64 characters: two signs, ten digits and twice 26 letters.
  const std::string alphabet = "&_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string first = qor_base::NewWebsocketKey();
  for (int i = 0; i < 50; ++i) {
    std::string key = qor_base::NewWebsocketKey();
    // Base64 writes 16 bytes as six groups of four characters, the last group padded: 24.
    ASSERT_EQ(key.size(), 24u);
    std::string drawn = Decode64(key);
    ASSERT_EQ(drawn.size(), 16u) << key;
    for (char c : drawn) EXPECT_NE(alphabet.find(c), std::string::npos) << key;
    if (i > 0) {
      EXPECT_NE(key, first);
    }
  }
}

TEST(WsHandshakeTest, TheRequestCarriesTheLinesTheServerNeeds) {
  // Host carries the port while Origin names only the address. The subprotocol is the path without
  // its leading slash, which leaves nothing for the path "/".
  EXPECT_EQ(qor_base::WebsocketRequest("/feedhub_plugin", "10.1.2.3", 8080, "KEY"),
            "GET /feedhub_plugin HTTP/1.1\r\nHost: 10.1.2.3:8080\r\nConnection: Upgrade\r\n"
            "Upgrade: WebSocket\r\nSec-WebSocket-Key: KEY\r\nOrigin: http://10.1.2.3\r\n"
            "Sec-WebSocket-Protocol: feedhub_plugin\r\nSec-WebSocket-Version: 13\r\n\r\n");
  // No subprotocol to name: no header, which servers would refuse empty.
  EXPECT_EQ(qor_base::WebsocketRequest("/", "1.2.3.4", 1, "K").find("Sec-WebSocket-Protocol"),
            std::string::npos);
}

TEST(WsHandshakeTest, TheClientChecksTheAnswer) {
  const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
  const std::string good =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";
  // The consumed count tells the caller where the frames begin, so it must end right behind the
  // empty line. In the case with lower-case names it is 34 bytes for the status line and 56 for
  // the header line with its blanks and the empty line: 90. Those blanks around the value must not
  // count as part of it. The header without an end has to be refused, since reporting it as
  // incomplete would let the input grow without a bound.
  const struct {
    const char* what;
    std::string bytes;
    Handshake result;
    size_t consumed;
  } cases[] = {
      {"accepted", good, Handshake::kAccepted, good.size()},
      {"frames behind it stay", good + "\x81\x02hi", Handshake::kAccepted, good.size()},
      {"no empty line yet", good.substr(0, good.size() - 2), Handshake::kIncomplete, 0},
      {"header names without case",
       "HTTP/1.1 101 Switching Protocols\r\nsec-websocket-accept:  s3pPLMBiTxaQ9kYGzzhZRbK+xOo= \r\n\r\n",
       Handshake::kAccepted, 90},
      {"a 400 answer", "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n", Handshake::kRefused, 0},
      {"HTTP/1.0",
       "HTTP/1.0 101 Switching Protocols\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
       Handshake::kRefused, 0},
      {"no accept line", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n",
       Handshake::kRefused, 0},
      {"a wrong accept",
       "HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOx=\r\n\r\n",
       Handshake::kRefused, 0},
      {"the accept in a value only",
       "HTTP/1.1 101 Switching Protocols\r\nX: Sec-WebSocket-Accept: "
       "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
       Handshake::kRefused, 0},
      {"a header that never ends", "HTTP/1.1 101 Switching Protocols\r\nX: " + std::string(20000, 'a'),
       Handshake::kRefused, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    size_t consumed = 0;
    std::string why;
    EXPECT_EQ(qor_base::CheckWebsocketAnswer(c.bytes, key, &consumed, &why), c.result) << why;
    // The count has a meaning only for an accepted answer; the zeros in the other rows are not
    // compared.
    if (c.result == Handshake::kAccepted) {
      EXPECT_EQ(consumed, c.consumed);
    }
    // A refusal must give its reason, as the text is all that the caller can log.
    if (c.result == Handshake::kRefused) {
      EXPECT_FALSE(why.empty());
    }
  }
}

std::string Request(const std::string& path, const std::string& origin, const std::string& host,
                    const std::string& extra = "") {
  // An empty origin or host leaves its line out altogether, which is how the cases without these
  // headers are made. The extra text is put in as it stands before the last header, so it must
  // bring its own line end.
  std::string r = "GET " + path + " HTTP/1.1\r\n";
  if (!host.empty()) r += "Host: " + host + "\r\n";
  r += "Upgrade: websocket\r\nConnection: Upgrade\r\n";
  r += "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
  if (!origin.empty()) r += "Origin: " + origin + "\r\n";
  return r + extra + "Sec-WebSocket-Version: 13\r\n\r\n";
}

TEST(WsHandshakeTest, TheServerChecksTheRequestWithinItsBounds) {
  const std::string path_at_limit = "/" + std::string(qor_base::kWsLongestPath - 1, 'p');
  const std::string origin_at_limit = "http://" + std::string(qor_base::kWsLongestHostValue - 7, 'o');
  // The path column is compared for accepted requests only. The incomplete case is cut after 60
  // characters, inside the Connection line, so the end of the header block is missing.
  const struct {
    const char* what;
    std::string bytes;
    Handshake result;
    std::string path;
  } cases[] = {
      {"accepted", Request("/quotes", "http://a.example", "a.example:81"), Handshake::kAccepted,
       "/quotes"},
      {"a query stays in the path", Request("/q?x=1", "o", "h"), Handshake::kAccepted, "/q?x=1"},
      {"the path at its limit", Request(path_at_limit, "o", "h"), Handshake::kAccepted, path_at_limit},
      {"the Origin at its limit", Request("/", origin_at_limit, "h"), Handshake::kAccepted, "/"},
      {"no empty line yet", Request("/", "o", "h").substr(0, 60), Handshake::kIncomplete, ""},
      {"a path over its limit", Request(path_at_limit + "p", "o", "h"), Handshake::kRefused, ""},
      {"an Origin over its limit", Request("/", origin_at_limit + "o", "h"), Handshake::kRefused, ""},
      {"a Host over its limit", Request("/", "o", std::string(513, 'h')), Handshake::kRefused, ""},
      {"no Origin", Request("/", "", "h"), Handshake::kRefused, ""},
      {"no Host", Request("/", "o", ""), Handshake::kRefused, ""},
      {"no key", "GET / HTTP/1.1\r\nHost: h\r\nOrigin: o\r\n\r\n", Handshake::kRefused, ""},
      {"a control character in the Host", Request("/", "o", "h\x01x"), Handshake::kRefused, ""},
      {"a header block over its limit", Request("/", "o", "h", "X: " + std::string(17000, 'x') + "\r\n"),
       Handshake::kRefused, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qor_base::WebsocketRequestFields fields;
    size_t consumed = 0;
    std::string why;
    EXPECT_EQ(qor_base::CheckWebsocketRequest(c.bytes, &fields, &consumed, &why), c.result) << why;
    // The fields are compared only after an acceptance; what a refused or incomplete request
    // leaves in them is not laid down here.
    if (c.result != Handshake::kAccepted) continue;
    EXPECT_EQ(fields.path, c.path);
    EXPECT_EQ(fields.key, "dGhlIHNhbXBsZSBub25jZQ==");
    // Nothing follows the request in these cases, so all of its bytes must be consumed, including
    // the empty line.
    EXPECT_EQ(consumed, c.bytes.size());
  }
}

TEST(WsHandshakeTest, TheServersAnswerEchoesOriginAndHostWhateverTheirLength) {
  qor_base::WebsocketRequestFields fields;
  fields.key = "dGhlIHNhbXBsZSBub25jZQ==";
  // With 407 characters here and 502 in the host, the answer grows past 900 bytes. The builder has
  // to size its text by the fields and must not cut them. The location is the host with a bare
  // slash; the request's path does not go into it.
  fields.origin = "http://" + std::string(400, 'o');
  fields.host = std::string(500, 'h') + ":1";
  EXPECT_EQ(qor_base::WebsocketAnswer(fields),
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\nWebSocket-Origin: " +
                fields.origin + "\r\nWebSocket-Location: ws://" + fields.host + "/\r\n\r\n");
}

TEST(WsFrameTest, HeadsUseTheLengthCodeForTheirSize) {
  // The lengths sit on both sides of each change of form: 125 is the last in one byte, 126 the
  // first in two, 65535 the last in two and 65536 the first in eight. Heads with zero bytes are
  // built with an explicit size, because the literal would otherwise end at its first zero.
  const struct {
    uint32_t length;
    std::string head;
  } cases[] = {
      {0, std::string("\x82\x00", 2)},
      {125, "\x82\x7D"},
      {126, std::string("\x82\x7E\x00\x7E", 4)},
      {65535, "\x82\x7E\xFF\xFF"},
      {65536, std::string("\x82\x7F\x00\x00\x00\x00\x00\x01\x00\x00", 10)},
      {70000, std::string("\x82\x7F\x00\x00\x00\x00\x00\x01\x11\x70", 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    // The longest head written here takes 14 bytes: two fixed, eight of length and four of key.
    unsigned char head[qor_base::kWsLongestHead];
    size_t n = qor_base::WriteFrameHead(head, qor_base::kWsBinary, c.length, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head), n), c.head);
    const uint8_t key[4] = {1, 2, 3, 4};
    n = qor_base::WriteFrameHead(head, qor_base::kWsBinary, c.length, key);
    std::string masked = c.head;
    // Masking changes a head in two ways only: the top bit of the second byte is set, so 7D
    // becomes FD, and the key follows the length bytes.
    masked[1] = static_cast<char>(masked[1] | 0x80);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head), n), masked + "\x01\x02\x03\x04");
  }
}

TEST(WsFrameTest, MaskingMatchesTheByteWiseRuleAtEveryOffset) {
  // The zero byte leaves its payload bytes as they are and FF flips all their bits, so a key byte
  // used at the wrong place shows up in the result.
  const uint8_t key[4] = {0xA1, 0x5C, 0x00, 0xFF};
  std::vector<unsigned char> src(40);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(i * 37 + 5);
  // The offset says where in the key a piece begins, which matters when a payload is masked in
  // several pieces. With offset 3 the first byte uses key[3] and the second key[0]. Lengths from 0
  // to 40 leave every possible remainder for a loop that works on four or eight bytes at a time.
  for (size_t offset = 0; offset < 4; ++offset) {
    for (size_t n = 0; n <= src.size(); ++n) {
      // One guard byte more than asked for, to catch a write past the end; it also keeps the
      // buffer non-empty when n is 0.
      std::vector<unsigned char> out(n + 1, 0xEE);
      qor_base::MaskBytes(out.data(), src.data(), n, key, offset);
      for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(out[i], src[i] ^ key[(offset + i) % 4]) << offset << " " << n;
      EXPECT_EQ(out[n], 0xEE) << "nothing past the end";
    }
  }
}

TEST(WsFrameTest, AnAppendedClientFrameUnmasksToThePayload) {
  evbuffer* out = evbuffer_new();
  std::string payload(70000, '\0');
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 13);
  ASSERT_TRUE(qor_base::AppendFrame(out, qor_base::kWsText, payload.data(), 70000, true));
  std::string bytes(evbuffer_get_length(out), '\0');
  evbuffer_remove(out, &bytes[0], bytes.size());
  evbuffer_free(out);
  // The head is 2 bytes, 8 of length and 4 of key, so the payload starts at byte 14 and its key at
  // byte 10.
  ASSERT_EQ(bytes.size(), 14u + 70000u);
  // Only the first ten bytes can be compared with fixed values, as the key is not known
  // beforehand. FF is the mask bit together with length code 127.
  EXPECT_EQ(bytes.substr(0, 10), std::string("\x81\xFF\x00\x00\x00\x00\x00\x01\x11\x70", 10));
  for (size_t i = 0; i < payload.size(); ++i)
    ASSERT_EQ(static_cast<char>(bytes[14 + i] ^ bytes[10 + i % 4]), payload[i]) << i;
}

TEST(WsFrameTest, FragmentsJoinWithControlFramesBetweenAndBreakersAreDropped) {
  const std::string big(70000, 'b');
  // A new text frame in the middle of a fragmented message is dropped and must not disturb the
  // fragments already gathered. The big fragment arrives in two parts: the first 3000 bytes are
  // its 10-byte head and 2990 bytes of payload, so the reader has to wait for the rest. The
  // continuation that comes after the message has ended has nothing to join and is dropped too.
  Reading r = Read({Frame(false, qor_base::kWsBinary, "one-") + Frame(true, qor_base::kWsPing, "p"),
                    Frame(false, qor_base::kWsText, "dropped: fragments are pending"),
                    Frame(false, qor_base::kWsContinuation, big).substr(0, 3000),
                    Frame(false, qor_base::kWsContinuation, big).substr(3000),
                    Frame(true, qor_base::kWsContinuation, "-three") + Frame(true, 3, "unknown opcode"),
                    Frame(true, qor_base::kWsContinuation, "dropped: nothing pending"),
                    Frame(true, qor_base::kWsText, "") + Frame(true, qor_base::kWsClose, "") +
                        Frame(true, qor_base::kWsPong, "q")},
                   false);
  // Dropped frames and the unknown opcode are skipped without ending the reading.
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.messages.size(), 2u);
  // The pieces add up to 4 + 70000 + 6 = 70010 bytes, and the ping's data is not among them.
  EXPECT_EQ(r.messages[0], "one-" + big + "-three");
  EXPECT_EQ(r.messages[1], "");
  // Opcodes 9, 8 and 10 are ping, close and pong. The ping was handed on while the message around
  // it was still unfinished.
  std::vector<std::pair<int, std::string>> controls = {{9, "p"}, {8, ""}, {10, "q"}};
  EXPECT_EQ(r.controls, controls);
}

TEST(WsFrameTest, AServerSideUnmasksItsClientsFrames) {
  // Both frames come in one arrival, so the reader must go on after the first, and the mask has to
  // be taken off control frames as well as messages.
  Reading r = Read({Frame(true, qor_base::kWsBinary, "hello client", true) +
                    Frame(true, qor_base::kWsPing, "xy", true)},
                   true);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.messages, std::vector<std::string>{"hello client"});
  ASSERT_EQ(r.controls.size(), 1u);
  EXPECT_EQ(r.controls[0].second, "xy");
}

TEST(WsFrameTest, BadFramesAreReadErrors) {
  const uint64_t cap = qor_base::kDMMaxPacketLength;
  // A null error marks a case that must be read without trouble. The first length is 2^32 + 5: a
  // reader that kept only the lower 32 bits would take it for a frame of 5 bytes.
  const struct {
    const char* what;
    std::string bytes;
    bool server_side;
    const char* error;
  } cases[] = {
      {"a 64-bit length with a non-zero upper half", Frame(true, 2, "", false, (uint64_t{1} << 32) + 5),
       false, "non-zero upper half"},
      {"a length over the cap", Frame(true, 2, "", false, cap + 1), false, "over the cap"},
      {"a 16-bit length code is never over it", Frame(true, 2, std::string(65535, 'x')), false, nullptr},
      {"a masked frame to a client", Frame(true, 2, "x", true), false, "masked frame from the server"},
      {"an unmasked frame to a server side", Frame(true, 2, "x"), true, "unmasked frame from the client"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    size_t left = 0;
    Reading r = Read({c.bytes}, c.server_side, &left);
    if (!c.error) {
      EXPECT_TRUE(r.ok) << r.error;
      continue;
    }
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    // The check is made on the head before anything is drained, so the whole frame is still in the
    // input.
    EXPECT_EQ(left, c.bytes.size()) << "the bad frame stays for the caller to drop";
  }
}

TEST(WsFrameTest, FragmentsThatGrowPastTheCapAreAReadErrorBeforeTheyAreBuffered) {
  // Each fragment fits under the cap by itself, but the two together do not. With a cap of 100
  // this would be 51, and twice 51 is 102.
  const uint64_t half = qor_base::kDMMaxPacketLength / 2 + 1;
  size_t left = 0;
  // The second fragment's head says it is too much; its payload never comes.
  Reading r =
      Read({Frame(false, 2, std::string(half, 'h')), Frame(true, 0, "", false, half).substr(0, 10)},
           false, &left);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("fragments of"), std::string::npos) << r.error;
  // The first fragment was taken in, but no part of the message may be delivered once the sum is
  // refused.
  EXPECT_TRUE(r.messages.empty());
  // These ten bytes are the second fragment's head, so the refusal came from the announced length
  // alone.
  EXPECT_EQ(left, 10u);
}

}  // namespace
