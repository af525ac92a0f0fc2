// Test support for the SPDY framer: frames written byte by byte, name/value
// blocks packed by hand and compressed or inflated with plain zlib (so that
// the tests do not check our coding with itself), and an endpoint that
// records what a session reports.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/spdy/dictionary_internal.h"
#include "platform/spdy/errors.h"
#include "platform/spdy/session.h"

namespace spdy_test {

inline std::string Be16(uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
inline std::string Be24(uint32_t v) {
  return {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline std::string Be32(uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }

inline std::string Control(uint16_t version, uint16_t type, uint8_t flags, const std::string& payload) {
  return Be16(0x8000 | version) + Be16(type) + std::string(1, static_cast<char>(flags)) +
         Be24(static_cast<uint32_t>(payload.size())) + payload;
}
inline std::string Data(uint32_t stream_id, uint8_t flags, const std::string& payload) {
  return Be32(stream_id) + std::string(1, static_cast<char>(flags)) +
         Be24(static_cast<uint32_t>(payload.size())) + payload;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// An uncompressed block, written as the drafts lay it out.
inline std::string RawBlock(uint16_t version, const Pairs& pairs) {
  auto len = [&](size_t n) {
    return version == 2 ? Be16(static_cast<uint32_t>(n)) : Be32(static_cast<uint32_t>(n));
  };
  std::string out = len(pairs.size());
  for (const auto& [n, v] : pairs) out += len(n.size()) + n + len(v.size()) + v;
  return out;
}

// The compressing side of a peer: one zlib stream over the dictionary.
class PeerDeflater {
 public:
  explicit PeerDeflater(uint16_t version, uint16_t dictionary_version = 0) {
    EXPECT_EQ(deflateInit(&z_, Z_DEFAULT_COMPRESSION), Z_OK);
    const std::string_view d = spdy::Dictionary(dictionary_version ? dictionary_version : version);
    EXPECT_EQ(
        deflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(d.data()), static_cast<uInt>(d.size())),
        Z_OK);
  }
  ~PeerDeflater() { deflateEnd(&z_); }
  std::string operator()(const std::string& block) {
    std::string out(block.size() + 64, '\0');
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
    z_.avail_in = static_cast<uInt>(block.size());
    z_.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z_.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z_, Z_SYNC_FLUSH), Z_OK);
    EXPECT_EQ(z_.avail_in, 0u);
    out.resize(out.size() - z_.avail_out);
    return out;
  }

 private:
  z_stream z_{};
};

// The inflating side of a peer.
class PeerInflater {
 public:
  explicit PeerInflater(uint16_t version) : version_(version) { EXPECT_EQ(inflateInit(&z_), Z_OK); }
  ~PeerInflater() { inflateEnd(&z_); }
  std::string operator()(const std::string& compressed) {
    std::string out;
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z_.avail_in = static_cast<uInt>(compressed.size());
    for (;;) {
      const size_t at = out.size();
      out.resize(at + (1 << 16));
      z_.next_out = reinterpret_cast<Bytef*>(&out[at]);
      z_.avail_out = 1 << 16;
      int r = inflate(&z_, Z_SYNC_FLUSH);
      if (r == Z_NEED_DICT) {
        const std::string_view d = spdy::Dictionary(version_);
        EXPECT_EQ(inflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(d.data()),
                                       static_cast<uInt>(d.size())),
                  Z_OK);
        r = inflate(&z_, Z_SYNC_FLUSH);
      }
      EXPECT_TRUE(r == Z_OK || r == Z_BUF_ERROR) << r;
      out.resize(out.size() - z_.avail_out);
      if ((r != Z_OK && r != Z_BUF_ERROR) || (z_.avail_in == 0 && z_.avail_out != 0)) break;
    }
    EXPECT_EQ(z_.avail_in, 0u);
    return out;
  }

 private:
  uint16_t version_;
  z_stream z_{};
};

// One frame cut from a session's output.
struct WireFrame {
  bool control = false;
  uint16_t version = 0;
  uint16_t type = 0;    // control frames
  uint32_t stream = 0;  // DATA frames
  uint8_t flags = 0;
  std::string payload;
};

// Cuts bytes into frames; a partial frame at the end fails the test.
inline std::vector<WireFrame> Frames(const std::string& wire) {
  std::vector<WireFrame> out;
  size_t at = 0;
  while (at < wire.size()) {
    if (wire.size() - at < 8) {
      ADD_FAILURE() << "partial frame head";
      break;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(wire.data() + at);
    WireFrame f;
    f.control = p[0] & 0x80;
    if (f.control) {
      f.version = static_cast<uint16_t>(((p[0] & 0x7F) << 8) | p[1]);
      f.type = static_cast<uint16_t>((p[2] << 8) | p[3]);
    } else {
      f.stream = (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]);
    }
    f.flags = p[4];
    const size_t length = (size_t{p[5]} << 16) | (size_t{p[6]} << 8) | p[7];
    if (wire.size() - at - 8 < length) {
      ADD_FAILURE() << "partial frame payload";
      break;
    }
    f.payload = wire.substr(at + 8, length);
    out.push_back(std::move(f));
    at += 8 + length;
  }
  return out;
}

// What a session reported, in order.
struct Event {
  enum Kind { kControl, kData, kRefused, kClose, kSent } kind = kControl;
  spdy::ControlFrame frame;  // kControl, kSent
  uint8_t flags = 0;         // kData
  int32_t stream = 0;        // kData, kRefused, kClose
  std::string data;          // kData
  uint16_t type = 0;         // kRefused
  int error = 0;             // kRefused
  uint32_t status = 0;       // kClose
};

// A session with callbacks that record everything into `events` and append
// its output to `wire`. `block` makes the send callback refuse bytes;
// `send_limit` cuts each send short; `fail_send` makes it fail.
class Endpoint {
 public:
  Endpoint(spdy::Side side, uint16_t version) {
    spdy::SessionCallbacks cb;
    cb.send = [](spdy::Session*, const uint8_t* data, size_t length, void* me) -> ssize_t {
      auto* e = static_cast<Endpoint*>(me);
      if (e->fail_send) return -1;
      if (e->block) return spdy::kErrWouldBlock;
      const size_t n = std::min(length, e->send_limit);
      e->wire.append(reinterpret_cast<const char*>(data), n);
      return static_cast<ssize_t>(n);
    };
    cb.on_ctrl_recv = [](spdy::Session*, const spdy::ControlFrame& f, void* me) {
      auto* e = static_cast<Endpoint*>(me);
      Event ev;
      ev.kind = Event::kControl;
      ev.frame = f;
      e->events.push_back(ev);
      if (e->on_control) e->on_control(f);
    };
    cb.on_data_chunk_recv = [](spdy::Session*, uint8_t flags, int32_t id, const uint8_t* data, size_t n,
                               void* me) {
      auto* e = static_cast<Endpoint*>(me);
      Event ev;
      ev.kind = Event::kData;
      ev.flags = flags;
      ev.stream = id;
      ev.data.assign(reinterpret_cast<const char*>(data), n);
      e->events.push_back(ev);
    };
    cb.before_ctrl_send = [](spdy::Session*, const spdy::ControlFrame& f, void* me) {
      Event ev;
      ev.kind = Event::kSent;
      ev.frame = f;
      static_cast<Endpoint*>(me)->events.push_back(ev);
    };
    cb.on_frame_refused = [](spdy::Session*, uint16_t type, int32_t id, int error, void* me) {
      Event ev;
      ev.kind = Event::kRefused;
      ev.type = type;
      ev.stream = id;
      ev.error = error;
      static_cast<Endpoint*>(me)->events.push_back(ev);
    };
    cb.on_stream_close = [](spdy::Session*, int32_t id, uint32_t status, void* me) {
      Event ev;
      ev.kind = Event::kClose;
      ev.stream = id;
      ev.status = status;
      static_cast<Endpoint*>(me)->events.push_back(ev);
    };
    int error = 0;
    session = spdy::Session::Create(side, version, cb, this, &error);
    EXPECT_TRUE(session) << error;
  }

  ssize_t Feed(const std::string& bytes) {
    return session->Recv(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // Sends what is pending; returns the bytes written by this call.
  std::string Flush() {
    const size_t before = wire.size();
    EXPECT_EQ(session->Send(), 0);
    return wire.substr(before);
  }
  // Events of one kind.
  std::vector<Event> Of(Event::Kind kind) const {
    std::vector<Event> out;
    for (const Event& e : events)
      if (e.kind == kind) out.push_back(e);
    return out;
  }
  // The body a stream received, all chunks joined.
  std::string Body(int32_t id) const {
    std::string out;
    for (const Event& e : events)
      if (e.kind == Event::kData && e.stream == id) out += e.data;
    return out;
  }

  std::unique_ptr<spdy::Session> session;
  std::string wire;
  std::vector<Event> events;
  std::function<void(const spdy::ControlFrame&)> on_control;
  bool block = false;
  bool fail_send = false;
  size_t send_limit = SIZE_MAX;
};

// Passes output between two endpoints until neither has more to say.
inline void Pump(Endpoint& a, Endpoint& b) {
  for (int round = 0; round < 1000; ++round) {
    const std::string ab = a.Flush();
    const std::string ba = b.Flush();
    if (ab.empty() && ba.empty()) return;
    if (!ab.empty()) {
      ASSERT_EQ(b.Feed(ab), static_cast<ssize_t>(ab.size()));
    }
    if (!ba.empty()) {
      ASSERT_EQ(a.Feed(ba), static_cast<ssize_t>(ba.size()));
    }
  }
  ADD_FAILURE() << "endpoints never went quiet";
}

}  // namespace spdy_test
